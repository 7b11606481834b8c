/*
 * Plays a writer in tests and keeps a log of the objects handed to it. The constructor fixes the
 * services it asks for, BeginProcess stores the event manager and universe, the Consume overloads
 * log objects through Record, and EndProcess may write a small file. Record appends the common
 * fields and returns the new entry, to which the overloads for containers, instances and meshes
 * add their own data. `consumed` and `handedOver` grow together, so the same index means the same
 * object in both.
 */
#include "platform/qvx/testing/recording_consumer.h"

#include "platform/qvx/api/brep_data.h"

#include <fstream>

namespace QVX::Testing {

// The mesh flag is passed on either way, while the other two leave their settings at the defaults
// when false.
RecordingConsumer::RecordingConsumer(bool wantMetres, bool childFirst, bool wantMeshes) {
    m_services.SetWantSolidTessellation(wantMeshes);
    if (childFirst) {
        m_services.SetWantMixedObjectDispatchOrder(true);
        m_services.MixedObjectDispatchOrderSettings().SetAllLevelDispatchOrderType(kDispatchChildFirst);
    }
    if (wantMetres) {
        EditableUnitScaleSettings scale;
        scale.SetWantUnitScale(true);
        scale.SetUnitScaleType(kUnitScaleToConstantUnit);
        scale.SetConstantTargetUnit(kMeter);
        m_services.CreateUnitScaleSettingsForOneUnitFormat(scale);
    }
}

RecordingConsumer::~RecordingConsumer() = default;

void RecordingConsumer::BeginProcess(const EventManager* eventManager, const IUniverse* u,
                                     IParameterUtility*) {
    ++beginCalls;
    events = eventManager;
    universe = u;
}

void RecordingConsumer::EndProcess() {
    ++endCalls;
    // Without a file name only the call is counted.
    if (!fileToWrite.IsEmpty())
        std::ofstream(fileToWrite.ToUTF8Std()) << "written by the recording consumer\n";
}

ConsumedObject& RecordingConsumer::Record(const char* kind, IObject* object) {
    // The check comes before anything is stored, so the refused object appears in neither
    // `consumed` nor `handedOver`. The exception carries the consumer role and code 9, by which a
    // test can recognise it.
    if (!throwAtId.IsEmpty() && object->Id() == throwAtId) {
        FileException error("cannot write");
        error.SetReporter(kRoleConsumer);
        error.SetErrorCode(9);
        throw error;
    }
    // The reference holds only until the next emplace_back, which may move the vector's elements,
    // so each overload finishes with it before returning.
    ConsumedObject& record = consumed.emplace_back();
    record.kind = kind;
    record.id = object->Id();
    record.label = object->Label();
    // The cast finds out whether this object carries a unit at all. lengthUnit stays empty when it
    // does not or when the unit is not specified, and `value` is read only after it was set.
    if (const auto* unit = dynamic_cast<const IUnit*>(object)) {
        UnitTypeEnum value;
        if (unit->LengthUnit(value) == kValueSpecified)
            record.lengthUnit = value;
    }
    handedOver.push_back(object);
    return record;
}

// For kinds of which only the common fields are kept. #Kind turns the type name into the recorded
// text, so an ILight is logged as "ILight".
#define QVX_RECORD_PLAIN(Kind)                                                                               \
    ConsumptionReturnTypeEnum RecordingConsumer::Consume(Kind* object) {                                     \
        Record(#Kind, object);                                                                               \
        return kConsumptionRecorded;                                                                         \
    }
QVX_RECORD_PLAIN(ILight)
QVX_RECORD_PLAIN(IMaterial)
QVX_RECORD_PLAIN(IConfig)
QVX_RECORD_PLAIN(IGenericObject)
QVX_RECORD_PLAIN(ICoordSys)
QVX_RECORD_PLAIN(IView)
QVX_RECORD_PLAIN(ICamera)
QVX_RECORD_PLAIN(IAnimation)
QVX_RECORD_PLAIN(IAssemblyFeatureOverride)
QVX_RECORD_PLAIN(IAnnotationCalloutElement)
QVX_RECORD_PLAIN(IAnnotationCallout)
QVX_RECORD_PLAIN(IExtensionGeometry)
QVX_RECORD_PLAIN(IPointCloud)
QVX_RECORD_PLAIN(ILod)
QVX_RECORD_PLAIN(IWorkPlane)
QVX_RECORD_PLAIN(IWorkAxis)
QVX_RECORD_PLAIN(IWorkPoint)
QVX_RECORD_PLAIN(ISketch)
QVX_RECORD_PLAIN(ICurve)
QVX_RECORD_PLAIN(IPoint)
QVX_RECORD_PLAIN(IGroup)
QVX_RECORD_PLAIN(ILayer)
QVX_RECORD_PLAIN(IMaterialTexture)
QVX_RECORD_PLAIN(IRenderStyle)
QVX_RECORD_PLAIN(IBrep)
#undef QVX_RECORD_PLAIN

ConsumptionReturnTypeEnum RecordingConsumer::Consume(IFile* file) {
    auto& record = Record("IFile", file);
    record.isRoot = file->IsRoot();
    for (unsigned int i = 0; i < file->ChildCount(); ++i)
        record.children.push_back(file->ChildId(i).Id());
    // Only a root file is reported as done; a file below it counts as recorded.
    return record.isRoot ? kConsumptionDone : kConsumptionRecorded;
}

ConsumptionReturnTypeEnum RecordingConsumer::Consume(IAssembly* assembly) {
    auto& record = Record("IAssembly", assembly);
    for (unsigned int i = 0; i < assembly->ChildCount(); ++i)
        record.children.push_back(assembly->ChildId(i).Id());
    return kConsumptionRecorded;
}

ConsumptionReturnTypeEnum RecordingConsumer::Consume(IPart* part) {
    auto& record = Record("IPart", part);
    for (unsigned int i = 0; i < part->ChildCount(); ++i)
        record.children.push_back(part->ChildId(i).Id());
    return kConsumptionRecorded;
}

ConsumptionReturnTypeEnum RecordingConsumer::Consume(IInstance* instance) {
    auto& record = Record("IInstance", instance);
    record.children.push_back(instance->ChildId().Id());
    // A null transform leaves the record's optional empty, which a test can tell from an identity
    // matrix.
    if (const Matrix3d* m = instance->Transform())
        record.transform = *m;
    return kConsumptionRecorded;
}

ConsumptionReturnTypeEnum RecordingConsumer::Consume(IGeometricSet* set) {
    auto& record = Record("IGeometricSet", set);
    for (unsigned int i = 0; i < set->ChildCount(); ++i)
        record.children.push_back(set->ChildId(i).Id());
    if (const Matrix3d* m = set->Transform())
        record.transform = *m;
    return kConsumptionRecorded;
}

// Copies vertices and normals into the record, so tests can check them without going back to the
// mesh. Polygons are not recorded.
ConsumptionReturnTypeEnum RecordingConsumer::Consume(IPolygonMesh* mesh) {
    auto& record = Record("IPolygonMesh", mesh);
    for (uint32_t i = 0; i < mesh->VertexCount(); ++i)
        record.vertices.push_back(mesh->VertexAt(i));
    for (uint32_t i = 0; i < mesh->NormalCount(); ++i)
        record.normals.push_back(mesh->NormalAt(i));
    return kConsumptionDone;
}

// Keeps arrival order and repeats, so a test can compare the whole dispatch sequence.
std::vector<std::string> RecordingConsumer::Kinds() const {
    std::vector<std::string> kinds;
    for (const auto& c : consumed)
        kinds.push_back(c.kind);
    return kinds;
}

std::vector<UTF8String> RecordingConsumer::Ids() const {
    std::vector<UTF8String> ids;
    for (const auto& c : consumed)
        ids.push_back(c.id);
    return ids;
}

// Returns the first record with that id, or null. The pointer goes into `consumed` and must not be
// kept across further Consume calls.
const ConsumedObject* RecordingConsumer::Find(const UTF8String& id) const {
    for (const auto& c : consumed)
        if (c.id == id)
            return &c;
    return nullptr;
}

} // namespace QVX::Testing
