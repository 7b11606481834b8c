#pragma once
// A script language the host knows: its own ZarnScript, Python, or one a plug-in adds. Languages are
// implemented by the host and by plug-ins; the registry only points at them. The order of the virtual
// operations is fixed, because languages are compiled against it.

#include "platform/zarnutil/strbasic.h"
#include "platform/zarnutil/wstr.h"
#include "scripting/langreg/langreg_export.h"

namespace langreg {

class LANGREG_EXPORT Ilangreg {
public:
    Ilangreg();
    Ilangreg(const Ilangreg&);
    Ilangreg& operator=(const Ilangreg&);
    virtual ~Ilangreg();

    // The language's unique id ("Python").
    virtual const MCHAR* GetLanguageId() = 0;
    // Its line of the start-up splash.
    virtual WStr GetSplashText() = 0;
    // The file extensions it handles, without a dot ("py"), ended by a null entry; never null itself.
    virtual const MCHAR* const* GetExtensions() = 0;
    // The lex id that queued runs name it by.
    virtual int GetLexId() = 0;
    // Its name for people ("Python 3").
    virtual const MCHAR* GetLanguageName() = 0;
    // False while the language cannot run anything (its interpreter did not start).
    virtual bool IsAvailable() = 0;
    // Runs a script file; false when it could not be read or failed.
    virtual bool RunFile(const MCHAR* file) = 0;
    // Runs script text; `file` names where it came from, or is null.
    virtual bool RunString(const MCHAR* code, const MCHAR* file) = 0;
    // The filter of its files in a file chooser ("Python files (*.py)").
    virtual WStr GetFileFilter() = 0;
    // The version of its interpreter, as people read it.
    virtual WStr GetVersionText() = 0;
    // True while one of its runs is in progress.
    virtual bool IsRunning() = 0;
};

} // namespace langreg
