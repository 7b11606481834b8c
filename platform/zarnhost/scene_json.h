#pragma once
// Reading scene description values: each reader checks the value's type and range and fails with the
// place in the file and the problem. Used by the scene loader and by the node keys that others add.

#include "geometry/point3.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace zarnhost::scenejson {

using json = nlohmann::json;

// What a reader throws; the loader reports it as "file: place: problem".
struct LoadError {
    std::string place;
    std::string problem;
};

[[noreturn]] void Fail(const std::string& place, const std::string& problem);

std::string Key(const std::string& place, const std::string& key);
std::string Item(const std::string& place, size_t i);
// The place as a message shows it: a long run of node levels as its first and last steps and the
// depth ("nodes[0].children[0]...children[0] (depth 1001)").
std::string ShortPlace(const std::string& place);

// An object whose keys are all among `allowed`.
void Keys(const json& j, const std::string& place, std::initializer_list<const char*> allowed);
// The same, with keys that `alsoKnown` accepts allowed too.
void Keys(const json& j, const std::string& place, std::initializer_list<const char*> allowed,
          const std::function<bool(const std::string&)>& alsoKnown);
// A finite number within float range.
float Number(const json& j, const std::string& place);
int Integer(const json& j, const std::string& place, long long low, long long high);
bool Boolean(const json& j, const std::string& place);
std::string String(const json& j, const std::string& place);
const json& Array(const json& j, const std::string& place);
// The member, which must be there.
const json& Member(const json& j, const char* key, const std::string& place);
// The array, which must hold `low` to `high` values.
const json& Sized(const json& j, const std::string& place, size_t low, size_t high);
std::vector<float> Numbers(const json& j, const std::string& place, size_t low, size_t high);
// A finite number kept in double precision.
double Real(const json& j, const std::string& place);
std::vector<double> Reals(const json& j, const std::string& place, size_t count);
Point3 Vec3(const json& j, const std::string& place);
std::vector<int> Indices(const json& j, const std::string& place);

} // namespace zarnhost::scenejson
