/*
 * Sets up one export and records what arrives before the root file is walked. The constructor
 * checks the output path and states how the framework should deliver the model, BeginProcess then
 * takes defaults from the universe, and the Record and Consume methods fill maps keyed by object
 * id. Because children are dispatched first, those maps are complete when the walk looks ids up in
 * them.
 */
#include "export/meshsink/consumer_impl.h"

#include "export/meshsink/gltf_consumer.h"
#include "export/meshsink/mesh_intake.h"
#include "platform/qvx/api/string_util.h"

#include <algorithm>

namespace QVX {

const UTF8String MaterialXDocumentExtensionId = "5FD42F44-59AB-44E4-8958-897DA776F255";

GLTFConsumerImpl::GLTFConsumerImpl(const UTF16String& path, const GLTFConsumerOptions& options)
    : outputPath(path) {
    // Lower-casing first lets names such as "A.GLB" pass.
    const UTF16String extension = StringUtil::ExtractExtension(path).ToLower();
    // The extension alone chooses between the two output forms.
    binaryOutput = extension == u".glb";
    if (!binaryOutput && extension != u".gltf") {
        FileException error("The output of a glTF export must be a .gltf or .glb file.");
        error.SetErrorCode(9);
        error.SetReporter(kRoleConsumer);
        error.SetFileName(path);
        throw error;
    }
    document.files.SetMainFile(path.ToUTF8Std());
    // Bodies arrive tessellated whatever the options say; only the settings are theirs.
    services.SetWantSolidTessellation(true);
    if (const EditableSolidTessellationSettings* settings = options.TessellationSettings())
        services.TessellationSettings() = *settings;
    services.SetWantMixedObjectDispatchOrder(true);
    // Every object of the file, meshes and styles included, arrives before the root file.
    services.MixedObjectDispatchOrderSettings().SetAllLevelDispatchOrderType(kDispatchChildFirst);
    // Asks for all lengths in metres, the unit glTF prescribes, whatever unit the source model
    // uses.
    EditableUnitScaleSettings unitScale;
    unitScale.SetWantUnitScale(true);
    unitScale.SetUnitScaleType(kUnitScaleToConstantUnit);
    unitScale.SetConstantTargetUnit(kMeter);
    services.CreateUnitScaleSettingsForOneUnitFormat(unitScale);
}

void GLTFConsumerImpl::BeginProcess(const EventManager* eventManager, const IUniverse* universe) {
    // Kept even without a universe, so later warnings still have somewhere to go.
    events = eventManager;
    if (!universe)
        return;
    ViewingData viewing;
    if (universe->DefaultViewingData(viewing) == kValueSpecified) {
        double x = 0, y = 0, z = 0;
        // A direction that is already set wins over the universe's; only a null one is filled in.
        if (up.IsNullUnitvec() && viewing.UpVector(x, y, z) == kValueSpecified)
            up = UnitVector(x, y, z);
        if (front.IsNullUnitvec() && viewing.FrontVector(x, y, z) == kValueSpecified)
            front = UnitVector(x, y, z);
    }
    // Starts from the current origin, and unlike the directions it is overwritten whenever the
    // universe specifies one.
    IUniverse::TextureUVOriginTypeEnum origin = uvOriginType;
    if (universe->TextureUVOriginType(origin) == kValueSpecified)
        uvOriginType = origin;
}

void GLTFConsumerImpl::RecordObject(IObject* object, bool latestWins) {
    if (!object)
        return;
    const UTF8String id = object->Id();
    if (latestWins)
        objectsById[id] = object;
    else
        objectsById.emplace(id, object);
}

void GLTFConsumerImpl::ConsumePolygonMesh(const IPolygonMesh* mesh) {
    if (!mesh)
        return;
    // A mesh that yields no record leaves no trace, neither its id nor its geometry.
    if (std::shared_ptr<MeshRecord> record = ReadPolygonMesh(*mesh, events)) {
        // One object shown with other materials: its data goes into the file once.
        auto& alike = document.geometryByDigest[GeometryDigest(*record)];
        // Equal digests only narrow the search; SameGeometry decides, so different meshes with the
        // same digest sit side by side in the list.
        const auto owner = std::find_if(alike.begin(), alike.end(),
                                        [&](const auto& other) { return SameGeometry(*other, *record); });
        // A match takes over the earlier record's geometry, otherwise this record becomes the one
        // later meshes are compared with. Both need `record` before it is moved into the map
        // below.
        if (owner != alike.end())
            ShareGeometry(*record, *owner);
        else
            alike.push_back(record);
        const UTF8String id = mesh->Id();
        meshIds.insert(id);
        // A later mesh with the same id replaces the record.
        document.meshRecords[id] = std::move(record);
    }
}

// Answers string literals, so the caller has nothing to free. Centimetres have no case of their
// own and come out of the default.
const char* LengthUnitName(int unit) {
    switch (unit) {
    case kKilometer:
        return "kilometer";
    case kMeter:
        return "meter";
    case kMillimeter:
        return "millimeter";
    case kNanometer:
        return "nanometer";
    case kInch:
        return "inch";
    case kFoot:
        return "foot";
    case kYard:
        return "yard";
    case kMile:
        return "mile";
    default:
        return "centimeter";
    }
}

} // namespace QVX
