#pragma once
// Loads a producer's model from its root and lists the objects in the order they are dispatched.

#include "platform/qvx/api/events.h"
#include "platform/qvx/api/producer.h"

#include <set>
#include <vector>

namespace QVX::Processing {

struct Links;

struct DispatchItem {
    IObject* object = nullptr;
    // The length unit the object's lengths are in: its own, else the nearest container's; unknown when
    // neither says.
    UnitTypeEnum unit = kUnitUnknown;
    // Files, assemblies, parts, instances and geometric sets.
    bool isContainer = false;
    // Meshes, geometric sets and instances: objects whose positions or placements carry lengths.
    bool carriesLengths = false;
};

class ModelWalk {
public:
    ModelWalk(IProducer& producer, const FilterOptions& filter, ObjectDispatchOrderTypeEnum order,
              const EventManager& events);

    // Every render style and texture first (a texture before the styles that use it), then the
    // structure: containers after their children for kDispatchChildFirst, before them otherwise.
    // Each id is dispatched once; objects the filter refuses are loaded but not listed.
    // Throws GeneralException when the root is missing or not a file.
    std::vector<DispatchItem> Collect(const UTF8String& rootId);

    // Ids that Load answered, in loading order.
    const std::vector<UTF8String>& LoadedIds() const { return m_loadedIds; }

private:
    IObject* LoadOnce(const UTF8String& id);
    void VisitStructure(const UTF8String& id, UnitTypeEnum inherited);
    void VisitAttribute(const UTF8String& id);
    void AddStructure(IObject& object, const Links& links, UnitTypeEnum inherited);
    void AddAttribute(IObject& object, const std::vector<UTF8String>& textures);

    IProducer& m_producer;
    const FilterOptions& m_filter;
    ObjectDispatchOrderTypeEnum m_order;
    const EventManager& m_events;
    std::set<UTF8String> m_seen;
    std::vector<UTF8String> m_loadedIds;
    std::vector<DispatchItem> m_attributes, m_structure;
};

} // namespace QVX::Processing
