/*
 * Combines and filters whole value trees, and checks parameters against a schema tree. Filter,
 * Merge and TranferProperties walk tables recursively and match entries by name; ValidateParams
 * chains the three. Results often share nodes with the inputs, and some merge rules write into an
 * input, so a caller that needs an input unchanged must clone it first. An entry without a node
 * raises an error where its node is needed.
 */
#include "ormundlib/value/CRef.h"
#include "ormundlib/value/CVal.h"

namespace NOMD {

namespace {

constexpr int kBothRules = 0xF7E00; // 0x200..0x80000 without sameTypeOnly

CVal& NodeOf(const CRef& ref) {
    if (!ref.IsValid())
        NOMD_THROW_CODE("a value tree entry holds no node");
    return *ref;
}

bool IsTable(const CRef& ref) {
    return ref.IsValid() && ref->GetType() == VT_TABLE;
}

bool Convertible(VALTYPES from, VALTYPES to) {
    return CVal::IsConvertibleTo(from, to, false);
}

// Rules for a name in both tables, where at least one of the two nodes is not a table.
CRef MergeValues(const CRef& first, const CRef& second, int flags, const std::string& firstName,
                 const std::string& secondName) {
    const VALTYPES f = NodeOf(first).GetType();
    const VALTYPES s = NodeOf(second).GetType();
    const bool sameType = !(flags & CRef::sameTypeOnly) || f == s;
    const auto keepFirstTests = [&] {
        if (!sameType)
            throw CVal::CExBadType(firstName, s, f);
        if (!Convertible(f, s))
            throw CVal::CExBadType(secondName, s, f);
    };
    const auto keepSecondTests = [&] {
        if (!sameType)
            throw CVal::CExBadType(firstName, s, f);
        if (!Convertible(s, f))
            throw CVal::CExBadType(secondName, f, s);
    };
    // The rules are tried in this order, so when several are set the first one tested decides;
    // with none set the result is an empty handle.
    if (flags & CRef::bothKeepFirst) {
        keepFirstTests();
        return first;
    }
    if (flags & CRef::bothKeepSecond) {
        keepSecondTests();
        return second;
    }
    if (flags & CRef::bothCopyFirst) {
        // An empty table on the first side gives way to a fresh node of the second's type, before
        // a type test can raise.
        if (f == VT_TABLE && first->GetTable().IsEmpty())
            return CRef(s, none);
        keepFirstTests();
        return CRef(first->Clone());
    }
    if (flags & CRef::bothCopySecond) {
        if (s == VT_TABLE && second->GetTable().IsEmpty())
            return CRef(f, none);
        keepSecondTests();
        return CRef(second->Clone());
    }
    if (flags & CRef::bothFirstTakesSecond) {
        if (!Convertible(s, f))
            throw CVal::CExBadType(secondName, f, s);
        first->CopyValue(*second);
        return first;
    }
    if (flags & CRef::bothSecondTakesFirst) {
        if (!Convertible(f, s))
            throw CVal::CExBadType(secondName, s, f);
        second->CopyValue(*first);
        return second;
    }
    return CRef();
}

// A name found in one table only: share, copy or reject, the first rule set deciding.
void MergeOneSided(CTable& out, const std::string& name, const CRef& entry, int flags, int share, int copy,
                   int reject) {
    if (flags & share)
        out.Add(name, entry);
    else if (flags & copy)
        out.Add(name, CRef(NodeOf(entry).Clone()));
    else if (flags & reject)
        throw CVal::CExNotFound(name);
}

bool NeedsHold(const CRef& e1, const CRef& e2, int flags) {
    return !((flags & CRef::needFirstValid) && !e1.IsValid()) &&
           !((flags & CRef::needSecondValid) && !e2.IsValid()) &&
           !((flags & CRef::needFirstTable) && !IsTable(e1)) &&
           !((flags & CRef::needSecondTable) && !IsTable(e2));
}

} // namespace

bool CRef::Keep(FILTERS mode, VALPROPS mask, VALPROPS props) {
    // With mask 6 and props 2, m is 2: anySet and notAllSet keep the entry, allSet and noneSet
    // drop it. An empty mask passes allSet and noneSet and fails the other two.
    const int m = mask & props;
    switch (mode) {
    case anySet:
        return m != 0;
    case allSet:
        return m == mask;
    case noneSet:
        return m == 0;
    case notAllSet:
        return m != mask;
    default:
        return true;
    }
}

CRef CRef::Filter(CRef tree, VALPROPS mask, FILTERS mode) {
    const CVal& node = NodeOf(tree);
    if (node.GetType() != VT_TABLE)
        return Keep(mode, mask, node.GetProps()) ? tree : CRef();
    // The root table's own props are not tested, but a nested table that fails the test is dropped
    // with everything below it. Tables are built anew without props, while leaves are shared with
    // the input.
    CRef out(VT_TABLE, none);
    CTable& table = *out->GetTableRaw();
    const CTable& in = node.GetTable();
    for (std::size_t i = 0; i < in.Size(); ++i) {
        const CRef& entry = in.GetAt(i);
        const CVal& e = NodeOf(entry);
        if (Keep(mode, mask, e.GetProps()))
            table.Add(in.GetNameAt(i), e.GetType() == VT_TABLE ? Filter(entry, mask, mode) : entry);
    }
    return out;
}

CRef CRef::Merge(CRef first, CRef second, MERGES flags, std::string firstName, std::string secondName) {
    if (!IsTable(first) || !IsTable(second))
        return MergeValues(first, second, flags, firstName, secondName);
    CRef merged(VT_TABLE, none);
    CTable& out = *merged->GetTableRaw();
    const CTable& a = first->GetTable();
    const CTable& b = second->GetTable();
    for (std::size_t i = 0; i < a.Size(); ++i) {
        const std::string& n = a.GetNameAt(i);
        const std::size_t j = b.Find(n);
        // A name in both tables is left out of the result, without an error, when a need flag
        // fails or no flag of kBothRules is set.
        if (j == CTable::npos)
            MergeOneSided(out, n, a.GetAt(i), flags, firstOnlyShare, firstOnlyCopy, firstOnlyReject);
        else if ((flags & kBothRules) && NeedsHold(a.GetAt(i), b.GetAt(j), flags))
            out.Add(n, Merge(a.GetAt(i), b.GetAt(j), flags, n, n));
    }
    for (std::size_t j = 0; j < b.Size(); ++j) {
        const std::string& n = b.GetNameAt(j);
        if (a.Find(n) == CTable::npos)
            MergeOneSided(out, n, b.GetAt(j), flags, secondOnlyShare, secondOnlyCopy, secondOnlyReject);
    }
    // out already holds handles to the kept nodes, so replacing the input's table cannot free
    // them. Names that the rules left out disappear from the input as well.
    if (flags & (bothKeepFirst | bothFirstTakesSecond)) {
        first->SetTable() = out;
        return first;
    }
    if (flags & (bothKeepSecond | bothSecondTakesFirst)) {
        second->SetTable() = out;
        return second;
    }
    return merged;
}

CRef CRef::TranferProperties(CRef from, CRef to, VALPROPS mask) {
    // One bit in common is enough, and then the whole mask is added: mask 6 against props 2 adds
    // 6.
    const bool inherits = (NodeOf(from).GetProps() & mask) != 0;
    if (!IsTable(from) || !IsTable(to)) {
        CRef copy(NodeOf(to).Clone());
        if (inherits)
            copy->AddProp(mask);
        return copy;
    }
    CRef merged(VT_TABLE, none);
    if (inherits)
        merged->AddProp(mask);
    CTable& out = *merged->GetTableRaw();
    const CTable& a = from->GetTable();
    const CTable& b = to->GetTable();
    for (std::size_t i = 0; i < a.Size(); ++i) {
        const std::size_t j = b.Find(a.GetNameAt(i));
        if (j != CTable::npos)
            out.Add(a.GetNameAt(i), TranferProperties(a.GetAt(i), b.GetAt(j), mask));
    }
    // Names that only "to" has are shared rather than cloned; those that only "from" has were
    // skipped above.
    for (std::size_t j = 0; j < b.Size(); ++j)
        if (a.Find(b.GetNameAt(j)) == CTable::npos)
            out.Add(b.GetNameAt(j), b.GetAt(j));
    return merged;
}

CRef CRef::ValidateParams(CRef definition, CRef params) {
    // Validation writes the given values into schema nodes: it works on a private copy of the schema,
    // so a schema shared between calls never changes.
    const CRef schema(NodeOf(definition).Clone());
    const CRef given = TranferProperties(schema, params, discreet);
    try {
        // The merge result is discarded; the call serves to raise at a top-level name that the
        // schema lacks. Entries marked discreet are filtered out first and so escape this check.
        Merge(schema, Filter(given, discreet, noneSet), secondOnlyReject, "", "");
    } catch (const CVal::CExNotFound& e) {
        throw CVal::CExNotFound(e.name, "Error: The parameter '" + e.name + "' is not recognized.");
    }
    const CRef defaults = Filter(schema, addDefault, anySet);
    // A table always filters to a table, so this holds only for a non-table definition without
    // addDefault.
    if (!defaults.IsValid())
        return given;
    // Where both sides have a value, the node from the schema clone takes the given one, and
    // CExBadType is raised if the types do not convert.
    return Merge(defaults, given, firstOnlyCopy | secondOnlyCopy | bothFirstTakesSecond, "", "");
}

} // namespace NOMD
