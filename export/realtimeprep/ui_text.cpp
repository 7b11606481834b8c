/*
 * Converts between WStr and QString by explicit length, so an embedded NUL does not end the text;
 * a resource string is read up to its NUL.
 */
#include "export/realtimeprep/ui_text.h"

#include "export/realtimeprep/module_resources.h"

namespace realtimeprep {

QString ResourceText(int id) {
    const MCHAR* text = GetResourceString(id);
    return text ? QString::fromUtf16(text) : QString();
}

QString ToQt(const WStr& text) {
    return QString::fromUtf16(text.data(), text.Length());
}

WStr FromQt(const QString& text) {
    return WStr(
        std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())));
}

} // namespace realtimeprep
