#pragma once
// Conversion of values between the units of one unit type.

#include <MaterialXCore/Document.h>

namespace MaterialX {

class LinearUnitConverter;
using LinearUnitConverterPtr = std::shared_ptr<LinearUnitConverter>;

class UnitConverter {
public:
    virtual ~UnitConverter() = default;
    virtual float convert(float input, const string& inputUnit, const string& outputUnit) const = 0;
    virtual Vector2 convert(const Vector2& input, const string& inputUnit,
                            const string& outputUnit) const = 0;
    virtual Vector3 convert(const Vector3& input, const string& inputUnit,
                            const string& outputUnit) const = 0;
    virtual Vector4 convert(const Vector4& input, const string& inputUnit,
                            const string& outputUnit) const = 0;
};

// Scales values by the ratio of the units' scales. A value in its target unit is returned as it is;
// any other unit the unit type does not define throws ExceptionTypeError.
class LinearUnitConverter : public UnitConverter {
public:
    // A null unit type gives a converter without units.
    static LinearUnitConverterPtr create(UnitTypeDefPtr unitTypeDef);

    const string& getUnitType() const { return unitType_; }
    const std::unordered_map<string, float>& getUnitScale() const { return unitScale_; }
    // inputUnit's scale divided by outputUnit's.
    float conversionRatio(const string& inputUnit, const string& outputUnit) const;

    float convert(float input, const string& inputUnit, const string& outputUnit) const override;
    Vector2 convert(const Vector2& input, const string& inputUnit, const string& outputUnit) const override;
    Vector3 convert(const Vector3& input, const string& inputUnit, const string& outputUnit) const override;
    Vector4 convert(const Vector4& input, const string& inputUnit, const string& outputUnit) const override;

private:
    explicit LinearUnitConverter(const UnitTypeDefPtr& unitTypeDef);

    string unitType_;
    std::unordered_map<string, float> unitScale_;
};

} // namespace MaterialX
