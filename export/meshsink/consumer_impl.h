#pragma once
// The state of one glTF export, shared by the model walk, the mesh path and the material
// conversion: the objects recorded as they arrive and the document being built.

#include "export/meshsink/gltf_document.h"
#include "export/meshsink/node_placement.h"
#include "platform/qvx/api/events.h"
#include "platform/qvx/api/model.h"
#include "platform/qvx/api/net_attributes.h"
#include "platform/qvx/api/options.h"
#include "platform/qvx/api/polygon_mesh.h"
#include "platform/qvx/api/universe.h"

#include <set>
#include <vector>

namespace QVX {

class GLTFConsumerOptions;

// The id under which a render style carries its material document as extension data.
extern const UTF8String MaterialXDocumentExtensionId;

class GLTFConsumerImpl {
public:
    // Throws FileException (error code 9, consumer role) when the path's extension is neither
    // ".gltf" nor ".glb" in any case.
    GLTFConsumerImpl(const UTF16String& path, const GLTFConsumerOptions& options);
    GLTFConsumerImpl(const GLTFConsumerImpl&) = delete;
    GLTFConsumerImpl& operator=(const GLTFConsumerImpl&) = delete;

    // Keeps the event manager; takes the up and front directions and the UV origin from the
    // universe.
    void BeginProcess(const EventManager* eventManager, const IUniverse* universe);

    // Keeps the object by id for the walk. The first object of an id stays, unless `latestWins`.
    void RecordObject(IObject* object, bool latestWins);
    // A non-root file is recorded and answers false. The root file builds the node tree over what
    // was recorded, turns a Z-up model Y-up and writes the file; throws FileException when the
    // file cannot be written.
    bool WalkRootFile(IFile* file);
    // Keeps a mesh record of the mesh for the walk.
    void ConsumePolygonMesh(const IPolygonMesh* mesh);

    // The glTF mesh of one occurrence of a consumed polygon mesh, built on first use of its
    // material list; -1 when there is none. With a remainder, the occurrence gets a mesh of its own
    // whose vertices carry it.
    int BuildGltfMesh(const UTF8String& meshId, const IdSet& occurrencePath, const LinearMap& remainder = {});
    // The glTF material of a render style, its double-sidedness set from the mesh; -1 for none.
    int MaterialForStyle(const UTF8String& styleId, bool doubleSided, MeshRecord& record);
    // The glTF material of a render style, converted on first use; -1 for none.
    int MaterialIndexForStyle(const UTF8String& styleId, MeshRecord& record);

    UTF16String outputPath;
    EditableModelingServiceSettings services;
    GltfDocument document;
    ObjectsById objectsById; // containers, geometric sets and render styles
    std::set<UTF8String> meshIds;
    OccurrenceStyleOverrides occurrenceStyleOverrides;
    // The assembly or part last met right under the root file, whose styles meshes inherit.
    IObject* topContainer = nullptr;
    const EventManager* events = nullptr;
    bool binaryOutput = false;
    UnitVector up, front; // of the source model; null when the universe gives none
    UnitTypeEnum lengthUnit = kMeter;
    IUniverse::TextureUVOriginTypeEnum uvOriginType = IUniverse::kUVOriginLowerLeft;

private:
    enum class Context { Root, Assembly, Part, GeometricSet };

    void ResolveChild(const UTF8String& id, Context context, IdSet& path, std::vector<int>& nodes);
    std::vector<int> CollectAssemblyNodes(IAssembly* assembly, IdSet& path);
    std::vector<int> CollectPartNodes(IPart* part, IdSet& path);
    int AddGeometricSetNode(IGeometricSet* set, IdSet& path);
    int AddInstanceNode(IInstance* instance, IdSet& path);
    void AddMeshChildNode(const UTF8String& meshId, std::vector<int>& nodes, IdSet& path);
    // The node's TRS placement below the current remainder, which then becomes the node's own for the
    // walk of its children.
    NodePlacement PlaceObject(const IObject& object, const Matrix3d* transform) const;
    int AddNode(const IObject& object, const std::vector<double>& matrix, const std::vector<int>& children);
    int AddMeshNode(const UTF8String& meshId, int mesh, const std::vector<double>& matrix);

    // What the nodes above the one being walked could not carry, for the geometry below it.
    LinearMap m_remainder;
};

// The material library's name of a framework length unit; "centimeter" for codes it has none for.
const char* LengthUnitName(int unit);

} // namespace QVX
