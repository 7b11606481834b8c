#pragma once
// Shipped texture-map records as framework material textures, made once per record name.

#include "export/records/shipped_records.h"
#include "platform/qvx/api/model.h"

namespace QVX {

class ModelFeed;

// Image format codes by lower-case extension without the dot; 0 when the extension is not known.
unsigned int ImageFormatCode(const UTF8String& extension);

class ZarnTexture : public IMaterialTexture {
public:
    // The record's numbers are copied; offsets, scales and rotation must be finite where given.
    ZarnTexture(UTF8String id, UTF16String imagePath, const FRW::QVXTextureMapData* map, ModelFeed* producer);

    UTF8String Id() const override { return m_id; }
    // The image's file name without folder and extension.
    UTF16String Label() const override;
    bool IsThreadSafe() const override { return true; }

    IsValueSpecifiedEnum TextureSourceType(unsigned int& type) const override;
    // Not given for an empty path; a path that cannot be opened is reported as an event each time
    // it is asked for, and is not given.
    IsValueSpecifiedEnum ImageFilePath(UTF16String& path) const override;
    IsValueSpecifiedEnum ImageFormat(unsigned int& format) const override;
    IsValueSpecifiedEnum TextureOffset(double& u, double& v) const override;
    IsValueSpecifiedEnum TextureScale(double& u, double& v) const override;
    IsValueSpecifiedEnum TextureRotation(double& angle) const override;
    IsValueSpecifiedEnum WrapModeU(unsigned int& mode) const override;
    IsValueSpecifiedEnum WrapModeV(unsigned int& mode) const override;

private:
    UTF8String m_id;
    UTF16String m_imagePath;
    std::uint8_t m_offsetSet;
    double m_offsetU, m_offsetV;
    std::uint8_t m_scaleSet;
    double m_scaleU, m_scaleV;
    std::uint8_t m_rotationSet;
    double m_rotation;
    std::uint32_t m_wrapU, m_wrapV;
    ModelFeed* m_producer;
};

class ZarnTextureCollector {
public:
    explicit ZarnTextureCollector(ModelFeed& producer) : m_producer(producer) {}

    // The id of the record's texture, made and registered on first request; empty for a record
    // without a name.
    UTF8String CollectTexture(const FRW::QVXTextureMapData* map);
    const IdSet& Ids() const { return m_ids; }

private:
    ModelFeed& m_producer;
    IdSet m_ids;
};

} // namespace QVX
