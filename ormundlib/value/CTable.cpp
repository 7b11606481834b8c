/*
 * Stores named handles in order and finds them by name or dotted path. Small tables are scanned
 * with a one-byte checksum as a quick filter; larger ones use an open-addressing index that Find
 * builds on demand. Both caches are filled even by const lookups, so threads sharing a table need
 * outside locking. Append extends an existing index, while other changes to names or positions
 * must drop it. Exists, Get, Set and Remove reach the last table through Walk; Add walks by itself
 * because it creates missing tables.
 */
#include "ormundlib/value/CTable.h"

#include "ormundlib/value/CVal.h"

#include <limits>

namespace NOMD {

namespace {

// From this size on, lookups go through a name index instead of the checksum scan.
constexpr std::size_t kIndexFrom = 32;

// Starts at 255 and wraps modulo 256: for "ab" it is 255 + 97 + 98 = 450, stored as 194. A stored
// 255 also means not yet computed, so a name that truly sums to 255 is just computed again at each
// scan.
std::uint8_t Checksum(std::string_view name) {
    unsigned sum = 255;
    for (const char c : name)
        sum += static_cast<unsigned char>(c);
    return static_cast<std::uint8_t>(sum);
}

CVal& NodeOf(const CRef& ref) {
    if (!ref.IsValid())
        NOMD_THROW_CODE("a table entry holds no node");
    return *ref;
}

void StepOwner(CVal* owner) {
    if (owner)
        owner->IncrementVersion();
}

std::size_t Hash(std::string_view name) {
    return std::hash<std::string_view>()(name);
}
// Index slots: the position + 1 in the low half, the top of the name's hash in the high half.
std::uint64_t Tag(std::size_t hash) {
    return std::uint64_t(hash >> 32) << 32;
}
constexpr std::uint64_t kPositionMask = 0xFFFFFFFFu;

} // namespace

CTable::CTable(CVal* owner_) : owner(owner_) {}

CTable::CTable(const CTable& other, CVal* owner_) : entries(other.entries), owner(owner_) {}

CTable::~CTable() = default;

CTable& CTable::operator=(const CTable& other) {
    if (&other != this) {
        entries = other.entries;
        DropIndex();
    }
    return *this;
}

void CTable::DropIndex() const {
    slots.clear();
}

std::size_t CTable::IndexFind(std::string_view name) const {
    const std::size_t mask = slots.size() - 1;
    const std::size_t hash = Hash(name);
    const std::uint64_t tag = Tag(hash);
    // Needs a built index. The slot count is a power of two, which lets the mask do the wrapping,
    // and at least half the slots are free, so the probe meets a zero slot and ends.
    for (std::size_t i = hash & mask; slots[i] != 0; i = (i + 1) & mask) {
        const std::size_t position = (slots[i] & kPositionMask) - 1;
        if ((slots[i] & ~kPositionMask) == tag && entries[position].name == name)
            return position;
    }
    return npos;
}

void CTable::IndexInsert(std::size_t position, bool mayRepeat) const {
    const std::string& name = entries[position].name;
    if (mayRepeat && IndexFind(name) != npos)
        return; // an earlier entry of the same name keeps the slot
    const std::size_t mask = slots.size() - 1;
    const std::size_t hash = Hash(name);
    std::size_t i = hash & mask;
    while (slots[i] != 0)
        i = (i + 1) & mask;
    // Position 0 is stored as 1, so that a zero slot can stand for free.
    slots[i] = Tag(hash) | std::uint64_t(position + 1);
}

// Doubles from 64 until half the slots can stay free: capacity 100 gives 256. Entries go in by
// rising position, so the first of a repeated name wins, as in the scan.
void CTable::IndexBuild(std::size_t capacity) const {
    std::size_t size = 64;
    while (size < 2 * capacity)
        size *= 2;
    slots.assign(size, 0);
    for (std::size_t i = 0; i < entries.size(); ++i)
        IndexInsert(i, true);
}

std::size_t CTable::Find(std::string_view name) const {
    if (entries.size() >= kIndexFrom && entries.size() < std::numeric_limits<std::uint32_t>::max()) {
        if (slots.empty())
            IndexBuild(entries.size());
        return IndexFind(name);
    }
    const std::uint8_t sum = Checksum(name);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const SEntry& e = entries[i];
        if (e.checksum == 255)
            e.checksum = Checksum(e.name);
        if (e.checksum == sum && e.name == name)
            return i;
    }
    return npos;
}

// Callers append only names that the table lacks.
std::size_t CTable::Append(std::string name, const CRef& ref) {
    const std::size_t i = entries.size();
    entries.push_back(SEntry{std::move(name), 255, ref});
    if (!slots.empty()) {
        // The 33rd entry outgrows 64 slots, since 2 * 33 is 66, and the rebuild for capacity 66
        // takes 256, leaving room for further appends.
        if (2 * entries.size() > slots.size())
            IndexBuild(2 * entries.size());
        else
            IndexInsert(i, false);
    }
    return i;
}

// Follows each step but the last and leaves that last step in path: "a.b.c" returns the table of
// a.b with path "c". raiseMissing turns a missing step from a null result into an error; a step
// followed by a trailing dot raises either way.
template <class Table, class Next>
Table* CTable::Walk(Table* t, std::string_view& path, bool raiseMissing, Next next) {
    for (std::size_t dot = path.find('.'); dot != std::string_view::npos; dot = path.find('.')) {
        if (dot + 1 == path.size())
            throw CVal::CExMisformedPath(std::string(path));
        const std::string_view head = path.substr(0, dot);
        const std::size_t i = t->Find(head);
        if (i == npos) {
            if (!raiseMissing)
                return nullptr;
            throw CVal::CExNotFound(std::string(head));
        }
        t = &next(NodeOf(t->entries[i].ref));
        path.remove_prefix(dot + 1);
    }
    return t;
}

namespace {
const CTable& ReadStep(const CVal& node) {
    return node.GetTable();
}
CTable& WriteStep(CVal& node) {
    return node.SetTable();
}
} // namespace

bool CTable::Exists(std::string_view path) const {
    const CTable* t = Walk(this, path, false, ReadStep);
    return t && t->Find(path) != npos;
}

const CRef& CTable::Get(std::string_view path) const {
    const CTable& t = *Walk(this, path, true, ReadStep);
    const std::size_t i = t.Find(path);
    if (i == npos)
        throw CVal::CExNotFound(std::string(path));
    return t.entries[i].ref;
}

// The reference points into the entry vector, so it holds only until entries are added or removed.
CRef& CTable::Set(std::string_view path) {
    CTable& t = *Walk(this, path, true, WriteStep);
    const std::size_t i = t.Find(path);
    if (i == npos)
        throw CVal::CExNotFound(std::string(path));
    return t.entries[i].ref;
}

// Creates missing tables on the way: Add("a.b", ref) on an empty table makes a table a and puts b
// in it. Returns true for a new name, and false when it replaced the handle of an existing one.
bool CTable::Add(std::string_view name, const CRef& ref) {
    CTable* t = this;
    std::string_view rest = name;
    for (std::size_t dot = rest.find('.'); dot != std::string_view::npos; dot = rest.find('.')) {
        const std::string_view head = rest.substr(0, dot);
        std::size_t i = t->Find(head);
        if (i == npos)
            i = t->Append(std::string(head), CRef(VT_TABLE, none));
        t = &NodeOf(t->entries[i].ref).SetTable();
        rest.remove_prefix(dot + 1);
    }
    const std::size_t i = t->Find(rest);
    if (i != npos) {
        t->entries[i].ref = ref;
        return false;
    }
    t->Append(std::string(rest), ref);
    StepOwner(t->owner);
    return true;
}

// Does no lookup and splits no dots. The caller answers for the name being new; with a repeated
// name Find keeps returning the earlier entry.
void CTable::AddNew(std::string name, const CRef& ref) {
    entries.push_back(SEntry{std::move(name), 255, ref});
    DropIndex();
    StepOwner(owner);
}

bool CTable::Remove(std::string_view path, bool throwIfMissing) {
    if (path.find('.') != std::string_view::npos)
        throwIfMissing = true; // below the first step a missing name always raises
    CTable* t = Walk(this, path, true, WriteStep);
    const std::size_t i = t->Find(path);
    if (i == npos) {
        if (throwIfMissing)
            throw CVal::CExNotFound(std::string(path));
        return false;
    }
    t->entries.erase(t->entries.begin() + std::ptrdiff_t(i));
    t->DropIndex();
    StepOwner(t->owner);
    return true;
}

const CRef& CTable::GetAt(std::size_t i) const {
    if (i >= entries.size())
        throw CVal::CExBadArrayIndex(i, std::uint64_t(entries.size()) - 1);
    return entries[i].ref;
}

CRef& CTable::SetAt(std::size_t i) {
    if (i >= entries.size())
        throw CVal::CExBadArrayIndex(i, std::uint64_t(entries.size()) - 1);
    return entries[i].ref;
}

void CTable::SetNameAt(std::size_t i, std::string name) {
    entries[i].name = std::move(name);
    // Without the reset a scan would compare the old name's checksum and miss the entry.
    entries[i].checksum = 255;
    DropIndex();
}

void CTable::RemoveAt(std::size_t i) {
    if (i >= entries.size())
        throw CVal::CExBadArrayIndex(i, std::uint64_t(entries.size()) - 1);
    entries.erase(entries.begin() + std::ptrdiff_t(i));
    DropIndex();
}

void CTable::Resize(std::size_t n) {
    entries.resize(n);
    DropIndex();
}

void CTable::Clear() {
    entries.clear();
    DropIndex();
}

// Copies deeply: each node is cloned, and an entry without a node stays empty.
std::unique_ptr<CTable> CTable::Clone(CVal* newOwner) const {
    auto copy = std::make_unique<CTable>(newOwner);
    copy->entries.reserve(entries.size());
    for (const SEntry& e : entries) {
        CRef clone;
        if (e.ref.IsValid()) {
            clone = CRef(e.ref->Clone());
            // Members that this table's node owned are owned by the new node.
            if (e.ref->parent && e.ref->parent->GetTableRaw() == this)
                clone->parent = newOwner;
        }
        copy->entries.push_back(SEntry{e.name, e.checksum, clone});
        StepOwner(newOwner);
    }
    return copy;
}

CVersion CTable::GetVersion() const {
    CVersion v(0);
    for (const SEntry& e : entries)
        v += NodeOf(e.ref).GetVersion();
    return v;
}

// Order counts: the same entries in a different order compare unequal. Two entries without nodes
// match if their names do.
bool CTable::operator==(const CTable& o) const {
    if (entries.size() != o.entries.size())
        return false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const SEntry& a = entries[i];
        const SEntry& b = o.entries[i];
        if (a.name != b.name || a.ref.IsValid() != b.ref.IsValid())
            return false;
        if (a.ref.IsValid() && *a.ref != *b.ref)
            return false;
    }
    return true;
}

} // namespace NOMD
