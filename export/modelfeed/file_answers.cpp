/*
 * Answers questions about the scene and its file, each with a value and a flag saying whether it
 * was specified. The query result copies what it needs from the file info while it is constructed;
 * the file properties keep the pointer and read through it at each call, so the info has to
 * outlive them. Null info is accepted by both.
 */
#include "export/modelfeed/file_answers.h"

#include "export/modelfeed/producer_services.h"

namespace QVX {

IsValueSpecifiedEnum ZarnUniverse::DefaultViewingData(ViewingData& data) const {
    data.SetUpVector(0, 0, 1);
    data.SetFrontVector(0, -1, 0);
    return kValueSpecified;
}

IsValueSpecifiedEnum ZarnUniverse::TextureUVOriginType(TextureUVOriginTypeEnum& origin) const {
    return Specified(origin, m_origin);
}

ZarnFileQueryResult::ZarnFileQueryResult(const FRW::ZarnFileInfoData* info) {
    if (!info)
        return;
    m_versionText = UTF16String(info->versionText);
    // Code 0 means supported and code 2 an unsupported version. Any other code, such as 1, answers
    // false to both questions.
    m_status0 = info->fileInfoCode == 0;
    m_status2 = info->fileInfoCode == 2;
    // Filled for code 2 alone. For other codes IsVersionUnsupported hands out an empty version,
    // even though FileVersion has a text.
    if (m_status2)
        m_secondText = m_versionText;
}

IsValueSpecifiedEnum ZarnFileQueryResult::IsFileSupported(bool& supported) const {
    return Specified(supported, m_status0);
}

IsValueSpecifiedEnum ZarnFileQueryResult::IsPasswordProtected(bool& isProtected) const {
    return Specified(isProtected, m_passwordProtected);
}

IsValueSpecifiedEnum ZarnFileQueryResult::FileVersion(UTF16String& version) const {
    return Specified(version, m_versionText);
}

IsValueSpecifiedEnum ZarnFileQueryResult::IsVersionUnsupported(bool& unsupported,
                                                               UTF16String& version) const {
    version = m_secondText;
    return Specified(unsupported, m_status2);
}

namespace {

IsValueSpecifiedEnum GivenWhenNotEmpty(const FRW::ZarnFileInfoData* info,
                                       FRW::WString FRW::ZarnFileInfoData::*field, UTF16String& text) {
    // The null test has to come first, since the field is read through the pointer. When nothing
    // is given, `text` stays unchanged.
    if (!info || (info->*field).empty())
        return kValueNotSpecified;
    text = UTF16String(info->*field);
    return kValueSpecified;
}

} // namespace

IsValueSpecifiedEnum QvxZarnFileProperties::Title(UTF16String& text) const {
    // Passes on an empty title as it is, where the other texts would be withheld.
    return Specified(text, m_info ? UTF16String(m_info->fileText8) : UTF16String());
}

IsValueSpecifiedEnum QvxZarnFileProperties::Author(UTF16String& text) const {
    return GivenWhenNotEmpty(m_info, &FRW::ZarnFileInfoData::fileText2, text);
}

IsValueSpecifiedEnum QvxZarnFileProperties::Company(UTF16String& text) const {
    return GivenWhenNotEmpty(m_info, &FRW::ZarnFileInfoData::fileText3, text);
}

IsValueSpecifiedEnum QvxZarnFileProperties::Subject(UTF16String& text) const {
    return GivenWhenNotEmpty(m_info, &FRW::ZarnFileInfoData::fileText4, text);
}

IsValueSpecifiedEnum QvxZarnFileProperties::Comments(UTF16String& text) const {
    return GivenWhenNotEmpty(m_info, &FRW::ZarnFileInfoData::fileText6, text);
}

IsValueSpecifiedEnum QvxZarnFileProperties::CreationTime(Time& time) const {
    if (!m_info)
        return kValueNotSpecified;
    // A time text that cannot be parsed counts as not specified, not as an error.
    return Time::FromString(UTF16String(m_info->timeText).ToUTF8(), time) ? kValueSpecified
                                                                          : kValueNotSpecified;
}

} // namespace QVX
