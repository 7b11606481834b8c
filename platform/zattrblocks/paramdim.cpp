/*
 * Converts parameter values between stored and shown units, with one small stateless class for
 * each kind of unit. The float Convert and UnConvert are virtual and must stay inverse to each
 * other; the integer forms call them and round the result. Callers reach the single instances
 * through the pointers at the end.
 */
#include "platform/zattrblocks/paramdim.h"

#include "platform/zkernel/interval.h"

#include <cmath>
#include <numbers>

ParamDimensionBase::~ParamDimensionBase() = default;

namespace {

int RoundToInt(float v) {
    if (!std::isfinite(v))
        return 0;
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    const double r = std::lround(static_cast<double>(v));
    return r > 2147483647.0 ? 2147483647 : r < -2147483648.0 ? -2147483647 - 1 : static_cast<int>(r);
}

class AngleDim : public ParamDimension {
public:
    DimType DimensionType() override { return DIM_ANGLE; }
    float Convert(float v) override { return static_cast<float>(v * 180.0 / std::numbers::pi); }
    float UnConvert(float v) override { return static_cast<float>(v * std::numbers::pi / 180.0); }
    const MCHAR* DimensionName() override { return u"Angle"; }
};

class PercentDim : public ParamDimension {
public:
    DimType DimensionType() override { return DIM_PERCENT; }
    float Convert(float v) override { return v * 100.0f; }
    float UnConvert(float v) override { return v / 100.0f; }
    const MCHAR* DimensionName() override { return u"Percent"; }
};

class WorldDim : public ParamDimension {
public:
    DimType DimensionType() override { return DIM_WORLD; }
    const MCHAR* DimensionName() override { return u"World"; }
};

class TimeDim : public ParamDimension {
public:
    DimType DimensionType() override { return DIM_TIME; }
    // The ticks per frame are asked for at each call, so a changed frame rate counts at once. At
    // 160 ticks per frame, 320 shows as 2.
    float Convert(float v) override { return v / static_cast<float>(GetTicksPerFrame()); }
    float UnConvert(float v) override { return v * static_cast<float>(GetTicksPerFrame()); }
    const MCHAR* DimensionName() override { return u"Time"; }
};

ParamDimension g_default;
AngleDim g_angle;
PercentDim g_percent;
WorldDim g_world;
TimeDim g_time;

} // namespace

int ParamDimensionBase::Convert(int value) {
    return RoundToInt(Convert(static_cast<float>(value)));
}

// With the percent dimension, 250 becomes 2.5 and is returned as 3.
int ParamDimensionBase::UnConvert(int value) {
    return RoundToInt(UnConvert(static_cast<float>(value)));
}

// These point to static objects, so callers must not delete them.
ParamDimension* defaultDim = &g_default;
ParamDimension* stdAngleDim = &g_angle;
ParamDimension* stdPercentDim = &g_percent;
ParamDimension* stdWorldDim = &g_world;
ParamDimension* stdTimeDim = &g_time;
