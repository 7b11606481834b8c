#pragma once
// What a producer says about the file as a whole: the universe, the query result and properties.

#include "platform/qvx/api/object.h"

#include <cstdint>

namespace QVX {

class QVX_API ViewingData {
public:
    void SetUpVector(double x, double y, double z);
    void SetFrontVector(double x, double y, double z);
    IsValueSpecifiedEnum UpVector(double& x, double& y, double& z) const;
    IsValueSpecifiedEnum FrontVector(double& x, double& y, double& z) const;

private:
    Vector m_up, m_front;
    bool m_hasUp = false, m_hasFront = false;
};

class QVX_API IUniverse {
public:
    // Where texture coordinate (0, 0) lies on an image.
    enum TextureUVOriginTypeEnum : int32_t { kUVOriginLowerLeft = 1, kUVOriginUpperLeft = 2 };

    virtual ~IUniverse();
    virtual IsValueSpecifiedEnum DefaultCurveColor(Color&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum DefaultSurfaceColor(Color&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum DefaultViewingData(ViewingData&) const { return kValueNotSpecified; }
    virtual uint32_t CustomDataCount() const { return 0; }
    virtual IsValueSpecifiedEnum CustomDataAt(uint32_t, ExtensionDataContent&) const {
        return kValueNotSpecified;
    }
    virtual IsValueSpecifiedEnum PropertyDB(ExtensionDataContent&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum TextureUVOriginType(TextureUVOriginTypeEnum&) const {
        return kValueNotSpecified;
    }
    virtual IsValueSpecifiedEnum DomainProjectContext(ExtensionDataContent&) const {
        return kValueNotSpecified;
    }
};

// What the producer found when it looked at its input before the translation.
class QVX_API FileQueryResult {
public:
    virtual ~FileQueryResult();
    virtual IsValueSpecifiedEnum IsFileSupported(bool&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum IsPasswordProtected(bool&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum FileVersion(UTF16String&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum IsVersionUnsupported(bool&, UTF16String&) const {
        return kValueNotSpecified;
    }
};

// A calendar time, as the file properties carry it.
class QVX_API Time {
public:
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;

    // Reads "YYYY-MM-DD", optionally followed by 'T' or ' ' and "hh:mm[:ss]"; '/' may separate the date.
    // False and `time` untouched when the text is anything else or names no real date.
    static bool FromString(const UTF8String& text, Time& time);
    UTF8String ToString() const; // "YYYY-MM-DDThh:mm:ss"
    friend bool operator==(const Time&, const Time&) = default;
};

class QVX_API FileProperties {
public:
    virtual ~FileProperties();
    virtual IsValueSpecifiedEnum Title(UTF16String&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum Author(UTF16String&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum Company(UTF16String&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum Subject(UTF16String&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum Comments(UTF16String&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum PartNumber(UTF16String&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum Revision(UTF16String&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum Keywords(UTF16String&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum CreationTime(Time&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum LastSavedBy(UTF16String&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum MassUnit(UnitTypeEnum&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum TimeUnit(UnitTypeEnum&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum LastModifiedTime(Time&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum Category(UTF16String&) const { return kValueNotSpecified; }
};

// Parameters a host may hand to a producer or consumer for one run; none are defined here.
class QVX_API IParameterUtility {
public:
    virtual ~IParameterUtility();
};

} // namespace QVX
