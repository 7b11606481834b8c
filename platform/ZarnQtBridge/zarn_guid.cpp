/*
 * Turns texts into GUIDs and back. WellFormed checks length, braces, hyphens and digits first, and
 * QUuid parses only what passes; anything else leaves uuid_ null.
 */
#include "platform/ZarnQtBridge/zarn_guid.h"

namespace ZarnSDK {

namespace {

constexpr int kDigitsLength = 36; // 32 digits and four hyphens

bool WellFormed(QStringView text) {
    // 38 characters can only be the form in braces, and both must be there.
    if (text.size() == kDigitsLength + 2) {
        if (text.front() != u'{' || text.back() != u'}')
            return false;
        text = text.mid(1, kDigitsLength);
    }
    if (text.size() != kDigitsLength)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Groups of 8, 4, 4 and 4 digits put the hyphens at 8, 13, 18 and 23.
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        const bool digit = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (hyphen ? c != u'-' : !digit)
            return false;
    }
    return true;
}

} // namespace

ZarnGuid::ZarnGuid(const QString& text) {
    if (WellFormed(text))
        uuid_ = QUuid::fromString(text);
}

QString ZarnGuid::ToString() const {
    // QUuid writes lower-case digits.
    return uuid_.toString(QUuid::WithBraces).toUpper();
}

} // namespace ZarnSDK
