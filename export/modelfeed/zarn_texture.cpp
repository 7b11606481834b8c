/*
 * Turns texture-map records into texture objects that the framework can query, one per record
 * name. ZarnTextureCollector derives an id from the name, returns it at once when that id is
 * already registered, and otherwise builds a ZarnTexture and hands it to the producer's object
 * collector. The texture copies the record's numbers when it is built, so later queries read its
 * own members and not the record. Optional values carry a flag, and a query for one that was not
 * given answers kValueNotSpecified.
 */
#include "export/modelfeed/zarn_texture.h"

#include "export/modelfeed/model_feed.h"
#include "export/modelfeed/object_ids.h"
#include "export/modelfeed/producer_services.h"
#include "platform/qvx/api/events.h"
#include "platform/qvx/api/string_util.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <string_view>

namespace QVX {

namespace {

struct ImageFormatEntry {
    std::string_view extension;
    unsigned int code;
};

// Codes start at 1 so that ImageFormatCode can return 0 for an unknown extension. Spellings of one
// format share a code: jpg and jpeg are both 3, tif and tiff both 5. The array size is spelled
// out, so it has to grow with a new entry.
constexpr std::array<ImageFormatEntry, 15> kImageFormatTable{{
    {"rgb", 1},
    {"rgba", 2},
    {"jpg", 3},
    {"jpeg", 3},
    {"png", 4},
    {"tif", 5},
    {"tiff", 5},
    {"bmp", 6},
    {"gif", 7},
    {"sgi", 8},
    {"als", 9},
    {"tga", 10},
    {"hdr", 11},
    {"exr", 12},
    {"iff", 13},
}};

// Shipped tiling codes 0, 1 and 2 as the framework's clamp, repeat and mirror.
IsValueSpecifiedEnum WrapMode(std::uint32_t code, unsigned int& mode) {
    // The code is the index: 0 gives 0, 1 gives 2 and 2 gives 3. A code of 3 or more is answered
    // as not specified.
    constexpr std::array<unsigned int, 3> kModes{0, 2, 3};
    if (code >= kModes.size())
        return kValueNotSpecified;
    return Specified(mode, kModes[code]);
}

void RequireFinite(const FRW::QVXTextureMapData& map, std::uint8_t given, double a, double b,
                   const char* what) {
    // Values whose flag is not set are let through unchecked, since the getters do not hand them
    // out.
    if (given && !(std::isfinite(a) && std::isfinite(b)))
        ThrowProducerError(
            UTF8String("Texture map \"" + NameText(map.name) + "\": the " + what + " is not finite."));
}

// The outputs are written only when the pair was given; otherwise the caller's variables keep what
// they held.
IsValueSpecifiedEnum GivenPair(std::uint8_t given, double u, double v, double& outU, double& outV) {
    if (!given)
        return kValueNotSpecified;
    outU = u;
    outV = v;
    return kValueSpecified;
}

} // namespace

// The comparison is exact, so the caller must lower the case and drop the dot first, as
// ImageFormat does.
unsigned int ImageFormatCode(const UTF8String& extension) {
    const auto it =
        std::find_if(kImageFormatTable.begin(), kImageFormatTable.end(),
                     [&](const ImageFormatEntry& e) { return e.extension == extension.ToStdString(); });
    return it == kImageFormatTable.end() ? 0 : it->code;
}

// The map is read without a null check, so it must be valid here; CollectTexture tests it
// beforehand. The producer may be null, in which case ImageFilePath reports nothing.
ZarnTexture::ZarnTexture(UTF8String id, UTF16String imagePath, const FRW::QVXTextureMapData* map,
                         ModelFeed* producer)
    : m_id(std::move(id)), m_imagePath(std::move(imagePath)), m_offsetSet(map->hasOffset),
      m_offsetU(map->offsetU), m_offsetV(map->offsetV), m_scaleSet(map->hasTiling), m_scaleU(map->tilingU),
      m_scaleV(map->tilingV), m_rotationSet(map->hasRotation), m_rotation(map->rotation), m_wrapU(map->wrapU),
      m_wrapV(map->wrapV), m_producer(producer) {
    RequireFinite(*map, m_offsetSet, m_offsetU, m_offsetV, "offset");
    RequireFinite(*map, m_scaleSet, m_scaleU, m_scaleV, "scale");
    // The rotation is a single number, so a constant 0.0 fills the second place of the check.
    RequireFinite(*map, m_rotationSet, m_rotation, 0.0, "rotation");
}

UTF16String ZarnTexture::Label() const {
    return StringUtil::ExtractFileNameNoExtension(m_imagePath);
}

IsValueSpecifiedEnum ZarnTexture::TextureSourceType(unsigned int& type) const {
    return Specified(type, m_imagePath.IsEmpty() ? 2u : 0u);
}

IsValueSpecifiedEnum ZarnTexture::ImageFilePath(UTF16String& path) const {
    if (m_imagePath.IsEmpty())
        return kValueNotSpecified;
    // The stream is a temporary that only tests whether the file can be opened; it is closed again
    // at the end of the condition.
    if (std::ifstream(m_imagePath.ToUTF8Std(), std::ios::binary).is_open()) {
        return Specified(path, m_imagePath);
    }
    if (const EventManager* events = m_producer ? m_producer->GetEventManager() : nullptr) {
        GeneralException missing("Texture referencing image doesn't exist.");
        missing.SetReporter(kRoleProducer);
        events->NotifyEvent(ExceptionEvent(Event::kEventError, missing));
    }
    return kValueNotSpecified;
}

IsValueSpecifiedEnum ZarnTexture::ImageFormat(unsigned int& format) const {
    const UTF8String extension = StringUtil::ExtractExtension(m_imagePath).ToUTF8();
    if (extension.IsEmpty())
        return kValueNotSpecified;
    // The first character is the dot, which the table leaves out: "wood.JPEG" is looked up as
    // "jpeg" and gives 3. The test for an empty extension has to come first, because substr(1) on
    // an empty string throws.
    const unsigned int code = ImageFormatCode(UTF8String(extension.ToStdString().substr(1)).ToLower());
    if (code == 0)
        return kValueNotSpecified;
    return Specified(format, code);
}

IsValueSpecifiedEnum ZarnTexture::TextureOffset(double& u, double& v) const {
    return GivenPair(m_offsetSet, m_offsetU, m_offsetV, u, v);
}

IsValueSpecifiedEnum ZarnTexture::TextureScale(double& u, double& v) const {
    return GivenPair(m_scaleSet, m_scaleU, m_scaleV, u, v);
}

IsValueSpecifiedEnum ZarnTexture::TextureRotation(double& angle) const {
    if (!m_rotationSet)
        return kValueNotSpecified;
    return Specified(angle, m_rotation);
}

IsValueSpecifiedEnum ZarnTexture::WrapModeU(unsigned int& mode) const {
    return WrapMode(m_wrapU, mode);
}

IsValueSpecifiedEnum ZarnTexture::WrapModeV(unsigned int& mode) const {
    return WrapMode(m_wrapV, mode);
}

UTF8String ZarnTextureCollector::CollectTexture(const FRW::QVXTextureMapData* map) {
    if (!map || map->name.empty())
        return {};
    UTF8String id = TextureObjectId(map->name);
    ObjectCollector& objects = m_producer.ObjCollector();
    // The first record with a name wins: a later one with the same name gets the existing id, and
    // its path and numbers are not looked at.
    if (objects.HasObject(id))
        return id;
    FRW::WString path = map->imagePath;
    // Backslashes become forward slashes before the texture stores the path, so label, extension
    // and file test all work on one form.
    std::replace(path.begin(), path.end(), u'\\', u'/');
    objects.AddObject(std::make_unique<ZarnTexture>(id, UTF16String(path), map, &m_producer));
    m_ids.AddWithUniquenessCheck(id);
    return id;
}

} // namespace QVX
