#pragma once
// The glTF document under construction: a tinygltf model with one scene, the one binary buffer
// that mesh and image data go into, the mesh records and the materials made per render style.
// Shared operations on it that the mesh and material code use.

#include "export/meshsink/binary_buffer.h"
#include "export/meshsink/materials/texture_outputs.h"
#include "export/meshsink/mesh_record.h"
#include "export/meshsink/output_files.h"
#include "platform/qvx/api/utf_strings.h"

#include <tiny_gltf.h>

#include <map>
#include <memory>
#include <vector>

namespace QVX {

struct GltfDocument {
    GltfDocument();

    // Kept outside the model until the file is written; buffer views refer to it as buffer 0.
    BinaryBuffer buffer;
    tinygltf::Model model;
    // By polygon mesh id. The buffer keeps a record alive while it refers to the record's data.
    std::map<UTF8String, std::shared_ptr<MeshRecord>> meshRecords;
    // The records that keep data of their own, by a digest of that data: an object shown with
    // other materials arrives as polygon meshes of its own, one per list of materials.
    std::map<std::string, std::vector<std::shared_ptr<MeshRecord>>> geometryByDigest;
    std::map<UTF8String, int> materialsByStyle; // glTF material by render-style id
    TextureOutputs textures;
    // Every file of the export goes through here: staged, and moved into place only when all are done.
    OutputFiles files;
    // The buffer view of each embedded image already placed, by image name.
    std::map<std::string, int> embeddedImageViews;
};

// Places the pending images of a .glb in the buffer, each name once, and points the glTF images of
// that name at it; the list is emptied.
void EmbedPendingImages(GltfDocument& document, std::vector<EmbeddedImage>& pending);

// Appends an accessor and answers its index. Bounds are left out when the lists are empty.
int AddAccessor(tinygltf::Model& model, int componentType, int bufferView, int type, std::size_t count,
                const std::vector<double>& minValues, const std::vector<double>& maxValues,
                std::size_t byteOffset);
int AddAccessor(tinygltf::Model& model, int componentType, int bufferView, int type, std::size_t count,
                std::size_t byteOffset);

// Whether the material has a texture in a core slot or in one of the texture members of the
// clearcoat, sheen, transmission, specular and volume extensions. False for a bad index.
bool MaterialUsesTextures(const tinygltf::Model& model, int material);

// The glTF mesh already built from the record with exactly this material list, the lowest index
// first; -1 when there is none.
int FindMeshForMaterials(const std::vector<int>& materials, const MeshRecord* record);

// The path with every character of its file's base name outside ASCII letters, digits and '_'
// removed; folder and extension stay.
UTF16String SanitizeFilePath(const UTF16String& path);

// The folder of the loaded meshsink library, or of the program it is linked into.
UTF8String GetConsumerModuleDirectory();

} // namespace QVX
