/*
 * Builds ids from objects and keeps ordered lists of ids and of id sets. Lookups are linear scans,
 * so insertion order is kept, but a checked add takes time in proportion to the list.
 */
#include "platform/qvx/api/ids.h"

#include "platform/qvx/api/object.h"

#include <algorithm>

namespace QVX {

TypesafeId::TypesafeId(const IObject& object) : m_id(object.Id()) {}

// A null pointer gives a default-constructed id, so callers may pass a failed lookup straight in.
#define QVX_DEFINE_CHILD_ID(Name)                                                                            \
    Name Name::Create(const IObject* object) {                                                               \
        return object ? Name(*object) : Name();                                                              \
    }
QVX_DEFINE_CHILD_ID(RootId)
QVX_DEFINE_CHILD_ID(FileChildId)
QVX_DEFINE_CHILD_ID(AssemblyChildId)
QVX_DEFINE_CHILD_ID(PartChildId)
QVX_DEFINE_CHILD_ID(GeometricSetChildId)
QVX_DEFINE_CHILD_ID(InstanceChildId)
#undef QVX_DEFINE_CHILD_ID

bool IdSet::AddWithUniquenessCheck(const UTF8String& id) {
    if (Contains(id))
        return false;
    m_ids.push_back(id);
    return true;
}

bool IdSet::Contains(const UTF8String& id) const {
    return std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end();
}

bool IdSetSet::AddWithUniquenessCheck(const IdSet& set) {
    std::size_t index;
    if (Query(set, index))
        return false;
    m_sets.push_back(set);
    return true;
}

bool IdSetSet::Query(const IdSet& set, std::size_t& index) const {
    // Sets match as sequences: {a, b} and {b, a} are different entries.
    const auto it = std::find(m_sets.begin(), m_sets.end(), set);
    if (it == m_sets.end())
        return false;
    // Written only on a match; after a miss the caller's index must not be read as a position.
    index = static_cast<std::size_t>(it - m_sets.begin());
    return true;
}

} // namespace QVX
