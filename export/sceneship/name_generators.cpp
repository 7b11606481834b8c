#include "export/sceneship/name_generators.h"

#include "export/sceneship/materials/document_names.h"
#include "export/sceneship/unique_names.h"

namespace sceneship {

namespace {
constexpr char16_t kObjectPrefix[] = u"Obj_";
constexpr char16_t kMaterialPrefix[] = u"krvlMat";
} // namespace

WStr UniqueNameGenerator::MakeUnique(const WStr& name) {
    if (names_.insert(name.str()).second)
        return name;
    const auto known = chainEnd_.find(name.str());
    WStr candidate = NextCandidateName(known == chainEnd_.end() ? name : WStr(known->second));
    while (Contains(candidate)) {
        // A candidate that began a chain of its own tells how far that one has been followed.
        const auto further = chainEnd_.find(candidate.str());
        candidate = NextCandidateName(further == chainEnd_.end() ? candidate : WStr(further->second));
    }
    names_.insert(candidate.str());
    chainEnd_[name.str()] = candidate.str();
    return candidate;
}

WStr MaterialObjectNameGenerator::ObjectName(const WStr& name) {
    return MakeUnique(Contains(name) ? WStr(kObjectPrefix) + name : name);
}

WStr MaterialObjectNameGenerator::MaterialName(const WStr& name, bool forDocument) {
    WStr n = Contains(name) ? WStr(kMaterialPrefix) + name : name;
    if (forDocument)
        n = WStr::FromUTF8(MakeMaterialXName(n.ToUTF8(), WStr(kMaterialPrefix).ToUTF8()));
    return MakeUnique(n);
}

} // namespace sceneship
