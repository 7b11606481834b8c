#include "export/sceneship/materials/specular_alpha.h"

#include "export/sceneship/unique_names.h"

#include <QFileInfo>

#include <memory>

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
    for (stbi_uc* p = pixels.get(); p != pixels.get() + 4 * count; p += 4)
        p[3] = SpecularAlpha(p[0], p[1], p[2]);

    const QString fileName = QFileInfo(source).fileName();
    const qsizetype dot = fileName.lastIndexOf(u'.');
    WStr base = WStr::FromUTF8((dot < 0 ? fileName : fileName.left(dot)).toStdString());
    auto target = [&] { return QString::fromStdString(base.ToUTF8()) + QLatin1String(".png"); };
    // Never over the source, a shared copy or another image.
    while (QFileInfo::exists(folder + target()))
        base = NextCandidateName(base);
    if (!stbi_write_png((folder + target()).toStdString().c_str(), width, height, 4, pixels.get(), width * 4))
        return {};
    return target();
}

} // namespace sceneship
