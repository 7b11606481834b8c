#pragma once
// The host's colour pipeline: the colour spaces maps are read in, and (for the host's own modules) whether
// colours are managed and the converters between the pipeline's spaces. The stand-in host manages no
// colours unless told to (SetColorManagement); its pipeline reads data maps raw.

#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/zkernel_export.h"

#include <functional>

namespace ZarnSDK::ColorManagement {

class ZKERNEL_EXPORT IColorPipeline {
public:
    virtual ~IColorPipeline();
    // The colour space in which data maps (roughness, metalness, normals, ...) are read: "Raw". Colour
    // maps keep the pipeline's default, so nothing is requested for them.
    virtual WStr GetDataColorSpaceName() const = 0;
};

// The two converters of the pipeline, in the order they run: the first only where the pipeline asks
// for it (NeedsInputConversion).
enum class ConverterKind { Input, Output };

// Converts one pixel of `channels` floats (3 or 4) in place.
using PixelConverter = std::function<void(float* pixel)>;

class ZKERNEL_EXPORT IColorPipelineMgr {
public:
    virtual ~IColorPipelineMgr();
    static IColorPipelineMgr* GetInstance();
    // Null when the host has no pipeline.
    virtual IColorPipeline* GetCurrentPipeline() = 0;
};

class ZKERNEL_EXPORT IColorPipelineMgrInternal : public IColorPipelineMgr {
public:
    virtual bool IsColorManagementEnabled() const = 0;
    virtual bool NeedsInputConversion() const = 0;
    virtual PixelConverter MakeConverter(ConverterKind kind, int channels) const = 0;
};

// What the host's pipeline does: colour management on or off, the input conversion wanted or not, and
// the conversion of a pixel (kind, pixel, channels); without one the converters leave pixels alone.
using PixelConversion = std::function<void(ConverterKind kind, float* pixel, int channels)>;
ZKERNEL_EXPORT void SetColorManagement(bool enabled, bool inputConversion = false,
                                       PixelConversion conversion = {});

} // namespace ZarnSDK::ColorManagement
