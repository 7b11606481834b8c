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
    // Follow the candidates, jumping over the stretches earlier requests found taken, and let every
    // name passed on the way point at the free one: a stretch is walked once, whichever name asks.
    std::u16string candidate = name.str();
    passed_.clear();
    while (names_.count(candidate)) {
        passed_.push_back(candidate);
        const auto further = chainEnd_.find(candidate);
        candidate = further == chainEnd_.end() ? NextCandidateName(WStr(candidate)).str() : further->second;
    }
    names_.insert(candidate);
    for (const std::u16string& taken : passed_)
        chainEnd_[taken] = candidate;
    return WStr(candidate);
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
