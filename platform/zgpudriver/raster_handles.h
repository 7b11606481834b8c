#pragma once
// Textures and render targets of the viewport device. Images are stored top row first, as the host's
// devices keep them: texture coordinate v = 0 is the top of the image, and a pass drawn with a
// full-screen quad lands upright.

#include "platform/zarnutil/strbasic.h"
#include "platform/zgpudriver/zgpudriver_export.h"
#include "platform/zkernel/ids.h"

#include <memory>
#include <string>
#include <vector>

namespace ZarnSDK::Graphics {

struct RasterData;

// Storage formats (the device's own numbers).
enum TargetFormat : int {
    kUnknownFormat = 0,
    kR32G32B32A32_FLOAT = 2,
    kR16G16B16A16_FLOAT = 10,
    kR8G8B8A8_UNORM = 28,
};

// Texture types and resource usage flags of TextureHandle::Initialize.
inline constexpr int kTextureType2D = 3;
inline constexpr int kResourceUsageRenderTarget = 32;

// Address modes of a texture's sampler.
enum AddressMode : int { kAddressWrap = 1, kAddressClamp = 2, kAddressMirror = 3, kAddressBorder = 4 };

// A shared reference to a device object; copies share it, the last one frees it.
template <class T>
class SmartHandle {
public:
    bool IsValid() const { return pointer_ != nullptr; }
    void Release() { pointer_.reset(); }
    T* GetPointer() const { return pointer_.get(); }
    void SetPointer(std::shared_ptr<T> pointer) { pointer_ = std::move(pointer); }
    const std::shared_ptr<T>& Shared() const { return pointer_; }
    bool operator==(const SmartHandle& other) const { return pointer_ == other.pointer_; }

protected:
    std::shared_ptr<T> pointer_;
};

class ZGPUDRIVER_EXPORT BaseRasterHandle : public SmartHandle<RasterData> {
public:
    int GetWidth() const;
    int GetHeight() const;
    TargetFormat GetFormat() const;
};

class TargetHandle;

} // namespace ZarnSDK::Graphics

namespace ZarnGraphics {

// The sampler settings a texture brings along; with the override flag they replace the sampler
// that an effect declares for it.
class ZGPUDRIVER_EXPORT ClientTexture {
public:
    explicit ClientTexture(ZarnSDK::Graphics::RasterData* data) : data_(data) {}
    void SetAddressModeU(int mode);
    void SetAddressModeV(int mode);
    void SetOverrideSamplerState(bool on);
    int AddressModeU() const;
    int AddressModeV() const;
    bool OverridesSamplerState() const;

private:
    ZarnSDK::Graphics::RasterData* data_;
};

} // namespace ZarnGraphics

namespace ZarnSDK::Graphics {

class ZGPUDRIVER_EXPORT TextureHandle : public BaseRasterHandle {
public:
    // A texture of `type` (kTextureType2D), width by height, mip levels, format and usage
    // (kResourceUsageRenderTarget makes it drawable). False for sizes below 1 or above the device's
    // limit, an unknown format or type, or no device.
    bool Initialize(int type, int width, int height, int depth, int arraySize, int mipLevels,
                    TargetFormat format, int usage);
    // An image file (PNG, JPEG, TGA, BMP, ...) as RGBA8. False, with LastLoadProblem(), for a missing,
    // unreadable or oversized file.
    bool Initialize(const MCHAR* fileName);
    // The drawable surface of a texture made with kResourceUsageRenderTarget; empty otherwise.
    TargetHandle GetSubTarget(int index) const;
    // Null for an empty handle.
    ZarnGraphics::ClientTexture* GetClientTexture();

    static const std::string& LastLoadProblem();
};

class ZGPUDRIVER_EXPORT TargetHandle : public BaseRasterHandle {
public:
    // The type of fragment inputs and outputs that carry a target.
    static constexpr Class_ID ClassID() { return Class_ID(0x5a1d0d31, 0x0f2a7c10); }
    // A drawable target of its own (the host's viewport colour target).
    bool Initialize(int width, int height, TargetFormat format);
};

// Pixels as floats, four per pixel, top row first (8-bit storage read as value / 255). Upload
// converts to the storage format. False for an empty handle or a wrong pixel count.
ZGPUDRIVER_EXPORT bool ReadRasterPixels(const BaseRasterHandle& raster, std::vector<float>& rgba);
ZGPUDRIVER_EXPORT bool WriteRasterPixels(const BaseRasterHandle& raster, const std::vector<float>& rgba);
// As stored, for byte-for-byte comparisons of 8-bit targets.
ZGPUDRIVER_EXPORT bool ReadRasterBytes(const BaseRasterHandle& raster, std::vector<unsigned char>& rgba);

} // namespace ZarnSDK::Graphics
