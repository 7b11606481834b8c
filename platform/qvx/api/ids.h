#pragma once
// Object ids: typed child ids, id sets and occurrence paths.

#include "platform/qvx/api/export.h"
#include "platform/qvx/api/utf_strings.h"

#include <cstddef>
#include <vector>

namespace QVX {

class IObject;

// An object id that also says which relation it came from.
class QVX_API TypesafeId {
public:
    TypesafeId() = default;
    explicit TypesafeId(UTF8String id) : m_id(std::move(id)) {}
    // The id of the object, read from IObject::Id.
    explicit TypesafeId(const IObject& object);
    const UTF8String& Id() const { return m_id; }
    friend bool operator==(const TypesafeId&, const TypesafeId&) = default;

private:
    UTF8String m_id;
};

// One kind of id per relation; each is made from the object it names.
#define QVX_DECLARE_CHILD_ID(Name)                                                                           \
    class QVX_API Name : public TypesafeId {                                                                 \
    public:                                                                                                  \
        using TypesafeId::TypesafeId;                                                                        \
        static Name Create(const IObject& object) { return Name(object); }                                   \
        static Name Create(const IObject* object);                                                           \
    };

QVX_DECLARE_CHILD_ID(RootId)
QVX_DECLARE_CHILD_ID(FileChildId)
QVX_DECLARE_CHILD_ID(AssemblyChildId)
QVX_DECLARE_CHILD_ID(PartChildId)
QVX_DECLARE_CHILD_ID(GeometricSetChildId)
QVX_DECLARE_CHILD_ID(InstanceChildId)
#undef QVX_DECLARE_CHILD_ID

// An ordered list of ids, compared as a sequence; also the occurrence path of an object.
class QVX_API IdSet {
public:
    IdSet() = default;
    IdSet(std::initializer_list<UTF8String> ids) : m_ids(ids) {}

    // Appends the id unless it is present; answers whether it was added.
    bool AddWithUniquenessCheck(const UTF8String& id);
    void AddWithoutUniquenessCheck(const UTF8String& id) { m_ids.push_back(id); }
    bool Contains(const UTF8String& id) const;
    void RemoveLast() {
        if (!m_ids.empty())
            m_ids.pop_back();
    }
    void Clear() { m_ids.clear(); }

    std::size_t Size() const { return m_ids.size(); }
    bool IsEmpty() const { return m_ids.empty(); }
    const UTF8String& At(std::size_t index) const { return m_ids.at(index); }
    const UTF8String& operator[](std::size_t index) const { return m_ids.at(index); }
    auto begin() const { return m_ids.begin(); }
    auto end() const { return m_ids.end(); }

    friend bool operator==(const IdSet&, const IdSet&) = default;
    friend auto operator<=>(const IdSet&, const IdSet&) = default;

private:
    std::vector<UTF8String> m_ids;
};

// An ordered list of id sets.
class QVX_API IdSetSet {
public:
    bool AddWithUniquenessCheck(const IdSet& set);
    // True with the set's position when an equal set is present.
    bool Query(const IdSet& set, std::size_t& index) const;
    std::size_t Size() const { return m_sets.size(); }
    bool IsEmpty() const { return m_sets.empty(); }
    const IdSet& At(std::size_t index) const { return m_sets.at(index); }
    const IdSet& operator[](std::size_t index) const { return m_sets.at(index); }
    void Clear() { m_sets.clear(); }
    auto begin() const { return m_sets.begin(); }
    auto end() const { return m_sets.end(); }
    friend bool operator==(const IdSetSet&, const IdSetSet&) = default;

private:
    std::vector<IdSet> m_sets;
};

// Pushes an id on an occurrence path for the lifetime of the object.
class QVX_API DynamicPath {
public:
    DynamicPath(IdSet& path, const UTF8String& id) : m_path(path) { m_path.AddWithoutUniquenessCheck(id); }
    ~DynamicPath() { m_path.RemoveLast(); }
    DynamicPath(const DynamicPath&) = delete;
    DynamicPath& operator=(const DynamicPath&) = delete;

private:
    IdSet& m_path;
};

} // namespace QVX
