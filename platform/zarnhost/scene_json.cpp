/*
 * Turns JSON values into C++ values and throws a LoadError, with the place and the problem, at the
 * first one that does not fit. Callers pass the place down as text, extended by Key for a member
 * and Item for an array element, so a message can name the exact value. The list readers are built
 * from the size checks and the single-value readers, which is how a bad element is reported with
 * its index. Array, Member and Sized return references into the caller's document, which must
 * outlive them.
 */
#include "platform/zarnhost/scene_json.h"

#include <cfloat>
#include <cmath>
#include <vector>

namespace zarnhost::scenejson {

[[noreturn]] void Fail(const std::string& place, const std::string& problem) {
    throw LoadError{place, problem};
}

// At the top of the file the place is empty, and the key stands alone without a leading dot.
std::string Key(const std::string& place, const std::string& key) {
    return place.empty() ? key : place + "." + key;
}
std::string Item(const std::string& place, size_t i) {
    return place + "[" + std::to_string(i) + "]";
}

// Splits the place at its dots and keeps the first and last step of the longest run. For nodes[0],
// ten children[0] steps and name, best is 1 and bestLength 10, which gives
// "nodes[0].children[0]...children[0].name (depth 11)". Runs of up to 8 steps leave the place as
// it is.
std::string ShortPlace(const std::string& place) {
    // Collapse the longest run of node levels, "children[i]" steps, if it is long.
    constexpr size_t kLongestRun = 8;
    std::vector<std::string> steps;
    for (size_t from = 0;;) {
        const size_t dot = place.find('.', from);
        steps.push_back(place.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
        if (dot == std::string::npos)
            break;
        from = dot + 1;
    }
    size_t best = 0, bestLength = 0;
    for (size_t i = 0; i < steps.size();) {
        size_t j = i;
        while (j < steps.size() && steps[j].rfind("children[", 0) == 0)
            ++j;
        // The strict comparison keeps the first of several equally long runs.
        if (j - i > bestLength) {
            best = i;
            bestLength = j - i;
        }
        i = j == i ? i + 1 : j;
    }
    if (bestLength <= kLongestRun)
        return place;
    std::string shortened;
    for (size_t i = 0; i < steps.size(); ++i) {
        if (i > best && i + 1 < best + bestLength)
            continue;
        if (!shortened.empty())
            shortened += i + 1 == best + bestLength ? "..." : ".";
        shortened += steps[i];
    }
    // The node levels: the run and the one it starts in.
    return shortened + " (depth " + std::to_string(bestLength + (best > 0 ? 1 : 0)) + ")";
}

void Keys(const json& j, const std::string& place, std::initializer_list<const char*> allowed) {
    Keys(j, place, allowed, [](const std::string&) { return false; });
}

void Keys(const json& j, const std::string& place, std::initializer_list<const char*> allowed,
          const std::function<bool(const std::string&)>& alsoKnown) {
    if (!j.is_object())
        Fail(place, "must be an object");
    for (const auto& [key, value] : j.items()) {
        // Asked about each key, even one that is in allowed, so alsoKnown must be ready for any
        // name.
        bool known = alsoKnown(key);
        for (const char* a : allowed)
            known = known || key == a;
        if (!known)
            Fail(Key(place, key), "is not a known key");
    }
}

float Number(const json& j, const std::string& place) {
    if (!j.is_number())
        Fail(place, "must be a number");
    const double d = j.get<double>();
    // Checked before the cast, since converting a double beyond float's range is undefined. 1e39,
    // for example, is refused here, while Real accepts it.
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX)
        Fail(place, "must be a finite number within float range");
    return static_cast<float>(d);
}

// A number written as 3.0 is refused, as JSON parsing stores it as floating point. The bounds are
// inclusive and must themselves fit an int, because the result is cast to one.
int Integer(const json& j, const std::string& place, long long low, long long high) {
    if (!j.is_number_integer())
        Fail(place, "must be an integer");
    const long long v = j.get<long long>();
    if (v < low || v > high)
        Fail(place, "must lie in " + std::to_string(low) + " to " + std::to_string(high));
    return static_cast<int>(v);
}

bool Boolean(const json& j, const std::string& place) {
    if (!j.is_boolean())
        Fail(place, "must be true or false");
    return j.get<bool>();
}

std::string String(const json& j, const std::string& place) {
    if (!j.is_string())
        Fail(place, "must be a string");
    return j.get<std::string>();
}

const json& Array(const json& j, const std::string& place) {
    if (!j.is_array())
        Fail(place, "must be an array");
    return j;
}

const json& Member(const json& j, const char* key, const std::string& place) {
    // Must come before the lookup: on a const json, operator[] with an absent key is undefined. A
    // value that is no object also counts as lacking the key.
    if (!j.contains(key))
        Fail(Key(place, key), "is missing");
    return j[key];
}

const json& Sized(const json& j, const std::string& place, size_t low, size_t high) {
    Array(j, place);
    // Both bounds are inclusive. Equal bounds such as 3 and 3 give "must hold 3 numbers", while 2
    // and 4 give "must hold 2 to 4 numbers".
    if (j.size() < low || j.size() > high)
        Fail(place, low == high
                        ? "must hold " + std::to_string(low) + " numbers"
                        : "must hold " + std::to_string(low) + " to " + std::to_string(high) + " numbers");
    return j;
}

std::vector<float> Numbers(const json& j, const std::string& place, size_t low, size_t high) {
    Sized(j, place, low, high);
    std::vector<float> out;
    for (size_t i = 0; i < j.size(); ++i)
        out.push_back(Number(j[i], Item(place, i)));
    return out;
}

double Real(const json& j, const std::string& place) {
    if (!j.is_number())
        Fail(place, "must be a number");
    const double d = j.get<double>();
    if (!std::isfinite(d))
        Fail(place, "must be a finite number");
    return d;
}

std::vector<double> Reals(const json& j, const std::string& place, size_t count) {
    Sized(j, place, count, count);
    std::vector<double> out;
    for (size_t i = 0; i < j.size(); ++i)
        out.push_back(Real(j[i], Item(place, i)));
    return out;
}

Point3 Vec3(const json& j, const std::string& place) {
    const auto v = Numbers(j, place, 3, 3);
    return Point3(v[0], v[1], v[2]);
}

// Accepts 0 up to the largest 32-bit int. Whether an index lies within the list it points into is
// left to the caller.
std::vector<int> Indices(const json& j, const std::string& place) {
    Array(j, place);
    std::vector<int> out;
    for (size_t i = 0; i < j.size(); ++i)
        out.push_back(Integer(j[i], Item(place, i), 0, 0x7FFFFFFF));
    return out;
}

} // namespace zarnhost::scenejson
