/*
 * Loads an image, replaces its alpha with a weighted sum of each pixel's colour and saves it as a
 * PNG under a free name. The PNG is encoded in memory and the file is opened only afterwards, so a
 * failed load or encode leaves nothing in the folder. The folder text is joined to the name as it
 * stands, so it has to end with its separator.
 */
#include "export/sceneship/materials/specular_alpha.h"

#include "export/sceneship/unique_names.h"

#include <QFileInfo>

#include <cstdio>
#include <memory>
#include <string>

#include <stb_image.h>
#include <stb_image_write.h>

namespace sceneship {

QString WriteSpecularAlphaImage(const QString& source, const QString& folder) {
    int width = 0, height = 0, channels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load(source.toStdString().c_str(), &width, &height, &channels, 4), stbi_image_free);
    if (!pixels)
        return {};
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Alpha the source had is overwritten. The weights add up to 32, so white keeps 255 (8160 >>
    // 5) and pure red gives 87 (2805 >> 5).
    for (stbi_uc* p = pixels.get(); p != pixels.get() + 4 * count; p += 4)
        p[3] = SpecularAlpha(p[0], p[1], p[2]);

    const QString fileName = QFileInfo(source).fileName();
    const qsizetype dot = fileName.lastIndexOf(u'.');
    WStr base = WStr::FromUTF8((dot < 0 ? fileName : fileName.left(dot)).toStdString());
    auto target = [&] { return QString::fromStdString(base.ToUTF8()) + QLatin1String(".png"); };
    // Never over the source, a shared copy or another image.
    while (QFileInfo::exists(folder + target()))
        base = NextCandidateName(base);
    std::string png;
    const auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), std::size_t(size));
    };
    if (!stbi_write_png_to_func(append, &png, width, height, 4, pixels.get(), width * 4))
        return {};
    // A short write (a full disk, a file-size limit) leaves no partial image to be taken for the real one.
    const std::string path = (folder + target()).toStdString();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return {};
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // fclose stands first in the test, so the file is closed after a short write too, and before
    // it is removed. It also flushes, so it can fail where fwrite succeeded.
    if (std::fclose(file) != 0 || !written) {
        std::remove(path.c_str());
        return {};
    }
    return target();
}

} // namespace sceneship
