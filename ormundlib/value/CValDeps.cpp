/*
 * Records which nodes a computed node depends on and refreshes its value when one of them changes.
 * AddDep stores a source under a name and marks the node stale. GetDGDepsVersion folds the stamps
 * of the sources, recursively, into one number, and UpdateIfNeeded runs the update function when
 * that number differs from the stamp kept at the last update.
 */
#include "ormundlib/value/CVal.h"

namespace NOMD {

namespace {

// Folds the stamp of the node at childPath inside every entry of the table, in table order.
void FoldChildren(CVersion& acc, const CVal& table, const std::string& childPath) {
    for (const CRef& entry : table.GetTable()) {
        if (!entry.IsValid())
            NOMD_THROW_CODE("a dependency table entry holds no node");
        acc += entry->Get(childPath).GetDGDepsVersion();
    }
}

} // namespace

void CVal::AddDep(const std::string& name, SDGDep dep) {
    if (!Deps)
        Deps = std::make_unique<DepMap>();
    (*Deps)[name] = std::move(dep);
    // Stamp 0 is refused by IsUpToDate, so a new or replaced source forces a recompute at the next
    // UpdateIfNeeded.
    version = CVersion(0);
}

void CVal::AddDGDep(const std::string& name, const std::string& source) {
    AddDep(name, {CRef(), source, ""});
}

void CVal::AddDGDepRef(const std::string& name, const CRef& ref) {
    AddDep(name, {ref, "", ""});
}

void CVal::AddDGGrandChildrenDep(const std::string& name, const std::string& source,
                                 const std::string& childPath) {
    AddDep(name, {CRef(), source, childPath});
}

void CVal::AddDGGrandChildrenDepRef(const std::string& name, const CRef& ref, const std::string& childPath) {
    AddDep(name, {ref, "", childPath});
}

const CRef& CVal::GetDGDep(const std::string& name) const {
    if (!Deps)
        throw CEx("CVal::Deps is empty while looking for dependency: " + name);
    const auto it = Deps->find(name);
    if (it == Deps->end())
        throw CEx("Dependency :" + name + " is not present inside CVal::Deps");
    return it->second.ref;
}

// A computed node ignores its own stored stamp and folds its sources instead, so a chain is judged
// by the nodes at its end and a stale node in the middle needs no update first.
CVersion CVal::GetDGDepsVersion() const {
    if (!Deps)
        return version;
    if (foldingDeps)
        throw CEx("Dependency cycle: a node depends on itself through its sources.");
    // The destructor also runs when a lookup throws; a flag left set would make later calls report
    // a cycle.
    struct SFolding {
        bool& flag;
        explicit SFolding(bool& f) : flag(f) { flag = true; }
        ~SFolding() { flag = false; }
    } const folding(foldingDeps);
    CVersion acc(0);
    for (const auto& [name, dep] : *Deps) {
        const CVal* source = dep.ref.GetPtr();
        if (!source) {
            if (dep.source.empty())
                throw CEx("Dependency source string is empty");
            const CVal* from = this;
            std::size_t up = 0;
            // Each leading '<' climbs one parent: "<<a.b" looks up "a.b" from the grandparent.
            for (; up < dep.source.size() && dep.source[up] == '<'; ++up) {
                if (!from->parent)
                    throw CEx("Dependency source string is looking for unset parent: " + dep.source);
                from = from->parent;
            }
            source = &from->Get(dep.source.substr(up));
        }
        if (dep.childPath.empty())
            acc += source->GetDGDepsVersion();
        else
            FoldChildren(acc, *source, dep.childPath);
    }
    return acc;
}

bool CVal::IsUpToDate() const {
    return version.Value() != 0 && version == GetDGDepsVersion();
}

void CVal::UpdateIfNeeded() const {
    if ((props & alwaysUpdate) || (Deps && !IsUpToDate())) {
        // Reads of a computed node rewrite it: the value and the stamp are caches of its sources.
        CVal& self = const_cast<CVal&>(*this);
        // The value is computed before the stamp is stored, so an update that throws leaves the
        // old stamp and is tried again.
        self.Update();
        self.version = GetDGDepsVersion();
    }
}

void CVal::Update() {
    if (updateFunction)
        updateFunction(this);
}

bool CVal::IsDGNode() const {
    return (Deps && !Deps->empty()) || (props & alwaysUpdate);
}

} // namespace NOMD
