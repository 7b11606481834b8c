// The walk from the root file over what was recorded: one glTF node per instance, per geometric set
// with something below it and per placed polygon mesh; files, assemblies and parts add none.

#include "export/meshsink/axis_conversion.h"
#include "export/meshsink/consumer_events.h"
#include "export/meshsink/consumer_impl.h"
#include "export/meshsink/document_writer.h"
#include "export/meshsink/transform_values.h"
#include "platform/qvx/api/string_util.h"

#include <utility>

namespace QVX {

namespace {

// Holds a remainder for the walk of one node's children.
class RemainderScope {
public:
    // The initialiser list copies the old remainder into m_saved before the body overwrites it
    // through the reference. The scope keeps a reference to the walk's remainder, so it must not
    // outlive it.
    RemainderScope(LinearMap& current, const LinearMap& own) : m_current(current), m_saved(current) {
        current = own;
    }
    // Restoring here covers exceptions as well as normal exits, so siblings walked afterwards see
    // their parent's remainder again.
    ~RemainderScope() { m_current = m_saved; }
    RemainderScope(const RemainderScope&) = delete;
    RemainderScope& operator=(const RemainderScope&) = delete;

private:
    LinearMap& m_current;
    LinearMap m_saved;
};

} // namespace

// Returns false for a null or non-root file, where nothing is written, and true once the document
// is out. A failed write leaves by exception, so false does not signal it.
bool GLTFConsumerImpl::WalkRootFile(IFile* file) {
    if (!file)
        return false;
    if (!file->IsRoot()) {
        RecordObject(file, false);
        return false;
    }
    file->DisplayLengthUnit(lengthUnit);

    IdSet path;
    std::vector<int> topNodes;
    for (unsigned int i = 0; i < file->ChildCount(); ++i)
        ResolveChild(file->ChildId(i).Id(), Context::Root, path, topNodes);
    // The walk has already added the nodes to the model; a scene only lists the indices of its top
    // ones.
    if (!document.model.scenes.empty()) {
        auto& sceneNodes = document.model.scenes.front().nodes;
        sceneNodes.insert(sceneNodes.end(), topNodes.begin(), topNodes.end());
    }
    ConvertUpAxis(document.model, topNodes, up, front, events);
    // Images of materials that no built mesh placed yet still go into the .glb.
    for (auto& [id, record] : document.meshRecords)
        if (record)
            EmbedPendingImages(document, record->pendingImages);

    std::string problem;
    // The reason given in `problem` becomes the exception's text, together with the output path.
    if (!WriteDocument(outputPath, document, binaryOutput, events, problem)) {
        FileException error(problem);
        error.SetReporter(kRoleConsumer);
        error.SetFileName(outputPath);
        throw error;
    }
    return true;
}

// Turns one child id into node indices appended to `nodes`. An id with no recorded object is tried
// as a mesh id. Otherwise the context decides which object kinds count, and any other kind adds
// nothing.
void GLTFConsumerImpl::ResolveChild(const UTF8String& id, Context context, IdSet& path,
                                    std::vector<int>& nodes) {
    const auto found = objectsById.find(id);
    if (found == objectsById.end() || !found->second) {
        AddMeshChildNode(id, nodes, path);
        return;
    }
    IObject* object = found->second;
    auto append = [&nodes](int node) {
        if (node != -1)
            nodes.push_back(node);
    };
    auto appendAll = [&nodes](const std::vector<int>& more) {
        nodes.insert(nodes.end(), more.begin(), more.end());
    };
    auto* instance = dynamic_cast<IInstance*>(object);
    auto* set = dynamic_cast<IGeometricSet*>(object);
    switch (context) {
    case Context::Root:
        if (instance) {
            append(AddInstanceNode(instance, path));
        } else if (auto* assembly = dynamic_cast<IAssembly*>(object)) {
            // Set before the descent into the children. With several assemblies or parts under the
            // root, the last one walked stays.
            topContainer = assembly;
            appendAll(CollectAssemblyNodes(assembly, path));
        } else if (auto* part = dynamic_cast<IPart*>(object)) {
            topContainer = part;
            appendAll(CollectPartNodes(part, path));
        } else if (set) {
            append(AddGeometricSetNode(set, path));
        }
        break;
    // An assembly or part listed directly here is ignored; below an assembly, they are reached
    // through an instance.
    case Context::Assembly:
        if (instance)
            append(AddInstanceNode(instance, path));
        else if (set)
            append(AddGeometricSetNode(set, path));
        break;
    case Context::Part:
    case Context::GeometricSet:
        if (set)
            append(AddGeometricSetNode(set, path));
        break;
    }
}

std::vector<int> GLTFConsumerImpl::CollectAssemblyNodes(IAssembly* assembly, IdSet& path) {
    std::vector<int> nodes;
    if (!assembly)
        return nodes;
    // Style overrides are registered before the children are walked, because meshes are built
    // during that descent. This runs on each visit, so an assembly placed by two instances
    // registers its overrides twice.
    if (assembly->ChildCount() > 0) {
        for (unsigned int i = 0; i < assembly->OccurrenceStyleOverrideCount(); ++i) {
            IdSet occurrence, styles;
            if (assembly->OccurrenceStyleOverrideAt(i, occurrence, styles) == kValueSpecified)
                occurrenceStyleOverrides.emplace(occurrence, NetStylesInfo{0, styles});
        }
    }
    for (unsigned int i = 0; i < assembly->ChildCount(); ++i)
        ResolveChild(assembly->ChildId(i).Id(), Context::Assembly, path, nodes);
    return nodes;
}

std::vector<int> GLTFConsumerImpl::CollectPartNodes(IPart* part, IdSet& path) {
    std::vector<int> nodes;
    if (!part)
        return nodes;
    for (unsigned int i = 0; i < part->ChildCount(); ++i)
        ResolveChild(part->ChildId(i).Id(), Context::Part, path, nodes);
    return nodes;
}

// Children are walked first, so their indices exist when the set's own node is added. A set
// without resulting children returns -1, and so a chain of nested empty sets vanishes whole.
int GLTFConsumerImpl::AddGeometricSetNode(IGeometricSet* set, IdSet& path) {
    if (!set)
        return -1;
    // Must come before the RemainderScope, since PlaceObject reads the remainder inherited from
    // above. For linear columns (2,0,0), (1,1,0), (0,0,1), the node keeps the scale (2,1,1) and
    // the remainder is a shear of 1/2 = 0.5. Vertex (0,1,0) is sheared to (0.5,1,0), then scaled
    // to (1,1,0), as the full matrix would place it.
    const NodePlacement placement = PlaceObject(*set, set->Transform());
    std::vector<int> children;
    {
        const RemainderScope below(m_remainder, placement.remainder);
        for (unsigned int i = 0; i < set->ChildCount(); ++i)
            ResolveChild(set->ChildId(i).Id(), Context::GeometricSet, path, children);
    }
    if (children.empty())
        return -1;
    return AddNode(*set, placement.matrix, children);
}

// Unlike a geometric set, an instance gets its node even when nothing was found below it.
int GLTFConsumerImpl::AddInstanceNode(IInstance* instance, IdSet& path) {
    if (!instance)
        return -1;
    const DynamicPath occurrence(path, instance->Id());
    const NodePlacement placement = PlaceObject(*instance, instance->Transform());
    const RemainderScope below(m_remainder, placement.remainder);
    std::vector<int> children;
    // Null or any other kind of object leaves `children` untouched, so a file passes through the
    // first call without effect.
    auto collect = [&](IObject* placed) {
        if (auto* assembly = dynamic_cast<IAssembly*>(placed))
            children = CollectAssemblyNodes(assembly, path);
        else if (auto* part = dynamic_cast<IPart*>(placed))
            children = CollectPartNodes(part, path);
    };
    const auto placed = objectsById.find(instance->ChildId().Id());
    if (placed != objectsById.end()) {
        collect(placed->second);
        // A file with one child is looked through.
        auto* file = dynamic_cast<IFile*>(placed->second);
        // A file with no child or several leaves the instance's node childless. Only one level is
        // opened: a file inside the file is not followed.
        if (file && file->ChildCount() == 1) {
            const auto child = objectsById.find(file->ChildId(0).Id());
            if (child != objectsById.end())
                collect(child->second);
        }
    }
    return AddNode(*instance, placement.matrix, children);
}

// Ids that are not mesh ids, or whose record is absent or null, add no node.
void GLTFConsumerImpl::AddMeshChildNode(const UTF8String& meshId, std::vector<int>& nodes, IdSet& path) {
    if (!meshIds.contains(meshId))
        return;
    const DynamicPath occurrence(path, meshId);
    const auto found = document.meshRecords.find(meshId);
    if (found == document.meshRecords.end() || !found->second)
        return;
    // A mesh has nothing below it, so its remainder goes straight to BuildGltfMesh and m_remainder
    // stays unchanged. With no transform of its own and an inherited shear of 0.5, the node matrix
    // comes out empty and the whole shear is passed on.
    const NodePlacement placement = PlaceNode(found->second->transformValues, m_remainder);
    const int node = AddMeshNode(meshId, BuildGltfMesh(meshId, path, placement.remainder), placement.matrix);
    if (node != -1)
        nodes.push_back(node);
}

// Combines the object's transform with the current m_remainder. Values that are not finite are
// reported under the object's id, and the walk goes on.
NodePlacement GLTFConsumerImpl::PlaceObject(const IObject& object, const Matrix3d* transform) const {
    std::vector<double> values;
    if (ReadTransformValues(transform, values) == TransformKind::NotFinite)
        PostConsumerWarning(events, kNotFiniteTransformWarning, object.Id());
    return PlaceNode(values, m_remainder);
}

// Returns the new node's index, which is what parents and scenes store; unlike a pointer, it stays
// valid as the node vector grows.
int GLTFConsumerImpl::AddNode(const IObject& object, const std::vector<double>& matrix,
                              const std::vector<int>& children) {
    tinygltf::Node node;
    node.name = object.Label().ToUTF8Std();
    node.matrix = matrix;
    node.children = children;
    document.model.nodes.push_back(std::move(node));
    return NumericConverter::SizeToInt(document.model.nodes.size() - 1);
}

int GLTFConsumerImpl::AddMeshNode(const UTF8String& meshId, int mesh, const std::vector<double>& matrix) {
    if (!document.meshRecords.count(meshId))
        return -1;
    // Unnamed: the node above it carries the name of what the mesh shows, and the mesh its own.
    tinygltf::Node node;
    node.matrix = matrix;
    node.mesh = mesh;
    document.model.nodes.push_back(std::move(node));
    return NumericConverter::SizeToInt(document.model.nodes.size() - 1);
}

} // namespace QVX
