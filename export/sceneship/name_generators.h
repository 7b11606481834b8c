#pragma once
// Unique names of one export: node names in a pool of their own, object keys and material names in a
// shared pool that marks a collision with a prefix before it counts up.

#include "platform/zarnutil/wstr.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace sceneship {

class UniqueNameGenerator {
public:
    virtual ~UniqueNameGenerator() = default;

    // Names compare exactly: Box and box are two names.
    bool Contains(const WStr& name) const { return names_.count(name.str()) != 0; }
    // The name itself when it is free, else its first free candidate; the result is taken from then on.
    WStr MakeUnique(const WStr& name);

private:
    std::unordered_set<std::u16string> names_;
    // Taken name -> a name further along its candidate chain, all taken up to there (the last one
    // perhaps since). A request follows these jumps and shortens them all to the name it hands out,
    // so n requests cost about n steps whatever the names, not n^2/2.
    std::unordered_map<std::u16string, std::u16string> chainEnd_;
    std::vector<std::u16string> passed_;
};

class MaterialObjectNameGenerator : public UniqueNameGenerator {
public:
    // A taken name gets "Obj_" in front first.
    WStr ObjectName(const WStr& name);
    // A taken name gets "krvlMat" in front first; for a document name it is then made valid for the
    // material document library ("krvlMat" for an empty name).
    WStr MaterialName(const WStr& name, bool forDocument);
};

} // namespace sceneship
