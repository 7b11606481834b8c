/*
 * Reads the scales of a unit type into a table at construction and converts values by the ratio of
 * two scales. The convert overloads share conversionRatio and differ only in the value they
 * multiply. The table is a copy, so later edits to the unit definitions do not reach an existing
 * converter.
 */
#include <MaterialXCore/Unit.h>

#include <cmath>

namespace MaterialX {

LinearUnitConverter::LinearUnitConverter(const UnitTypeDefPtr& unitTypeDef) {
    if (!unitTypeDef)
        return;
    unitType_ = unitTypeDef->getName();
    for (const UnitDefPtr& unitDef : unitTypeDef->getUnitDefs()) {
        for (const UnitPtr& unit : unitDef->getUnits()) {
            // A unit without a usable positive scale stays unknown.
            float scale = 0;
            try {
                scale = fromValueString<float>(unit->getAttribute(Unit::SCALE_ATTRIBUTE));
            } catch (const ExceptionTypeError&) {
                // One malformed or empty scale drops that unit alone; the remaining units are
                // still read.
                continue;
            }
            // Scales become divisors in conversionRatio, so zero must not enter the table. If a
            // name occurs twice, the later scale replaces the earlier.
            if (scale > 0 && std::isfinite(scale))
                unitScale_[unit->getName()] = scale;
        }
    }
}

LinearUnitConverterPtr LinearUnitConverter::create(UnitTypeDefPtr unitTypeDef) {
    // The constructor is private, which std::make_shared could not call.
    return LinearUnitConverterPtr(new LinearUnitConverter(unitTypeDef));
}

float LinearUnitConverter::conversionRatio(const string& inputUnit, const string& outputUnit) const {
    auto in = unitScale_.find(inputUnit);
    if (in == unitScale_.end())
        throw ExceptionTypeError("Unrecognized source unit: " + inputUnit);
    auto out = unitScale_.find(outputUnit);
    if (out == unitScale_.end())
        throw ExceptionTypeError("Unrecognized destination unit: " + outputUnit);
    // With scales 1000 and 1 the ratio is 1000, so 2 of the input unit become 2000 of the output
    // unit.
    return in->second / out->second;
}

float LinearUnitConverter::convert(float input, const string& inputUnit, const string& outputUnit) const {
    // Equal names skip the lookup, so even an unknown unit converts to itself without an
    // exception.
    return inputUnit == outputUnit ? input : input * conversionRatio(inputUnit, outputUnit);
}

Vector2 LinearUnitConverter::convert(const Vector2& input, const string& inputUnit,
                                     const string& outputUnit) const {
    return inputUnit == outputUnit ? input : input * conversionRatio(inputUnit, outputUnit);
}

Vector3 LinearUnitConverter::convert(const Vector3& input, const string& inputUnit,
                                     const string& outputUnit) const {
    return inputUnit == outputUnit ? input : input * conversionRatio(inputUnit, outputUnit);
}

Vector4 LinearUnitConverter::convert(const Vector4& input, const string& inputUnit,
                                     const string& outputUnit) const {
    return inputUnit == outputUnit ? input : input * conversionRatio(inputUnit, outputUnit);
}

} // namespace MaterialX
