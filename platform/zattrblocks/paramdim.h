#pragma once
// Parameter dimensions: how a stored value is shown to users. Convert turns a stored value into the
// user's units, UnConvert turns it back.

#include "platform/zarnutil/strbasic.h"
#include "platform/zattrblocks/zattrblocks_export.h"

enum DimType {
    DIM_WORLD,
    DIM_ANGLE,
    DIM_COLOR,
    DIM_COLOR255,
    DIM_PERCENT,
    DIM_NORMALIZED,
    DIM_SEGMENTS,
    DIM_TIME,
    DIM_CUSTOM
};

class ZATTRBLOCKS_EXPORT ParamDimensionBase {
public:
    virtual ~ParamDimensionBase();
    virtual DimType DimensionType() { return DIM_CUSTOM; }
    virtual float Convert(float value) { return value; }
    virtual float UnConvert(float value) { return value; }
    // Integers pass through the float conversion, rounded to the nearest integer.
    int Convert(int value);
    int UnConvert(int value);
};

class ZATTRBLOCKS_EXPORT ParamDimension : public ParamDimensionBase {
public:
    virtual const MCHAR* DimensionName() { return u""; }
};

// Stored as shown.
ZATTRBLOCKS_EXPORT extern ParamDimension* defaultDim;
// Radians stored, degrees shown.
ZATTRBLOCKS_EXPORT extern ParamDimension* stdAngleDim;
// Fractions stored, percent shown (0.5 shows as 50).
ZATTRBLOCKS_EXPORT extern ParamDimension* stdPercentDim;
// World distances, shown in the scene's units as stored.
ZATTRBLOCKS_EXPORT extern ParamDimension* stdWorldDim;
// Ticks stored, frames of the scene's frame rate shown.
ZATTRBLOCKS_EXPORT extern ParamDimension* stdTimeDim;
