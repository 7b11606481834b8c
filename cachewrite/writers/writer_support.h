#pragma once
// What the shape writers share: samples that hold nothing (the library takes them where it takes no
// missing one), the host log for what a writer leaves out, and finiteness tests.
//
// Every property of a shape holds one sample, or one per sample time: a time with nothing new repeats
// the previous sample (an empty one when there is none yet), a property that starts late is padded
// with empty samples, and one whose piece is absent from a new sample gets an empty sample.

#include "cachewrite/custom_attributes.h"
#include "platform/alembic/Alembic/AbcGeom/All.h"
#include "platform/zkernel/interval.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

class INode;
class Object;
class Point3;

namespace cachewrite {

// An array sample of no values that still counts as given.
template <class SAMPLE>
SAMPLE EmptyArray() {
    static const typename SAMPLE::value_type none{};
    return SAMPLE(&none, 0);
}

// The values as an array sample; an empty list still counts as given.
template <class SAMPLE>
SAMPLE Given(const std::vector<typename SAMPLE::value_type>& values) {
    return values.empty() ? EmptyArray<SAMPLE>() : SAMPLE(values);
}

// Warnings about a node's data, each text once per writer: "Alembic Export: NODE: TEXT".
class WriterLog {
public:
    explicit WriterLog(INode* node) : node_(node) {}
    void Warn(const std::string& text);

private:
    INode* node_;
    std::set<std::string> said_;
};

inline bool Finite(float f) {
    return std::isfinite(f);
}
bool Finite(const Point3& p);
template <class V>
bool AllFinite(const std::vector<V>& values) {
    const auto* floats = reinterpret_cast<const float*>(values.data());
    const size_t n = values.size() * (sizeof(V) / sizeof(float));
    const auto finite = [&](size_t begin, size_t end) {
        bool all = true;
        for (size_t i = begin; i < end; ++i)
            all &= std::isfinite(floats[i]);
        return all;
    };
    // A large mesh's arrays are looked over on the worker threads.
    constexpr size_t kGrain = size_t(1) << 16;
    if (n <= kGrain)
        return finite(0, n);
    return tbb::parallel_reduce(
        tbb::blocked_range<size_t>(0, n, kGrain), true,
        [&](const tbb::blocked_range<size_t>& r, bool all) { return all && finite(r.begin(), r.end()); },
        [](bool a, bool b) { return a && b; });
}

// A name fit for a property or an object: '/' becomes '_'.
std::string PropertySafeName(std::string name);
// `name`, or the first of name_1, name_2, ... that `used` does not hold; the result joins `used`.
std::string NumberedName(const std::string& name, std::set<std::string>& used);

// What a shape writer does first at each time: the node's custom attributes into the shape's
// properties and its object attributes into the transform's. Then the node's object at t, with its
// validity in `valid`, when it holds something new: null when there is no object, or its validity is
// never or the same as `last`.
Object* BeginSample(INode* node, TimeValue t, Alembic::Abc::OCompoundProperty shapeProperties,
                    Alembic::Abc::OCompoundProperty transformProperties, CustomAttributeTable& attributes,
                    const Interval& last, Interval& valid);

// Pads a parameter made late with `count` empty samples.
template <class PARAM>
void PadParam(PARAM& param, size_t count) {
    for (size_t i = 0; i < count; ++i)
        param.set(typename PARAM::Sample());
}

} // namespace cachewrite
