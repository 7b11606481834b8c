#pragma once
// The process-wide set of script languages, found by file extension, language id or lex id. Keys match
// exactly (by UTF-16 code unit: no case folding, no leading dot); a key names the language registered
// under it last. For the host's main thread only.

#include "platform/zarnutil/wstr.h"
#include "scripting/langreg/ilangreg.h"
#include "scripting/langreg/langreg_export.h"

namespace langreg {

class LANGREG_EXPORT Registry {
public:
    static Registry& GetInstance();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // Registers the language (again at the end, when it was registered); null is ignored.
    void Register(Ilangreg* language);
    // Removes the language and every key that names it; null is ignored.
    void Unregister(Ilangreg* language);

    Ilangreg* LookupExtension(const MCHAR* extension);
    Ilangreg* LookupLanguageId(const MCHAR* id);
    Ilangreg* LookupLexId(int lexId);
    // Every language's splash line, each ended by a line feed, in registration order.
    WStr GetSplashString() const;

private:
    struct Impl;
    explicit Registry(Impl& impl) : impl_(&impl) {}
    Impl* impl_;
};

} // namespace langreg
