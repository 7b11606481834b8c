#pragma once
// Body of a table node: the ordered list of named entries, each a shared handle to a node.

#include "ormundlib/uvsolve_export.h"
#include "ormundlib/value/CRef.h"
#include "ormundlib/value/CVersion.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace NOMD {

class UVSOLVE_EXPORT CTable {
public:
    struct SEntry {
        std::string name;
        mutable std::uint8_t checksum = 255; // 255: not computed yet; lookups fill it in
        CRef ref;
    };

    template <class It, class Ref>
    class Iter {
    public:
        Iter() = default;
        explicit Iter(It i) : it(i) {}
        Ref& operator*() const { return it->ref; }
        Ref* operator->() const { return &it->ref; }
        Iter& operator++() {
            ++it;
            return *this;
        }
        Iter operator++(int) {
            Iter old = *this;
            ++it;
            return old;
        }
        bool operator==(const Iter& o) const { return it == o.it; }
        bool operator!=(const Iter& o) const { return it != o.it; }

    private:
        It it{};
    };
    using iterator = Iter<std::vector<SEntry>::iterator, CRef>;
    using const_iterator = Iter<std::vector<SEntry>::const_iterator, const CRef>;

    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    explicit CTable(CVal* owner);
    // A copy of the other table's entry list (nodes shared) held by a new owner.
    CTable(const CTable& other, CVal* owner);
    CTable(const CTable&) = delete;
    virtual ~CTable();
    // Copies the entry list; the table keeps its owner.
    CTable& operator=(const CTable& other);

    virtual void WriteTo(std::ostream& os) const;
    virtual void ReadFrom(std::istream& is);

    std::size_t Size() const { return entries.size(); }
    bool IsEmpty() const { return entries.empty(); }
    // Index of the entry with exactly this name ('.' is an ordinary character here), or npos.
    std::size_t Find(std::string_view name) const;

    bool Exists(std::string_view path) const;
    const CRef& Get(std::string_view path) const;
    CRef& Set(std::string_view path);
    // Dotted names create the missing intermediate tables.
    bool Add(std::string_view name, const CRef& ref);
    // Appends an entry under a plain name that the caller knows the table does not hold, without
    // looking it up: for large tables filled in one go (the name index is made again when needed).
    void AddNew(std::string name, const CRef& ref);
    bool Remove(std::string_view path, bool throwIfMissing);

    const CRef& GetAt(std::size_t i) const;
    CRef& SetAt(std::size_t i);
    const std::string& GetNameAt(std::size_t i) const { return entries[i].name; }
    void SetNameAt(std::size_t i, std::string name);
    void RemoveAt(std::size_t i);
    void Resize(std::size_t n);
    void Clear();

    // A new table held by newOwner with a clone of every entry node; the caller owns it.
    std::unique_ptr<CTable> Clone(CVal* newOwner) const;
    CVersion GetVersion() const;
    bool operator==(const CTable& o) const;
    bool operator!=(const CTable& o) const { return !(*this == o); }

    iterator begin() { return iterator(entries.begin()); }
    iterator end() { return iterator(entries.end()); }
    const_iterator begin() const { return const_iterator(entries.begin()); }
    const_iterator end() const { return const_iterator(entries.end()); }

    // {name=value, ...}: a Lua table constructor.
    void FormatLUA(std::ostream& os) const;

    CVal* GetOwner() const { return owner; }

private:
    friend class CVal;

    std::size_t Append(std::string name, const CRef& ref);
    void DropIndex() const;
    // Follows every step of a dotted path but the last, taking each step's table with next; returns
    // the table that holds the last name, or null for a missing step when raiseMissing is false.
    template <class Table, class Next>
    static Table* Walk(Table* t, std::string_view& path, bool raiseMissing, Next next);

    std::vector<SEntry> entries;
    CVal* owner;

    // Name index of large tables, built on demand: open addressing over entry positions. A slot holds
    // position + 1 (0: free) in its low half and the name's hash tag in its high half, so that most
    // probes never touch the entries. The first entry of a repeated name wins.
    std::size_t IndexFind(std::string_view name) const;
    void IndexInsert(std::size_t position, bool mayRepeat) const;
    void IndexBuild(std::size_t capacity) const;
    mutable std::vector<std::uint64_t> slots;
};

UVSOLVE_EXPORT std::ostream& operator<<(std::ostream& os, const CTable& table);

} // namespace NOMD
