#pragma once
// What the producer says about the scene as a whole: the universe, the answer to the file query
// and the file properties taken from the shipped file info.

#include "export/records/shipped_records.h"
#include "platform/qvx/api/universe.h"

namespace QVX {

// The produced model is always Z up with front -Y, whatever the options wish.
class ZarnUniverse : public IUniverse {
public:
    explicit ZarnUniverse(TextureUVOriginTypeEnum origin = kUVOriginLowerLeft) : m_origin(origin) {}

    IsValueSpecifiedEnum DefaultViewingData(ViewingData& data) const override;
    IsValueSpecifiedEnum TextureUVOriginType(TextureUVOriginTypeEnum& origin) const override;
    void SetTextureUVOriginType(TextureUVOriginTypeEnum origin) { m_origin = origin; }

private:
    TextureUVOriginTypeEnum m_origin;
};

class ZarnFileQueryResult : public FileQueryResult {
public:
    // Without file info the answer is: not supported, not unsupported, version "Unknown Version".
    explicit ZarnFileQueryResult(const FRW::ZarnFileInfoData* info);

    IsValueSpecifiedEnum IsFileSupported(bool& supported) const override;
    IsValueSpecifiedEnum IsPasswordProtected(bool& isProtected) const override;
    IsValueSpecifiedEnum FileVersion(UTF16String& version) const override;
    IsValueSpecifiedEnum IsVersionUnsupported(bool& unsupported, UTF16String& version) const override;

private:
    bool m_status2 = false;
    UTF16String m_secondText;
    bool m_status0 = false;
    bool m_passwordProtected = false;
    UTF16String m_versionText = u"Unknown Version";
};

// Texts of the shipped file info; a text other than the title is given only when not empty.
class QvxZarnFileProperties : public FileProperties {
public:
    explicit QvxZarnFileProperties(const FRW::ZarnFileInfoData* info) : m_info(info) {}

    IsValueSpecifiedEnum Title(UTF16String& text) const override;
    IsValueSpecifiedEnum Author(UTF16String& text) const override;
    IsValueSpecifiedEnum Company(UTF16String& text) const override;
    IsValueSpecifiedEnum Subject(UTF16String& text) const override;
    IsValueSpecifiedEnum Comments(UTF16String& text) const override;
    IsValueSpecifiedEnum CreationTime(Time& time) const override;

private:
    const FRW::ZarnFileInfoData* m_info;
};

} // namespace QVX
