#include <MaterialXCore/Util.h>
#include <MaterialXCore/Value.h>

#include <charconv>
#include <cmath>
#include <functional>
#include <unordered_map>

namespace MaterialX {

namespace {

const string VALUE_SEPARATOR = ", ";

[[noreturn]] void typeMismatch(const string& type, const string& value) {
    throw ExceptionTypeError("Type mismatch in " + type + " value: " + value);
}

string floatString(float v) {
    // The default stream form: six significant digits, %g style.
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    return string(buf, res.ptr);
}

float parseFloat(const string& text) {
    string t = trimSpaces(text);
    const char* first = t.data();
    if (!t.empty() && *first == '+')
        ++first;
    float v = 0;
    auto res = std::from_chars(first, t.data() + t.size(), v);
    if (t.empty() || res.ec != std::errc() || res.ptr != t.data() + t.size() || !std::isfinite(v))
        typeMismatch("float", text);
    return v;
}

int parseInt(const string& text) {
    string t = trimSpaces(text);
    const char* first = t.data();
    if (!t.empty() && *first == '+')
        ++first;
    int v = 0;
    auto res = std::from_chars(first, t.data() + t.size(), v);
    if (t.empty() || res.ec != std::errc() || res.ptr != t.data() + t.size())
        typeMismatch("integer", text);
    return v;
}

bool parseBool(const string& text) {
    string t = trimSpaces(text);
    if (t == "true")
        return true;
    if (t == "false")
        return false;
    typeMismatch("boolean", text);
}

// Components of a list value; an empty text is an empty list.
StringVec listPieces(const string& value) {
    StringVec pieces;
    if (trimSpaces(value).empty())
        return pieces;
    size_t start = 0;
    while (true) {
        size_t end = value.find(',', start);
        pieces.push_back(value.substr(start, end == string::npos ? string::npos : end - start));
        if (end == string::npos)
            break;
        start = end + 1;
    }
    return pieces;
}

template <class V>
string vectorString(const V& v) {
    StringVec parts;
    for (float f : v)
        parts.push_back(floatString(f));
    return joinStrings(parts, VALUE_SEPARATOR);
}

template <class V>
V parseVector(const string& value) {
    StringVec pieces = listPieces(value);
    if (pieces.size() != V::numElements())
        typeMismatch(getTypeString<V>(), value);
    V v;
    for (size_t i = 0; i < pieces.size(); ++i)
        v[i] = parseFloat(pieces[i]);
    return v;
}

template <class E, class F>
string listString(const std::vector<E>& list, F format) {
    StringVec parts;
    for (const E& e : list)
        parts.push_back(format(e));
    return joinStrings(parts, VALUE_SEPARATOR);
}

template <class E, class P>
std::vector<E> parseList(const string& value, P parse) {
    std::vector<E> list;
    for (const string& piece : listPieces(value))
        list.push_back(parse(piece));
    return list;
}

} // namespace

#define MATERIALX_DEFINE_TYPE_STRING(T, name)                                                                \
    template <>                                                                                              \
    const string& getTypeString<T>() {                                                                       \
        static const string type = name;                                                                     \
        return type;                                                                                         \
    }

MATERIALX_DEFINE_TYPE_STRING(int, "integer")
MATERIALX_DEFINE_TYPE_STRING(bool, "boolean")
MATERIALX_DEFINE_TYPE_STRING(float, "float")
MATERIALX_DEFINE_TYPE_STRING(Color3, "color3")
MATERIALX_DEFINE_TYPE_STRING(Color4, "color4")
MATERIALX_DEFINE_TYPE_STRING(Vector2, "vector2")
MATERIALX_DEFINE_TYPE_STRING(Vector3, "vector3")
MATERIALX_DEFINE_TYPE_STRING(Vector4, "vector4")
MATERIALX_DEFINE_TYPE_STRING(string, "string")
MATERIALX_DEFINE_TYPE_STRING(IntVec, "integerarray")
MATERIALX_DEFINE_TYPE_STRING(BoolVec, "booleanarray")
MATERIALX_DEFINE_TYPE_STRING(FloatVec, "floatarray")
MATERIALX_DEFINE_TYPE_STRING(StringVec, "stringarray")

#undef MATERIALX_DEFINE_TYPE_STRING

template <>
string toValueString<int>(const int& data) {
    return std::to_string(data);
}
template <>
string toValueString<bool>(const bool& data) {
    return data ? "true" : "false";
}
template <>
string toValueString<float>(const float& data) {
    return floatString(data);
}
template <>
string toValueString<Color3>(const Color3& data) {
    return vectorString(data);
}
template <>
string toValueString<Color4>(const Color4& data) {
    return vectorString(data);
}
template <>
string toValueString<Vector2>(const Vector2& data) {
    return vectorString(data);
}
template <>
string toValueString<Vector3>(const Vector3& data) {
    return vectorString(data);
}
template <>
string toValueString<Vector4>(const Vector4& data) {
    return vectorString(data);
}
template <>
string toValueString<string>(const string& data) {
    return data;
}
template <>
string toValueString<IntVec>(const IntVec& data) {
    return listString(data, [](int v) { return std::to_string(v); });
}
template <>
string toValueString<BoolVec>(const BoolVec& data) {
    return listString(data, [](bool v) { return string(v ? "true" : "false"); });
}
template <>
string toValueString<FloatVec>(const FloatVec& data) {
    return listString(data, floatString);
}
template <>
string toValueString<StringVec>(const StringVec& data) {
    return joinStrings(data, VALUE_SEPARATOR);
}

template <>
int fromValueString<int>(const string& value) {
    return parseInt(value);
}
template <>
bool fromValueString<bool>(const string& value) {
    return parseBool(value);
}
template <>
float fromValueString<float>(const string& value) {
    return parseFloat(value);
}
template <>
Color3 fromValueString<Color3>(const string& value) {
    return parseVector<Color3>(value);
}
template <>
Color4 fromValueString<Color4>(const string& value) {
    return parseVector<Color4>(value);
}
template <>
Vector2 fromValueString<Vector2>(const string& value) {
    return parseVector<Vector2>(value);
}
template <>
Vector3 fromValueString<Vector3>(const string& value) {
    return parseVector<Vector3>(value);
}
template <>
Vector4 fromValueString<Vector4>(const string& value) {
    return parseVector<Vector4>(value);
}
template <>
string fromValueString<string>(const string& value) {
    return value;
}
template <>
IntVec fromValueString<IntVec>(const string& value) {
    return parseList<int>(value, parseInt);
}
template <>
BoolVec fromValueString<BoolVec>(const string& value) {
    BoolVec list;
    for (const string& piece : listPieces(value))
        list.push_back(parseBool(piece));
    return list;
}
template <>
FloatVec fromValueString<FloatVec>(const string& value) {
    return parseList<float>(value, parseFloat);
}
template <>
StringVec fromValueString<StringVec>(const string& value) {
    return parseList<string>(value, trimSpaces);
}

ValuePtr Value::createValueFromStrings(const string& value, const string& type) {
    using Creator = std::function<ValuePtr(const string&)>;
    static const std::unordered_map<string, Creator> creators = {
        {MaterialX::getTypeString<int>(), TypedValue<int>::createFromString},
        {MaterialX::getTypeString<bool>(), TypedValue<bool>::createFromString},
        {MaterialX::getTypeString<float>(), TypedValue<float>::createFromString},
        {MaterialX::getTypeString<Color3>(), TypedValue<Color3>::createFromString},
        {MaterialX::getTypeString<Color4>(), TypedValue<Color4>::createFromString},
        {MaterialX::getTypeString<Vector2>(), TypedValue<Vector2>::createFromString},
        {MaterialX::getTypeString<Vector3>(), TypedValue<Vector3>::createFromString},
        {MaterialX::getTypeString<Vector4>(), TypedValue<Vector4>::createFromString},
        {MaterialX::getTypeString<IntVec>(), TypedValue<IntVec>::createFromString},
        {MaterialX::getTypeString<BoolVec>(), TypedValue<BoolVec>::createFromString},
        {MaterialX::getTypeString<FloatVec>(), TypedValue<FloatVec>::createFromString},
        {MaterialX::getTypeString<StringVec>(), TypedValue<StringVec>::createFromString},
    };
    auto it = creators.find(type);
    if (it != creators.end())
        return it->second(value);
    return TypedValue<string>::createFromString(value);
}

} // namespace MaterialX
