/*
 * Turns names and paths into script text for the host and writes warnings to its log.
 */
#include "export/realtimeprep/script_text.h"

#include "platform/zkernel/core.h"

namespace realtimeprep {

namespace {

bool IsWordChar(MCHAR c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

} // namespace

WStr NameLiteral(const WStr& name) {
    // A leading dollar sign has to be refused here, since the loop below would accept it.
    if (name.isNull() || !IsWordChar(name[0]))
        return WStr();
    bool plain = true;
    for (MCHAR c : name.str()) {
        if (c == u'$')
            plain = false;
        else if (!IsWordChar(c))
            return WStr();
    }
    return plain ? u"#" + name : u"#'" + name + u"'";
}

WStr KvxExportCommand(const WStr& path, bool selectedOnly) {
    return u"exportFile " + ZarnScript::StringLiteral(path) + u" #noprompt selectedOnly:" +
           (selectedOnly ? u"true" : u"false") + u" using:KVXEXP";
}

void LogWarning(const WStr& text) {
    // The text is passed as an argument, so a percent sign in it is not read as a format.
    GetCOREInterface()->Log()->LogEntry(SYSLOG_WARN, 0, u"Real-Time Exporter", u"%s", text.data());
}

} // namespace realtimeprep
