/*
 * Holds the single shared state and readies it for a new document: report and node cache are
 * emptied, while copied textures, map channels and the transform flag carry over.
 */
#include "export/sceneship/materials/translation_state.h"

namespace sceneship {

MaterialTranslationState& TranslationState() {
    static MaterialTranslationState state;
    return state;
}

void BeginMaterialDocument(const QString& path) {
    MaterialTranslationState& state = TranslationState();
    state.TranslationReport.clear();
    state.TextureNodeCache.clear();
    const qsizetype slash = path.lastIndexOf(u'/');
    state.DocumentFolder = slash > 0 ? path.left(slash + 1) : QString();
}

} // namespace sceneship
