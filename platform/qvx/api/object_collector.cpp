/*
 * Keeps ownership in a vector and lookup in a map of raw pointers, so taking an id out of the map
 * frees nothing.
 */
#include "platform/qvx/api/object_collector.h"

namespace QVX {

ObjectCollector::ObjectCollector() = default;
ObjectCollector::~ObjectCollector() = default;

IObject* ObjectCollector::AddObject(std::unique_ptr<IObject> object) {
    if (!object)
        return nullptr;
    IObject* raw = object.get();
    // After Dispose the id is free again, and a new object can be registered under it.
    m_byId.try_emplace(raw->Id(), raw);
    m_owned.push_back(std::move(object));
    return raw;
}

IObject* ObjectCollector::QueryObject(const UTF8String& id) const {
    const auto it = m_byId.find(id);
    return it == m_byId.end() ? nullptr : it->second;
}

bool ObjectCollector::HasObject(const UTF8String& id) const {
    return m_byId.count(id) != 0;
}

void ObjectCollector::Dispose(const UTF8String& id) {
    m_byId.erase(id);
}

void ObjectCollector::Destroy() {
    // The map is cleared first, so no entry points at a freed object while the destructors run.
    m_byId.clear();
    m_owned.clear();
}

} // namespace QVX
