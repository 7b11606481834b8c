/*
 * Expands name maps keyed by polygon index into per-polygon data: a name holds from its key until
 * the next key, so the maps stay sparse. Material ids index the list GetMaterialsNames builds, so
 * both must come from the same unchanged map. SplitString stands apart and uses no mesh state.
 */
#include "ormundlib/meshio/CMeshIO.h"
#include "ormundlib/util/TextSplit.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <set>

namespace NOMD {

namespace {

// Calls set(polygon, value) for every polygon from each key of the map up to the next key or the end.
template <class Map, class Value, class Set>
void ForEachRange(const Map& map, std::size_t polyNB, Value value, Set set) {
    for (auto it = map.begin(); it != map.end(); ++it) {
        const auto next = std::next(it);
        // Keys 0 and 4 with 6 polygons give the ranges 0-3 and 4-5. Negative keys count as 0, and
        // keys past the last polygon set nothing.
        const std::size_t end = next == map.end() ? polyNB : std::size_t(std::max(next->first, 0));
        const auto v = value(it->second);
        for (std::size_t p = std::size_t(std::max(it->first, 0)); p < end && p < polyNB; ++p)
            set(p, v);
    }
}

// The decimal integer the text starts with: an optional sign and the digits that follow; 0 without.
int LeadingInt(const std::string& text) {
    std::size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    long long v = 0;
    // The bound is tested before each digit, so v passes it by one digit at most and cannot
    // overflow long long; the clamp below then limits the result to ±2147483647.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && v <= 0x7FFFFFFF; ++i)
        v = v * 10 + (text[i] - '0');
    v = std::min<long long>(v, 0x7FFFFFFF);
    return int(negative ? -v : v);
}

} // namespace

std::vector<std::string> CMeshIO::GetMaterialsNames() const {
    std::set<std::string> names;
    for (const auto& [polygon, name] : Materials)
        names.insert(name);
    // Index 0 is kept for polygons before the first material key.
    std::vector<std::string> out{"DefaultMat"};
    out.insert(out.end(), names.begin(), names.end());
    return out;
}

std::vector<int> CMeshIO::GetMaterialsPolyIDs() const {
    const std::vector<std::string> names = GetMaterialsNames();
    std::vector<int> ids(PolyXYZIDs.size(), 0);
    ForEachRange(
        Materials, ids.size(),
        [&](const std::string& name) {
            // The search skips the default entry, which is outside the sorted part. With "wood" at
            // 0 and "brick" at 4, polygons 0-3 get 2 and later ones 1.
            return int(std::lower_bound(names.begin() + 1, names.end(), name) - names.begin());
        },
        [&](std::size_t p, int index) { ids[p] = index; });
    return ids;
}

std::vector<int> CMeshIO::GetSmoothingGroupsPolyIDs() const {
    std::vector<int> ids(PolyXYZIDs.size(), 0);
    // Text without a leading number, such as "off", gives 0, as do polygons before the first key.
    ForEachRange(SmoothingGroups, ids.size(), LeadingInt, [&](std::size_t p, int group) { ids[p] = group; });
    return ids;
}

std::map<std::string, std::vector<int>> CMeshIO::GetPolyGroups() const {
    std::map<std::string, std::vector<int>> groups;
    ForEachRange(
        Groups, PolyXYZIDs.size(), [](const std::string& names) { return Split(names, ' '); },
        [&](std::size_t p, const std::vector<std::string>& names) {
            // Ranges are visited in ascending order, so each group's polygon ids ascend too.
            for (const std::string& name : names)
                groups[name].push_back(int(p));
        });
    return groups;
}

unsigned SplitString(std::vector<std::string>& out, const std::string& text, const std::string& delim) {
    out.clear();
    // An empty delimiter would match at start forever without advancing.
    if (delim.empty()) {
        out.push_back(text);
        return 1;
    }
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(delim, start)) != std::string::npos; start = at + delim.size())
        out.push_back(text.substr(start, at - start));
    // The remainder is kept even when empty: "a,,b," split at "," gives "a", "", "b", "".
    out.push_back(text.substr(start));
    return unsigned(out.size());
}

} // namespace NOMD
