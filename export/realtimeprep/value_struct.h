#pragma once
// Structured preset values. The clip list is the only kind; a preset holds it by shared pointer.

#include "platform/zarnutil/heap.h"
#include "platform/zarnutil/wstr.h"

namespace ZarnSDK::Util {
class IniFile;
class IniLookup;
} // namespace ZarnSDK::Util

class ValueStruct : public ZarnHeapOperators {
public:
    ValueStruct() = default;
    ValueStruct(const ValueStruct&) = delete;
    ValueStruct& operator=(const ValueStruct&) = delete;
    virtual ~ValueStruct();

    // The ZarnScript commands that hand the value to the KVX exporter, each starting with `prefix`.
    virtual void GetExporterCommand(WStr& out, const WStr& prefix, bool currentOnly) const = 0;
    // Takes the value from the exporter's text form of it.
    virtual void ReadExporterText(const WStr& text) = 0;
    // Appends the value's sections to a preset document being written, and reads them back from one.
    virtual void SaveToIni(ZarnSDK::Util::IniFile& document, const WStr& sectionPrefix) const = 0;
    virtual void LoadFromIni(const ZarnSDK::Util::IniLookup& document, const WStr& sectionPrefix) = 0;
    virtual void CopyFrom(const ValueStruct& source) = 0;
    virtual void Clear() = 0;
};
