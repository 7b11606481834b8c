/*
 * Holds the parts of the in-memory model that manage polygons or throw on demand. A test fills the
 * producer and sets failAt, and the method that matches the switch then throws.
 */
#include "platform/qvx/testing/simple_model.h"

#include <stdexcept>

namespace QVX::Testing {

SimpleMesh::SimpleMesh(UTF8String id, UTF16String label, UnitTypeEnum unit)
    : SimpleObjectBase(std::move(id), std::move(label), unit) {}

// Polygons come from PolygonFactory and are given back with Release, not delete.
SimpleMesh::~SimpleMesh() {
    for (auto* polygon : m_polygons)
        polygon->Release();
}

// A bad index throws, whereas VertexAt and NormalAt answer a default value.
IsValueSpecifiedEnum SimpleMesh::PolygonAt(uint32_t index, const IPolygon*& polygon) const {
    if (index >= m_polygons.size())
        throw GeneralException("Invalid polygon index.");
    polygon = m_polygons[index];
    return kValueSpecified;
}

// The indices are not checked against `vertices`, so vertices may also be added afterwards.
void SimpleMesh::AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
    const uint32_t corners[] = {a, b, c};
    EditablePolygon* polygon = PolygonFactory::Create(3);
    polygon->SetVertexIndices(3, corners);
    m_polygons.push_back(polygon);
}

SimpleProducer::SimpleProducer() = default;
SimpleProducer::~SimpleProducer() = default;

const FileQueryResult* SimpleProducer::QueryFile() {
    if (failAt == FailAt::QueryFile)
        throw GeneralException("query failed");
    return &m_query;
}

RootId SimpleProducer::RootObjectId() {
    if (failAt == FailAt::RootObjectId)
        throw GeneralException("Could not find the root object id.");
    return RootId(m_rootId);
}

IObject* SimpleProducer::Load(const UTF8String& id) {
    if (failAt == FailAt::Load && id == failLoadId) {
        GeneralException error("load failed");
        error.SetReporter(kRoleProducer);
        throw error;
    }
    // A standard exception has no reporter role, unlike the framework error above.
    if (failAt == FailAt::StandardError && id == failLoadId)
        throw std::out_of_range("child index");
    // An unknown id gives null and is not listed in `loaded`.
    IObject* object = m_objects.QueryObject(id);
    if (object)
        loaded.push_back(id);
    return object;
}

void SimpleProducer::BeginProcess(const IdSet&, const FilterOptions*, const EventManager* eventManager,
                                  IParameterUtility*) {
    // The count and the event manager are stored before the throw, so a test can see that the
    // failing call took place.
    ++beginCalls;
    events = eventManager;
    if (failAt == FailAt::BeginProcess) {
        GeneralException error("model building failed");
        error.SetReporter(kRoleProducer);
        throw error;
    }
}

void SimpleProducer::EndProcess() {
    // Counted even when the call throws.
    ++endCalls;
    if (failAt == FailAt::EndProcess)
        throw GeneralException("end failed");
}

} // namespace QVX::Testing
