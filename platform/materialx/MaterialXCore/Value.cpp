/*
 * Converts typed values to and from the text stored in documents. Each type has a format and a
 * parse function, which a macro binds to the type's name in three template specializations.
 * Vectors and arrays are cut up by listPieces and handed piece by piece to the scalar parsers, so
 * the rules for a number are the same everywhere. Malformed text ends in typeMismatch, which
 * throws ExceptionTypeError. Value::createValueFromStrings picks the type at run time from its
 * name.
 */
#include <MaterialXCore/Util.h>
#include <MaterialXCore/Value.h>

#include <charconv>
#include <cmath>
#include <functional>
#include <unordered_map>

namespace MaterialX {

namespace {

const string VALUE_SEPARATOR = ", ";

// The noreturn mark lets parseBool end with this call and no return statement.
[[noreturn]] void typeMismatch(const string& type, const string& value) {
    throw ExceptionTypeError("Type mismatch in " + type + " value: " + value);
}

string floatString(float v) {
    // The default stream form: six significant digits, %g style.
    char buf[32];
    // to_chars ignores the locale, so the decimal separator stays a point. Rounding can lose
    // digits: 1234567 is written as "1.23457e+06". The longest results take 12 characters, well
    // within the buffer.
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    return string(buf, res.ptr);
}

float parseFloat(const string& text) {
    string t = trimSpaces(text);
    const char* first = t.data();
    // from_chars skips no blanks and accepts no leading plus sign, hence the trimming and this
    // step.
    if (!t.empty() && *first == '+')
        ++first;
    float v = 0;
    auto res = std::from_chars(first, t.data() + t.size(), v);
    // The whole text must be used up, so "1.5x" fails. Out-of-range numbers such as "1e50" fail
    // through ec, while "inf" and "nan" do parse and are turned away by isfinite.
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
    // Parsing stops at the first character that is not a decimal digit, so "1.5" and "0x10" are
    // rejected for their leftover text. A number too large for int sets ec.
    if (t.empty() || res.ec != std::errc() || res.ptr != t.data() + t.size())
        typeMismatch("integer", text);
    return v;
}

// Only the lower-case words count, with blanks around them allowed; "True" and "1" throw.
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
    // Empty pieces are kept, unlike in splitString: "1,,2" gives "1", "" and "2", so a number
    // parser rejects the gap instead of shifting later components. Blanks stay in the pieces, and
    // the element parsers trim them.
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
    // The count must fit exactly, so a single number is not spread over a vector: "0.5" is no
    // color3. The check also keeps v[i] below in range. A bad component is reported by parseFloat
    // as a float, with only its own text.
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

// E cannot be deduced from the arguments, so callers name it. An exception from parse discards the
// whole list.
template <class E, class P>
std::vector<E> parseList(const string& value, P parse) {
    std::vector<E> list;
    for (const string& piece : listPieces(value))
        list.push_back(parse(piece));
    return list;
}

string intString(int v) {
    return std::to_string(v);
}
string boolString(bool v) {
    return v ? "true" : "false";
}
// Serves as both format and parse for strings, so their text passes unchanged, blanks included.
string stringString(const string& v) {
    return v;
}
IntVec parseIntList(const string& value) {
    return parseList<int>(value, parseInt);
}
BoolVec parseBoolList(const string& value) {
    return parseList<bool>(value, parseBool);
}
FloatVec parseFloatList(const string& value) {
    return parseList<float>(value, parseFloat);
}
// Items lose their surrounding blanks, which removes the space that VALUE_SEPARATOR puts after
// each comma.
StringVec parseStringList(const string& value) {
    return parseList<string>(value, trimSpaces);
}
string intListString(const IntVec& v) {
    return listString(v, intString);
}
string boolListString(const BoolVec& v) {
    return listString(v, boolString);
}
string floatListString(const FloatVec& v) {
    return listString(v, floatString);
}
// Items are written without quoting or escaping, so one that contains a comma reads back as two.
string stringListString(const StringVec& v) {
    return joinStrings(v, VALUE_SEPARATOR);
}

} // namespace

// The name is a function-local static, built on first use, so the returned reference is valid even
// when another file asks during its own static initialization.
#define MATERIALX_DEFINE_VALUE_TYPE(T, name, format, parse)                                                  \
    template <>                                                                                              \
    const string& getTypeString<T>() {                                                                       \
        static const string type = name;                                                                     \
        return type;                                                                                         \
    }                                                                                                        \
    template <>                                                                                              \
    string toValueString<T>(const T& data) {                                                                 \
        return format(data);                                                                                 \
    }                                                                                                        \
    template <>                                                                                              \
    T fromValueString<T>(const string& value) {                                                              \
        return parse(value);                                                                                 \
    }

// A new type needs a line here and an entry in the creators table below; without that entry
// createValueFromStrings would keep its text as a string.
MATERIALX_DEFINE_VALUE_TYPE(int, "integer", intString, parseInt)
MATERIALX_DEFINE_VALUE_TYPE(bool, "boolean", boolString, parseBool)
MATERIALX_DEFINE_VALUE_TYPE(float, "float", floatString, parseFloat)
MATERIALX_DEFINE_VALUE_TYPE(Color3, "color3", vectorString<Color3>, parseVector<Color3>)
MATERIALX_DEFINE_VALUE_TYPE(Color4, "color4", vectorString<Color4>, parseVector<Color4>)
MATERIALX_DEFINE_VALUE_TYPE(Vector2, "vector2", vectorString<Vector2>, parseVector<Vector2>)
MATERIALX_DEFINE_VALUE_TYPE(Vector3, "vector3", vectorString<Vector3>, parseVector<Vector3>)
MATERIALX_DEFINE_VALUE_TYPE(Vector4, "vector4", vectorString<Vector4>, parseVector<Vector4>)
MATERIALX_DEFINE_VALUE_TYPE(string, "string", stringString, stringString)
MATERIALX_DEFINE_VALUE_TYPE(IntVec, "integerarray", intListString, parseIntList)
MATERIALX_DEFINE_VALUE_TYPE(BoolVec, "booleanarray", boolListString, parseBoolList)
MATERIALX_DEFINE_VALUE_TYPE(FloatVec, "floatarray", floatListString, parseFloatList)
MATERIALX_DEFINE_VALUE_TYPE(StringVec, "stringarray", stringListString, parseStringList)

#undef MATERIALX_DEFINE_VALUE_TYPE

ValuePtr Value::createValueFromStrings(const string& value, const string& type) {
    using Creator = std::function<ValuePtr(const string&)>;
    // Built once, on the first call. The keys come from getTypeString, so they cannot drift from
    // the names given to the macro.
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
    // Types outside the table, "string" among them, become string values that hold the text as it
    // is, so an unknown type name is no error.
    auto it = creators.find(type);
    if (it != creators.end())
        return it->second(value);
    return TypedValue<string>::createFromString(value);
}

} // namespace MaterialX
