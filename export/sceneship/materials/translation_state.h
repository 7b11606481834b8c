#pragma once
// State shared by the steps of one material document, and by the documents of one export.

#include <MaterialXCore/Node.h>

#include <QHash>
#include <QString>

#include <map>
#include <string>
#include <utility>
#include <vector>

class Texmap;

namespace sceneship {

struct MaterialTranslationState {
    // Host map (by identity) and output type to the node made for it in the current document: a map
    // used for inputs of several types has a node of each type, as connections must match their
    // types. A null node marks a map that has been reported as unsupported.
    std::map<std::pair<const Texmap*, std::string>, MaterialX::NodePtr> TextureNodeCache;
    // A bitmap node of the current glTF material got a placement other than the identity.
    bool TextureTransformUsed = false;
    // Map channels of the mesh the material is exported with; a texture's "uv_index" is a position here.
    std::vector<int> MaterialMapChannels;
    // Problems met while writing the current document, one line each.
    std::string TranslationReport;
    // Folder of the document being written, with its trailing '/'.
    QString DocumentFolder;
    // Source image path (exactly as given: letter case tells files apart here) to the file name of its
    // copy, for the whole export.
    QHash<QString, QString> CopiedTextures;
};

// The process-wide state; used on the host's main thread only.
MaterialTranslationState& TranslationState();

// Empties the per-document state and publishes the folder of the document at path.
void BeginMaterialDocument(const QString& path);

} // namespace sceneship
