/*
 * Gives document nodes and copied images valid, free names. CopyTextureToMaterialFolder remembers
 * copies in the shared translation state, from source path to file name, so a second use of the
 * same image gets the existing copy until ClearCopiedTextures empties the map.
 */
#include "export/sceneship/materials/document_names.h"

#include "export/sceneship/materials/translation_state.h"
#include "export/sceneship/unique_names.h"

#include <QFile>
#include <QFileInfo>

namespace sceneship {

MaterialX::NodePtr AddNamedNode(MaterialX::DocumentPtr document, const std::string& category,
                                const std::string& name, const std::string& type) {
    return document->addNode(category, document->createValidChildName(name), type);
}

std::string MakeMaterialXName(const std::string& name, const std::string& fallback) {
    if (name.empty())
        return fallback;
    std::string valid = MaterialX::createValidName(name);
    // Tested on the name as given: "3ds" becomes "M_3ds". The size test below turns "a" into
    // "M_a".
    const bool startsWithDigit = name[0] >= '0' && name[0] <= '9';
    if (valid.size() == 1 || startsWithDigit)
        valid = "M_" + valid;
    return valid;
}

void CopyTextureToMaterialFolder(std::string& path) {
    MaterialTranslationState& state = TranslationState();
    const QString source = QString::fromStdString(path);
    if (auto it = state.CopiedTextures.constFind(source); it != state.CopiedTextures.constEnd()) {
        path = it->toStdString();
        return;
    }

    const QString fileName = QFileInfo(source).fileName();
    // Splits at the last dot: "wood.v2.png" gives "wood.v2" and "png", and the base then becomes
    // "wood_v2".
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString base = dot < 0 ? fileName : fileName.left(dot);
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1);
    WStr name = WStr::FromUTF8(MakeMaterialXName(base.toStdString(), "krvlBmp"));
    // Reads name afresh on each call, so after the loop it gives the same free name to the copy,
    // the map and path.
    auto candidate = [&] { return QString::fromStdString(name.ToUTF8()) + u'.' + extension; };
    while (QFileInfo::exists(state.DocumentFolder + candidate()))
        name = NextCandidateName(name);

    // QFile::copy never replaces an existing file.
    if (!QFile::copy(source, state.DocumentFolder + candidate())) {
        // Not entered in the map, so a later call with this path tries again.
        state.TranslationReport += "Texture copy failed: " + path + "\n";
        return;
    }
    state.CopiedTextures.insert(source, candidate());
    path = candidate().toStdString();
}

void ClearCopiedTextures() {
    TranslationState().CopiedTextures.clear();
}

} // namespace sceneship
