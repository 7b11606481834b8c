#pragma once
// Typed values and their text form in documents.

#include <MaterialXCore/Types.h>

#include <memory>

namespace MaterialX {

class Value;
using ValuePtr = std::shared_ptr<Value>;
using ConstValuePtr = std::shared_ptr<const Value>;

using IntVec = std::vector<int>;
using BoolVec = std::vector<bool>;
using FloatVec = std::vector<float>;

// Type name of a value type ("float", "color3", ...).
template <class T>
const string& getTypeString();
// Text form: numbers in the C locale, components joined by ", ", booleans "true" / "false".
template <class T>
string toValueString(const T& data);
// Parses the text form; throws ExceptionTypeError when the text is not of that type.
template <class T>
T fromValueString(const string& value);

#define MATERIALX_DECLARE_VALUE_TYPE(T)                                                                      \
    template <>                                                                                              \
    const string& getTypeString<T>();                                                                        \
    template <>                                                                                              \
    string toValueString<T>(const T& data);                                                                  \
    template <>                                                                                              \
    T fromValueString<T>(const string& value);

MATERIALX_DECLARE_VALUE_TYPE(int)
MATERIALX_DECLARE_VALUE_TYPE(bool)
MATERIALX_DECLARE_VALUE_TYPE(float)
MATERIALX_DECLARE_VALUE_TYPE(Color3)
MATERIALX_DECLARE_VALUE_TYPE(Color4)
MATERIALX_DECLARE_VALUE_TYPE(Vector2)
MATERIALX_DECLARE_VALUE_TYPE(Vector3)
MATERIALX_DECLARE_VALUE_TYPE(Vector4)
MATERIALX_DECLARE_VALUE_TYPE(string)
MATERIALX_DECLARE_VALUE_TYPE(IntVec)
MATERIALX_DECLARE_VALUE_TYPE(BoolVec)
MATERIALX_DECLARE_VALUE_TYPE(FloatVec)
MATERIALX_DECLARE_VALUE_TYPE(StringVec)

#undef MATERIALX_DECLARE_VALUE_TYPE

template <class T>
class TypedValue;

class Value {
public:
    virtual ~Value() = default;

    template <class T>
    static ValuePtr createValue(const T& data) {
        return std::make_shared<TypedValue<T>>(data);
    }
    // A value of the named type parsed from text; null when the text does not parse. Types without a
    // value form of their own (filename, shader types, custom types) hold the text as a string.
    static ValuePtr createValueFromStrings(const string& value, const string& type);

    virtual ValuePtr copy() const = 0;
    virtual const string& getTypeString() const = 0;
    virtual string getValueString() const = 0;

    template <class T>
    bool isA() const {
        return dynamic_cast<const TypedValue<T>*>(this) != nullptr;
    }
    template <class T>
    const T& asA() const;
};

template <class T>
class TypedValue : public Value {
public:
    explicit TypedValue(const T& value) : data_(value) {}

    ValuePtr copy() const override { return Value::createValue<T>(data_); }
    const string& getTypeString() const override { return MaterialX::getTypeString<T>(); }
    string getValueString() const override { return toValueString<T>(data_); }

    const T& getData() const { return data_; }
    void setData(const T& value) { data_ = value; }

    static ValuePtr createFromString(const string& value) {
        try {
            return Value::createValue<T>(fromValueString<T>(value));
        } catch (const ExceptionTypeError&) {
            return nullptr;
        }
    }

private:
    T data_;
};

template <class T>
const T& Value::asA() const {
    const auto* typed = dynamic_cast<const TypedValue<T>*>(this);
    if (!typed)
        throw ExceptionTypeError("Incorrect type specified for value");
    return typed->getData();
}

} // namespace MaterialX
