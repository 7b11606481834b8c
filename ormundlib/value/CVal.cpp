/*
 * Holds the value of a tree node in a variant whose alternative number equals the type code kept
 * beside it, and gives typed access to it. Parameterless reads mostly bring the node up to date
 * and then fetch through Stored, converting where a wider type is asked for; writes go through
 * Written, which demands the exact type and steps the version. The path forms find the node first
 * and then call the parameterless form on it. A table node may put off making its table, so code
 * that touches the stored table has to call MakeDeferredMembers beforehand. Copying and assigning
 * a node clone its table under the receiving node.
 */
#include "ormundlib/value/CVal.h"

#include "ormundlib/util/HeapBytes.h"

#include <utility>

namespace NOMD {

// Exceptions ----------------------------------------------------------------------------------------

CVal::CExBadType::CExBadType(std::string path_, VALTYPES expected_, VALTYPES present_)
    : CEx("Error: Bad type (or not convertible) for variable: '" + path_ + "' expected variable type is: " +
          TypeName(expected_) + ". But present type is: " + TypeName(present_)),
      path(std::move(path_)), expected(expected_), present(present_) {}

// The base class is built before the members, so the message still reads the full text; only then
// is the parameter moved into the field. The other exceptions that move their text rely on the
// same order.
CVal::CExNotATable::CExNotATable(std::string path_, VALTYPES type_)
    : CEx("Error: The variable: '" + path_ + "' is not a TABLE. The type is: " + TypeName(type_)),
      path(std::move(path_)), type(type_) {}

CVal::CExUnknownType::CExUnknownType(std::string name_)
    : CEx("Error: The type of that variable is unknown: '" + name_ + "'"), name(std::move(name_)) {}

CVal::CExNotFound::CExNotFound(std::string name_)
    : CEx("Error: The variable is not found: '" + name_ + "'"), name(std::move(name_)) {}

// For callers that word the message themselves; the name is still kept as data.
CVal::CExNotFound::CExNotFound(std::string name_, std::string message)
    : CEx(std::move(message)), name(std::move(name_)) {}

CVal::CExBadArrayIndex::CExBadArrayIndex(std::uint64_t index_, std::uint64_t largest_)
    : CEx("Error: Bad array index: " + std::to_string(index_) +
          ". Max ID allowed: " + std::to_string(largest_)),
      index(index_), largest(largest_) {}

CVal::CExMisformedPath::CExMisformedPath(std::string path_)
    : CEx("Error: The path cannot end with '.': '" + path_ + "'"), path(std::move(path_)) {}

// Construction and copies ---------------------------------------------------------------------------

CVal::CVal() = default;

// Starts with the zero or empty value of the type. VT_UNKNOWN is refused, while a code that
// Allocate has no case for gives a node that holds nothing.
CVal::CVal(VALTYPES t, VALPROPS p) : type(t), props(p) {
    if (t == VT_UNKNOWN)
        throw CExUnknownType("");
    Allocate();
}

// Building the alternative by its index ties it to the type code, so no implicit conversion, such
// as bool to int, can pick another one.
#define NOMD_VALUE_CTOR(Arg, Code)                                                                           \
    CVal::CVal(const Arg& v, VALPROPS p) : type(Code), data(std::in_place_index<Code>, v), props(p) {}
NOMD_VALUE_CTOR(int, VT_INT)
NOMD_VALUE_CTOR(float, VT_FLOAT)
NOMD_VALUE_CTOR(double, VT_DOUBLE)
NOMD_VALUE_CTOR(std::string, VT_STRING)
NOMD_VALUE_CTOR(bool, VT_BOOL)
NOMD_VALUE_CTOR(std::vector<int>, VT_INTS)
NOMD_VALUE_CTOR(std::vector<float>, VT_FLOATS)
NOMD_VALUE_CTOR(std::vector<double>, VT_DOUBLES)
NOMD_VALUE_CTOR(std::vector<std::string>, VT_STRINGS)
NOMD_VALUE_CTOR(std::vector<bool>, VT_BOOLS)
NOMD_VALUE_CTOR(CBox2D, VT_BOX2D)
NOMD_VALUE_CTOR(CBox3D, VT_BOX3D)
NOMD_VALUE_CTOR(CVector3, VT_VECTOR3D)
NOMD_VALUE_CTOR(CMatrix3, VT_MATRIX3D)
#undef NOMD_VALUE_CTOR

CVal::CVal(const char* v, VALPROPS p) : CVal(std::string(v), p) {}

// The new table gets this node as its owner but shares the entry nodes with v, unlike the copy of
// a whole CVal, which clones them.
CVal::CVal(const CTable& v, VALPROPS p)
    : type(VT_TABLE), data(std::in_place_index<VT_TABLE>, std::make_unique<CTable>(v, this)), props(p) {}

CVal::CVal(std::istream& is) {
    ReadRoot(is);
}

// The parent link is copied too, so the copy points at the owner of s without being an entry
// there. Unlike AssignDeferred, this does not bring s up to date first.
CVal::CVal(const CVal& s)
    : type(s.type), parent(s.parent), props(s.props),
      Deps(s.Deps ? std::make_unique<DepMap>(*s.Deps) : nullptr) {
    // A deferred source has type VT_TABLE but no stored table. Without this call the copy would
    // take the type with empty storage and with its own deferred flag unset, so nothing would ever
    // make its table.
    s.MakeDeferredMembers();
    CopyValueData(s);
    version = s.version; // after the table clone, which steps this node once per entry
}

CVal::~CVal() = default;

CVal& CVal::operator=(const CVal& s) {
    if (&s == this)
        return *this;
    // Makes the source's members now, so that the assigned node gets a real table and not the
    // deferred state.
    s.MakeDeferredMembers();
    return AssignDeferred(s);
}

// Replaces type, props, parent, recompute callback, dependencies and value with those of s. If s
// is still deferred, its empty storage and its flag are both carried over, and this node makes its
// own members on first use.
CVal& CVal::AssignDeferred(const CVal& s) {
    if (&s == this)
        return *this;
    // May recompute s, so it has to come before any of its fields is read.
    s.UpdateIfNeeded();
    // Everything is copied before the reset: s may live inside this node's own table.
    Storage copy = CopyStorage(s);
    std::unique_ptr<DepMap> deps = s.Deps ? std::make_unique<DepMap>(*s.Deps) : nullptr;
    const VALTYPES t = s.type;
    const VALPROPS p = s.props;
    CVal* const owner = s.parent;
    const UpdateFunction f = s.updateFunction;
    const bool deferred = s.membersDeferred;
    // From here on s may be destroyed, so only the local copies are used below.
    Reset();
    type = t;
    props = p;
    parent = owner;
    updateFunction = f;
    Deps = std::move(deps);
    data = std::move(copy);
    membersDeferred = deferred;
    // The version goes on from this node's own count and is not taken from s, so the assignment
    // shows as a change to whoever compares versions.
    version++;
    return *this;
}

// Leaves the type saying table while the storage is empty. A std::get for the table in this state
// would throw, hence the MakeDeferredMembers calls in the table accessors.
void CVal::DeferMembers() {
    DeAllocate();
    type = VT_TABLE;
    membersDeferred = true;
}

// The base class has no members to add, so a deferred plain node ends up with an empty table.
void CVal::MakeMembers() {}

// Const because plain reads trigger it; the node is changed through the const_cast. It does
// nothing once the members are made.
void CVal::MakeDeferredMembers() const {
    if (!membersDeferred)
        return;
    CVal& self = const_cast<CVal&>(*this);
    // Cleared before MakeMembers runs: members are added through table access such as SetTable,
    // which calls back here and would otherwise recurse without end.
    self.membersDeferred = false;
    // Filling the table may step the version. Putting the old one back keeps a mere read from
    // looking like a change.
    const CVersion kept = version;
    self.data.emplace<VT_TABLE>(std::make_unique<CTable>(&self));
    self.MakeMembers();
    self.version = kept;
}

// The copy constructor leaves the recompute callback out, so it is set here by hand. The
// unique_ptr guards the copy until release hands it to the caller, who then owns it.
CVal* CVal::Clone() const {
    auto c = std::make_unique<CVal>(*this);
    c->updateFunction = updateFunction;
    return c.release();
}

// Both nodes are brought up to date first, so stale values are not compared. Types must match
// without conversion: an int 1 differs from a double 1.0. Props, dependencies and versions play no
// part.
bool CVal::operator==(const CVal& o) const {
    o.UpdateIfNeeded();
    UpdateIfNeeded();
    if (type != o.type)
        return false;
    // Tables are compared by content; comparing the variants would only compare the two table
    // pointers.
    if (type == VT_TABLE)
        return *GetTableRaw() == *o.GetTableRaw();
    return data == o.data;
}

// Goes through the virtual operator==, so a class that overrides that one changes both.
bool CVal::operator!=(const CVal& o) const {
    return !(*this == o);
}

// Makes a separate copy of the stored value without touching this node's own storage. A table is
// cloned with this node as owner, so it must be called on the node that will hold the result.
CVal::Storage CVal::CopyStorage(const CVal& s) {
    return std::visit(
        [this](const auto& v) -> Storage {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::unique_ptr<CTable>>)
                return Storage(std::in_place_index<VT_TABLE>, v->Clone(this));
            else
                return Storage(std::in_place_type<T>, v);
        },
        s.data);
}

// Copies the value alone; the caller has to set a matching type itself.
void CVal::CopyValueData(const CVal& s) {
    data = CopyStorage(s);
}

// Replaces the storage with the default value for the current type, so type must be set before the
// call.
void CVal::Allocate() {
    switch (type) {
    case VT_TABLE:
        data.emplace<VT_TABLE>(std::make_unique<CTable>(this));
        break;
    case VT_INT:
        data.emplace<VT_INT>(0);
        break;
    case VT_FLOAT:
        data.emplace<VT_FLOAT>(0.0f);
        break;
    case VT_DOUBLE:
        data.emplace<VT_DOUBLE>(0.0);
        break;
    case VT_STRING:
        data.emplace<VT_STRING>();
        break;
    case VT_BOOL:
        data.emplace<VT_BOOL>(false);
        break;
    case VT_INTS:
        data.emplace<VT_INTS>();
        break;
    case VT_FLOATS:
        data.emplace<VT_FLOATS>();
        break;
    case VT_DOUBLES:
        data.emplace<VT_DOUBLES>();
        break;
    case VT_STRINGS:
        data.emplace<VT_STRINGS>();
        break;
    case VT_BOOLS:
        data.emplace<VT_BOOLS>();
        break;
    case VT_BOX3D:
        data.emplace<VT_BOX3D>();
        break;
    case VT_VECTOR3D:
        data.emplace<VT_VECTOR3D>();
        break;
    case VT_MATRIX3D:
        data.emplace<VT_MATRIX3D>();
        break;
    case VT_BOX2D:
        data.emplace<VT_BOX2D>();
        break;
    default:
        DeAllocate(); // none, unknown and out-of-range codes hold nothing
        break;
    }
}

// Drops the value, and with a table its handles to the entry nodes. The type is left as it was, so
// the caller has to set it.
void CVal::DeAllocate() {
    data.emplace<0>();
}

// Back to an empty node without dependencies. The version steps instead of starting over, and
// parent, props and the recompute callback stay.
void CVal::Reset() {
    DeAllocate();
    membersDeferred = false;
    type = VT_NONE;
    version++;
    Deps.reset();
}

// Walks the storage and, for a table, the entry nodes recursively. It neither recomputes nor makes
// deferred members, so a deferred node counts no table.
std::uint64_t CVal::GetOwnedBytes() const {
    std::uint64_t size = 0;
    if (Deps) {
        // A tree node per record: its links and colour, then the key and the record.
        size += HeapBlockBytes(sizeof(DepMap));
        for (const auto& [name, dep] : *Deps)
            size += HeapBlockBytes(32 + sizeof(DepMap::value_type)) + HeapBytesOf(name) + HeapBytesOf(dep.source) +
                    HeapBytesOf(dep.childPath);
    }
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::unique_ptr<CTable>>) {
                size += HeapBlockBytes(sizeof(CTable)) + HeapBytesOf(v->entries) + HeapBytesOf(v->slots);
                for (const CTable::SEntry& e : v->entries) {
                    size += HeapBytesOf(e.name);
                    // A node held by two entries is counted at each of them. Nodes held by
                    // dependency records are not followed.
                    if (e.ref.IsValid())
                        size += HeapBlockBytes(sizeof(int)) + HeapBlockBytes(sizeof(CVal)) + e.ref->GetOwnedBytes();
                }
            } else if constexpr (std::is_same_v<T, std::string>) {
                size += HeapBytesOf(v);
            } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
                size += HeapBytesOf(v);
                for (const std::string& s : v)
                    size += HeapBytesOf(s);
            } else if constexpr (std::is_same_v<T, std::vector<int>> || std::is_same_v<T, std::vector<float>> ||
                                 std::is_same_v<T, std::vector<double>> || std::is_same_v<T, std::vector<bool>>) {
                // The remaining alternatives, such as numbers and math types, add nothing here.
                size += HeapBytesOf(v);
            }
        },
        data);
    return size;
}

// The pointer allows changes even from a const node, and those made through it do not pass through
// Written. The node is not brought up to date, but deferred members are made.
CTable* CVal::GetTableRaw() const {
    MakeDeferredMembers();
    const auto* t = std::get_if<VT_TABLE>(&data);
    return t ? t->get() : nullptr;
}

// Conversions ---------------------------------------------------------------------------------------

bool CVal::IsConvertibleTo(VALTYPES from, VALTYPES to, bool allowTable) {
    // Scalars only widen: int to float or double, float to double. A number array converts to
    // doubles or to a math type, so VT_INTS to VT_FLOATS is refused although VT_INT to VT_FLOAT is
    // allowed. The element count is not looked at here.
    const auto numericArray = [](VALTYPES t) { return t == VT_INTS || t == VT_FLOATS || t == VT_DOUBLES; };
    if (from == to)
        return true;
    if (from == VT_INT || from == VT_FLOAT)
        return to == VT_FLOAT || to == VT_DOUBLE;
    // A table counts as convertible to a number array only when the caller asks for that with
    // allowTable.
    if (!numericArray(from))
        return from == VT_TABLE && allowTable && numericArray(to);
    return to == VT_DOUBLES || to == VT_BOX3D || to == VT_VECTOR3D || to == VT_MATRIX3D || to == VT_BOX2D;
}

// Keeps this node's type and converts the source to it, so an int 3 copied into a double node
// becomes 3.0. The check uses the same rule as the path getters, with tables to arrays refused.
void CVal::CopyValue(const CVal& s) {
    if (!IsConvertibleTo(s.type, type, false))
        throw CExBadType("?", type, s.type);
    switch (type) {
    case VT_TABLE:
        // Assigns the entry list only, so both tables then share the entry nodes.
        SetTable() = s.GetTable();
        break;
    case VT_INT:
        SetInt() = s.GetInt();
        break;
    case VT_FLOAT:
        SetFloat() = s.GetFloat();
        break;
    case VT_DOUBLE:
        SetDouble() = s.GetDouble();
        break;
    case VT_STRING:
        SetString() = std::string(s.GetString());
        break;
    case VT_BOOL:
        SetBool() = s.GetBool();
        break;
    case VT_INTS:
        SetInts() = std::vector<int>(s.GetInts());
        break;
    case VT_FLOATS:
        SetFloats() = s.GetFloats();
        break;
    case VT_DOUBLES:
        SetDoubles() = s.GetDoubles();
        break;
    case VT_STRINGS:
        SetStrings() = std::vector<std::string>(s.GetStrings());
        break;
    case VT_BOOLS:
        SetBools() = std::vector<bool>(s.GetBools());
        break;
    case VT_BOX3D:
        SetBox3D() = s.GetBox3D();
        break;
    case VT_VECTOR3D:
        SetVector3D() = s.GetVector3D();
        break;
    case VT_MATRIX3D:
        SetMatrix3D() = s.GetMatrix3D();
        break;
    case VT_BOX2D:
        SetBox2D() = s.GetBox2D();
        break;
    default:
        break;
    }
}

// Typed access ---------------------------------------------------------------------------------------

template <VALTYPES T>
const auto& CVal::Stored(const char* path) const {
    // Demands the exact type; path serves only as text for the exception. For VT_TABLE the result
    // is the owning pointer, which is null or absent work for no one: deferred members must be
    // made before this call.
    if (type != T)
        throw CExBadType(path, T, type);
    return std::get<T>(data);
}

// The version steps when the reference is handed out, not when it is written to. A caller that
// keeps the reference and writes again later has to step the version itself. A pending recompute
// is not run.
template <VALTYPES T>
auto& CVal::Written() {
    if (type != T)
        throw CExBadType("", T, type);
    version++;
    return std::get<T>(data);
}

// Tests the conversion before the typed getter runs, so that the exception names the path; the
// getter itself would only report "?".
const CVal& CVal::Convertible(const std::string& path, VALTYPES to) const {
    const CVal& n = Get(path);
    if (!IsConvertibleTo(n.type, to, false))
        throw CExBadType(path, to, n.type);
    return n;
}

// Checks the type before Written is reached, so a mismatch raises with the path and leaves the
// version alone.
CVal& CVal::Exactly(const std::string& path, VALTYPES to) {
    CVal& n = Set(path);
    if (n.type != to)
        throw CExBadType(path, to, n.type);
    return n;
}

int CVal::GetInt() const {
    UpdateIfNeeded();
    return Stored<VT_INT>("?");
}

float CVal::GetFloat() const {
    UpdateIfNeeded();
    // A float holds whole numbers exactly only up to 16777216, so an int of 16777217 reads back as
    // 16777216.
    if (type == VT_INT)
        return float(std::get<VT_INT>(data));
    return Stored<VT_FLOAT>("?");
}

double CVal::GetDouble() const {
    UpdateIfNeeded();
    if (type == VT_INT)
        return std::get<VT_INT>(data);
    if (type == VT_FLOAT)
        return std::get<VT_FLOAT>(data);
    return Stored<VT_DOUBLE>("?");
}

bool CVal::GetBool() const {
    UpdateIfNeeded();
    return Stored<VT_BOOL>("?");
}
const std::string& CVal::GetString() const {
    UpdateIfNeeded();
    return Stored<VT_STRING>("?");
}
const std::vector<int>& CVal::GetInts() const {
    UpdateIfNeeded();
    return Stored<VT_INTS>("?");
}
std::vector<float> CVal::GetFloats() const {
    UpdateIfNeeded();
    return Stored<VT_FLOATS>("?");
}
const std::vector<std::string>& CVal::GetStrings() const {
    UpdateIfNeeded();
    return Stored<VT_STRINGS>("?");
}
const std::vector<bool>& CVal::GetBools() const {
    UpdateIfNeeded();
    return Stored<VT_BOOLS>("?");
}
// Returns the stored table, not a copy. The update comes first, then the deferred members, since
// Stored would find no table in a deferred node.
const CTable& CVal::GetTable() const {
    UpdateIfNeeded();
    MakeDeferredMembers();
    return *Stored<VT_TABLE>("?");
}

// Ints and floats are widened element by element into a new vector; any type other than the three
// number arrays raises in Stored.
std::vector<double> CVal::GetDoubles() const {
    UpdateIfNeeded();
    switch (type) {
    case VT_INTS: {
        const auto& v = std::get<VT_INTS>(data);
        return std::vector<double>(v.begin(), v.end());
    }
    case VT_FLOATS: {
        const auto& v = std::get<VT_FLOATS>(data);
        return std::vector<double>(v.begin(), v.end());
    }
    default:
        return Stored<VT_DOUBLES>("?");
    }
}

// Arrays become the math type through its array constructor, which checks the element count.
#define NOMD_MATH_GETTER(Name, Type, Code)                                                                   \
    Type CVal::Name() const {                                                                                \
        UpdateIfNeeded();                                                                                    \
        switch (type) {                                                                                      \
        case VT_INTS:                                                                                        \
            return Type(std::get<VT_INTS>(data));                                                            \
        case VT_FLOATS:                                                                                      \
            return Type(std::get<VT_FLOATS>(data));                                                          \
        case VT_DOUBLES:                                                                                     \
            return Type(std::get<VT_DOUBLES>(data));                                                         \
        default:                                                                                             \
            return Stored<Code>("?");                                                                        \
        }                                                                                                    \
    }
// A node that already has the math type is returned by Stored; a type that is neither that nor a
// number array raises there.
NOMD_MATH_GETTER(GetBox3D, CBox3D, VT_BOX3D)
NOMD_MATH_GETTER(GetVector3D, CVector3, VT_VECTOR3D)
NOMD_MATH_GETTER(GetMatrix3D, CMatrix3, VT_MATRIX3D)
NOMD_MATH_GETTER(GetBox2D, CBox2D, VT_BOX2D)
#undef NOMD_MATH_GETTER

#define NOMD_PATH_GETTER(Name, Result, Code)                                                                 \
    Result CVal::Name(const std::string& path) const {                                                       \
        return Convertible(path, Code).Name();                                                               \
    }
NOMD_PATH_GETTER(GetInt, int, VT_INT)
NOMD_PATH_GETTER(GetFloat, float, VT_FLOAT)
NOMD_PATH_GETTER(GetDouble, double, VT_DOUBLE)
NOMD_PATH_GETTER(GetBool, bool, VT_BOOL)
NOMD_PATH_GETTER(GetString, std::string, VT_STRING)
NOMD_PATH_GETTER(GetInts, std::vector<int>, VT_INTS)
NOMD_PATH_GETTER(GetFloats, std::vector<float>, VT_FLOATS)
NOMD_PATH_GETTER(GetDoubles, std::vector<double>, VT_DOUBLES)
NOMD_PATH_GETTER(GetStrings, std::vector<std::string>, VT_STRINGS)
NOMD_PATH_GETTER(GetBools, std::vector<bool>, VT_BOOLS)
NOMD_PATH_GETTER(GetBox3D, CBox3D, VT_BOX3D)
NOMD_PATH_GETTER(GetVector3D, CVector3, VT_VECTOR3D)
NOMD_PATH_GETTER(GetMatrix3D, CMatrix3, VT_MATRIX3D)
NOMD_PATH_GETTER(GetBox2D, CBox2D, VT_BOX2D)
#undef NOMD_PATH_GETTER

const CTable& CVal::GetTable(const std::string& path) const {
    // Unlike the other path getters this returns a reference into the tree, and no conversion to a
    // table exists, so the type must match exactly.
    const CVal& n = Get(path);
    if (n.type != VT_TABLE)
        throw CExBadType(path, VT_TABLE, n.type);
    return n.GetTable();
}

// No update is run, so a computed node may show values from before its sources changed.
const std::vector<int>& CVal::GetIntsRaw() const {
    return Stored<VT_INTS>("?");
}

// Hands out the stored array for writing without stepping the version. After changing elements the
// caller has to call IncrementVersion, or dependants will not notice.
std::vector<double>& CVal::GetDoublesNoConv() {
    UpdateIfNeeded();
    if (type != VT_DOUBLES)
        throw CExBadType("?", VT_DOUBLES, type);
    return std::get<VT_DOUBLES>(data);
}

std::vector<float>& CVal::GetFloatsNoConv() {
    UpdateIfNeeded();
    if (type != VT_FLOATS)
        throw CExBadType("?", VT_FLOATS, type);
    return std::get<VT_FLOATS>(data);
}

// The parameterless setter steps the version of this node, the path form that of the node found,
// through the same Written call.
#define NOMD_SETTER(Name, Result, Code)                                                                      \
    Result& CVal::Name() {                                                                                   \
        return Written<Code>();                                                                              \
    }                                                                                                        \
    Result& CVal::Name(const std::string& path) {                                                            \
        return Exactly(path, Code).Name();                                                                   \
    }
NOMD_SETTER(SetInt, int, VT_INT)
NOMD_SETTER(SetFloat, float, VT_FLOAT)
NOMD_SETTER(SetDouble, double, VT_DOUBLE)
NOMD_SETTER(SetBool, bool, VT_BOOL)
NOMD_SETTER(SetString, std::string, VT_STRING)
NOMD_SETTER(SetInts, std::vector<int>, VT_INTS)
NOMD_SETTER(SetFloats, std::vector<float>, VT_FLOATS)
NOMD_SETTER(SetDoubles, std::vector<double>, VT_DOUBLES)
NOMD_SETTER(SetStrings, std::vector<std::string>, VT_STRINGS)
NOMD_SETTER(SetBools, std::vector<bool>, VT_BOOLS)
NOMD_SETTER(SetBox3D, CBox3D, VT_BOX3D)
NOMD_SETTER(SetVector3D, CVector3, VT_VECTOR3D)
NOMD_SETTER(SetMatrix3D, CMatrix3, VT_MATRIX3D)
NOMD_SETTER(SetBox2D, CBox2D, VT_BOX2D)
#undef NOMD_SETTER

CTable& CVal::SetTable() {
    // Must come first: Written returns the owning pointer, which is dereferenced at once. On a
    // node that is not a table this does nothing and Written raises.
    MakeDeferredMembers();
    return *Written<VT_TABLE>();
}
CTable& CVal::SetTable(const std::string& path) {
    return Exactly(path, VT_TABLE).SetTable();
}

// Owner link -----------------------------------------------------------------------------------------

const CVal& CVal::GetParent() const {
    // The link is a plain pointer that does not keep the owner alive.
    if (!parent)
        throw CEx("Trying to get Parent Owner of CVal but the pointer to that parent is not set.");
    return *parent;
}

CVal& CVal::SetParent() {
    if (!parent)
        throw CEx("Trying to set Parent Owner of CVal but the pointer to that parent is not set.");
    return *parent;
}

// Null is ignored, so this cannot detach a node. Only the link is set; the node is not added to
// the owner's table.
void CVal::SetParent(CVal* owner) {
    if (!owner)
        return;
    // A deferred owner passes, because its type is already VT_TABLE before its table is made.
    if (owner->type != VT_TABLE)
        throw CEx("Trying to add parent table which is not a TABLE");
    parent = owner;
}

} // namespace NOMD
