/*
 * Creates, loads, draws into and reads back the 2D textures behind the texture and target handles.
 * Creation goes through MakeRaster, which makes sure of the device and checks format and size
 * before it touches GL, and counts a texture only once it exists. Framebuffer and depth buffer
 * come later, when BindForDrawing first needs them. A texture and its sub-target point at the same
 * RasterData, so what is drawn into one is seen in the other. Sampler overrides are only stored
 * here and take effect when a material is applied.
 */
#include "platform/zgpudriver/raster_data.h"

#include "platform/zarnutil/image_file.h"
#include "platform/zarnutil/wstr.h"
#include "platform/zgpudriver/display_manager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace ZarnSDK::Graphics {

namespace {

// One text for all texture handles. A successful load does not clear it, so it is meaningful only
// right after a file load returned false.
std::string& LoadProblem() {
    static std::string problem;
    return problem;
}

// Pairs the storage format with the component type named to glTexImage2D when there are no pixels
// to upload.
struct GlFormat {
    GLint internal;
    GLenum type;
};

bool FormatOf(TargetFormat format, GlFormat& gl) {
    switch (format) {
    case kR8G8B8A8_UNORM:
        gl = {GL_RGBA8, GL_UNSIGNED_BYTE};
        return true;
    case kR16G16B16A16_FLOAT:
        gl = {GL_RGBA16F, GL_FLOAT};
        return true;
    case kR32G32B32A32_FLOAT:
        gl = {GL_RGBA32F, GL_FLOAT};
        return true;
    default:
        return false;
    }
}

// Needs a current context to ask for the limit. Both sides count: with a limit of 16384, 16384 x 1
// fits, while 16385 x 1 and 0 x 5 do not.
bool SizeFits(int width, int height) {
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    return width >= 1 && height >= 1 && width <= limit && height <= limit;
}

} // namespace

// Names of 0 were never created. Without the current device nothing is deleted, because the names
// would mean nothing in another context.
RasterData::~RasterData() {
    if (!DeviceIsCurrent())
        return;
    if (framebuffer)
        glDeleteFramebuffers(1, &framebuffer);
    if (depth)
        glDeleteRenderbuffers(1, &depth);
    if (texture)
        glDeleteTextures(1, &texture);
}

bool RasterData::BindForDrawing(bool withDepth) {
    if (!drawable)
        return false;
    // Worked out before the branches below fill in the names, since afterwards a new attachment
    // could not be told from an old one.
    const bool fresh = !framebuffer || (withDepth && !depth);
    if (!framebuffer) {
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    }
    // Attaching a depth buffer acts on the bound framebuffer, so this comes before it. A raster
    // first drawn without depth can gain its depth buffer here on a later call.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    if (withDepth && !depth) {
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        // Takes the size of the texture, so that both attachments cover the same pixels.
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    }
    if (fresh && glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return false;
    }
    return true;
}

std::shared_ptr<RasterData> MakeRaster(int width, int height, TargetFormat format, bool drawable,
                                       const void* rgba8Pixels) {
    GlFormat gl{};
    // The order matters: SizeFits queries GL and so needs the device that EnsureDevice provides.
    if (!GetIDisplayManager()->EnsureDevice() || !FormatOf(format, gl) || !SizeFits(width, height))
        return nullptr;
    auto data = std::make_shared<RasterData>();
    data->width = width;
    data->height = height;
    data->format = format;
    data->drawable = drawable;
    glGenTextures(1, &data->texture);
    glBindTexture(GL_TEXTURE_2D, data->texture);
    // Rows are tightly packed. Under an alignment of 8 left by other code, a row of 3 RGBA8
    // pixels, 12 bytes, would be read as 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Given pixels are read as bytes whatever the format, and GL converts them to the internal
    // one.
    glTexImage2D(GL_TEXTURE_2D, 0, gl.internal, width, height, 0, GL_RGBA,
                 rgba8Pixels ? GL_UNSIGNED_BYTE : gl.type, rgba8Pixels);
    // GL's default minifying filter expects mipmaps; limiting the texture to level 0 makes it
    // complete without them.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Returning drops the only reference to data, and its destructor deletes the texture.
    if (glGetError() != GL_NO_ERROR)
        return nullptr;
    GetIDisplayManager()->CountTextureCreation();
    return data;
}

int BaseRasterHandle::GetWidth() const {
    return pointer_ ? pointer_->width : 0;
}

int BaseRasterHandle::GetHeight() const {
    return pointer_ ? pointer_->height : 0;
}

TargetFormat BaseRasterHandle::GetFormat() const {
    return pointer_ ? pointer_->format : kUnknownFormat;
}

// Accepts only 2D textures with a single level. The old raster is dropped first, so a refused call
// leaves the handle empty.
bool TextureHandle::Initialize(int type, int width, int height, int /*depth*/, int /*arraySize*/,
                               int mipLevels, TargetFormat format, int usage) {
    pointer_.reset();
    if (type != kTextureType2D || mipLevels != 1)
        return false;
    pointer_ = MakeRaster(width, height, format, (usage & kResourceUsageRenderTarget) != 0, nullptr);
    return pointer_ != nullptr;
}

bool TextureHandle::Initialize(const MCHAR* fileName) {
    pointer_.reset();
    const std::string path = WStr(fileName).ToUTF8();
    // The header is read first: a declared size is outside input (image_file.h).
    ZarnSDK::Util::ImageHeader header;
    std::vector<std::uint8_t> pixels;
    std::string why;
    if (!ZarnSDK::Util::DecodeImageRGBA(path, header, pixels, why)) {
        LoadProblem() = path + ": " + why;
        return false;
    }
    // Loaded images are not drawable, so GetSubTarget gives an empty target for them.
    pointer_ = MakeRaster(header.width, header.height, kR8G8B8A8_UNORM, false, pixels.data());
    if (!pointer_)
        LoadProblem() = path + ": the device cannot hold the image";
    return pointer_ != nullptr;
}

const std::string& TextureHandle::LastLoadProblem() {
    return LoadProblem();
}

// The target shares ownership of the raster, so it stays usable after the texture handle is gone.
TargetHandle TextureHandle::GetSubTarget(int index) const {
    TargetHandle target;
    if (index == 0 && pointer_ && pointer_->drawable)
        target.SetPointer(pointer_);
    return target;
}

// The object is part of the raster, so the pointer must not be used once the raster is gone.
ZarnGraphics::ClientTexture* TextureHandle::GetClientTexture() {
    return pointer_ ? &pointer_->client : nullptr;
}

bool TargetHandle::Initialize(int width, int height, TargetFormat format) {
    pointer_ = MakeRaster(width, height, format, true, nullptr);
    return pointer_ != nullptr;
}

namespace {

// The buffer at out has to hold width x height x 4 components of the given type; GL writes them
// all without knowing its size.
bool ReadAs(const BaseRasterHandle& raster, GLenum type, void* out) {
    RasterData* data = raster.GetPointer();
    if (!data || !GetIDisplayManager()->EnsureDevice())
        return false;
    glBindTexture(GL_TEXTURE_2D, data->texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, type, out);
    glBindTexture(GL_TEXTURE_2D, 0);
    return glGetError() == GL_NO_ERROR;
}

} // namespace

bool ReadRasterPixels(const BaseRasterHandle& raster, std::vector<float>& rgba) {
    // Widening the width first makes the whole product a size_t: 32768 x 32768 x 4 would overflow
    // a 32-bit int. An empty handle gives an empty vector and false.
    rgba.assign(static_cast<size_t>(raster.GetWidth()) * raster.GetHeight() * 4, 0.0f);
    return ReadAs(raster, GL_FLOAT, rgba.data());
}

// For float formats GL clamps to the range 0 to 1 and scales to 255, so 1.0 and 2.0 both read as
// 255.
bool ReadRasterBytes(const BaseRasterHandle& raster, std::vector<unsigned char>& rgba) {
    rgba.assign(static_cast<size_t>(raster.GetWidth()) * raster.GetHeight() * 4, 0);
    return ReadAs(raster, GL_UNSIGNED_BYTE, rgba.data());
}

bool WriteRasterPixels(const BaseRasterHandle& raster, const std::vector<float>& rgba) {
    RasterData* data = raster.GetPointer();
    // The exact size is required because GL reads as much as the raster needs: 16 floats for 2 x 2
    // pixels.
    if (!data || rgba.size() != static_cast<size_t>(data->width) * data->height * 4 ||
        !GetIDisplayManager()->EnsureDevice())
        return false;
    glBindTexture(GL_TEXTURE_2D, data->texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, data->width, data->height, GL_RGBA, GL_FLOAT, rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return glGetError() == GL_NO_ERROR;
}

} // namespace ZarnSDK::Graphics

namespace ZarnGraphics {

// Writes through to the owning raster. Materials use the mode only while the override is on.
void ClientTexture::SetAddressModeU(int mode) {
    data_->addressU = mode;
}
void ClientTexture::SetAddressModeV(int mode) {
    data_->addressV = mode;
}
void ClientTexture::SetOverrideSamplerState(bool on) {
    data_->overrideSampler = on;
}
int ClientTexture::AddressModeU() const {
    return data_->addressU;
}
int ClientTexture::AddressModeV() const {
    return data_->addressV;
}
bool ClientTexture::OverridesSamplerState() const {
    return data_->overrideSampler;
}

} // namespace ZarnGraphics
