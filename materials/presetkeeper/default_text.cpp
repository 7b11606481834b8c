/*
 * Converts parameter values to tagged one-line texts and back, and maps host parameter types to
 * the kinds those texts cover. FormatDefaultText picks the tag from the kind the caller gives,
 * while ParseDefaultText picks the reader from the tag alone. Number payloads are colon-separated
 * on both sides: Join writes them, and Floats takes them apart through Split and Trim. The two
 * directions must stay in step, because a text written here is later read back to restore a value.
 * Nothing here holds state, and refusals come back as an empty optional or false.
 */
#include "materials/presetkeeper/default_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace presetkeeper {

namespace {

// Fixed six decimals where they read back equal; else the shortest text that does.
std::string FloatText(float v, bool scientific) {
    // The longest fixed float needs a sign, 39 digits, a point and six decimals, 47 characters in
    // all, so 64 leaves room and the conversion result needs no error check.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v,
                           scientific ? std::chars_format::scientific : std::chars_format::fixed, 6);
    std::string text(buf, r.ptr);
    float back = 0;
    std::from_chars(text.data(), text.data() + text.size(), back);
    // Six decimals lose small values: 1e-7 prints as "0.000000", reads back as 0 and falls through
    // to the shortest form, "1e-07". A NaN never equals itself, so callers filter out non-finite
    // values first.
    if (back == v)
        return text;
    // Without a format and precision, to_chars gives the shortest text that reads back to exactly
    // the same float.
    r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string Join(const std::vector<float>& vs, bool scientific) {
    std::string text;
    for (size_t i = 0; i < vs.size(); ++i) {
        if (i)
            text += ':';
        text += FloatText(vs[i], scientific);
    }
    return text;
}

// Infinity and NaN would print as words that Floats refuses, so the point and matrix cases check
// here before they build any text.
bool AllFinite(const std::vector<float>& vs) {
    for (float v : vs) {
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

std::string Trim(std::string s) {
    const auto first = s.find_first_not_of(" \t");
    const auto last = s.find_last_not_of(" \t");
    // A text of blanks only has no first character to keep; substr with npos as its start would
    // throw.
    return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

// Empty parts are kept, so the number of parts is always the number of colons plus one: "1::2"
// gives three parts and an empty payload gives one. Floats relies on this to refuse missing
// numbers.
std::vector<std::string> Split(const std::string& s) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t colon = s.find(':', start);
        parts.push_back(
            Trim(s.substr(start, colon == std::string::npos ? std::string::npos : colon - start)));
        if (colon == std::string::npos)
            return parts;
        start = colon + 1;
    }
}

// Exactly `n` numbers, each read whole.
std::optional<std::vector<float>> Floats(const std::string& payload, size_t n) {
    const std::vector<std::string> parts = Split(payload);
    if (parts.size() != n)
        return std::nullopt;
    std::vector<float> vs;
    for (const std::string& p : parts) {
        float v = 0;
        const auto r = std::from_chars(p.data(), p.data() + p.size(), v);
        // from_chars stops at the first character it can't use, so "1,5" ends at the comma and
        // fails the pointer test. It also accepts "inf" and "nan", which the last test turns away.
        if (p.empty() || r.ec != std::errc() || r.ptr != p.data() + p.size() || !std::isfinite(v))
            return std::nullopt;
        vs.push_back(v);
    }
    return vs;
}

std::optional<int> Integer(const std::string& payload) {
    const std::string p = Trim(payload);
    int v = 0;
    // from_chars takes a minus sign but no plus, so a leading plus is stepped over: "+5" reads as
    // 5. A plus on its own stays in place and fails to parse.
    const char* begin = p.data() + (p.size() > 1 && p[0] == '+' ? 1 : 0);
    const auto r = std::from_chars(begin, p.data() + p.size(), v);
    if (p.empty() || r.ec != std::errc() || r.ptr != p.data() + p.size())
        return std::nullopt;
    return v;
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

} // namespace

Kind KindOfType(ParamType2 type) {
    // Clearing the table flag sends a table type to the same case as its element type.
    switch (type & ~TYPE_TAB) {
    case 0:
    case 5:
    case 6:
    case 7:
    case 11:
        return Kind::Float;
    case 1:
    case 12:
    case 13:
        return Kind::Int;
    case 2:
    case 3:
        return Kind::Point3;
    case 4:
        return Kind::Bool;
    case 8:
        return Kind::String;
    case 19:
        return Kind::Index;
    case 20:
        return Kind::Matrix;
    case 22:
    case 23:
        return Kind::Point4;
    case 30:
        return Kind::Point2;
    default:
        return Kind::Unsupported;
    }
}

ParamType2 ValueTypeOf(Kind kind) {
    switch (kind) {
    case Kind::Float:
        return TYPE_FLOAT;
    case Kind::Int:
    // An index travels as a plain integer; its shift between one-based and zero-based is left to
    // the code that reads or stores the definition.
    case Kind::Index:
        return TYPE_INT;
    case Kind::Point3:
        return TYPE_POINT3;
    case Kind::Bool:
        return TYPE_BOOL;
    case Kind::String:
        return TYPE_STRING;
    case Kind::Matrix:
        return TYPE_MATRIX3;
    case Kind::Point4:
        return TYPE_POINT4;
    case Kind::Point2:
        return TYPE_POINT2;
    default:
        return TYPE_VOID;
    }
}

std::optional<WStr> FormatDefaultText(Kind kind, const FPValue& value) {
    std::string text;
    switch (kind) {
    case Kind::Float: {
        const float v = value.AsFloat();
        if (!std::isfinite(v))
            return std::nullopt;
        text = "f:" + FloatText(v, false);
        break;
    }
    case Kind::Int:
        text = "i:" + std::to_string(value.AsInt());
        break;
    case Kind::Index:
        // The number is written as passed in, so the caller must already have made it one-based.
        text = "ix:" + std::to_string(value.AsInt());
        break;
    case Kind::Point3: {
        const Point3 p = value.AsPoint3();
        const std::vector<float> vs{p.x, p.y, p.z};
        if (!AllFinite(vs))
            return std::nullopt;
        text = "p3:" + Join(vs, false);
        break;
    }
    case Kind::Point4: {
        const Point4 p = value.AsPoint4();
        const std::vector<float> vs{p.x, p.y, p.z, p.w};
        if (!AllFinite(vs))
            return std::nullopt;
        text = "p4:" + Join(vs, false);
        break;
    }
    case Kind::Point2: {
        const Point2 p = value.AsPoint2();
        const std::vector<float> vs{p.x, p.y};
        if (!AllFinite(vs))
            return std::nullopt;
        text = "p2:" + Join(vs, false);
        break;
    }
    case Kind::Matrix: {
        const Matrix3 m = value.AsMatrix3();
        std::vector<float> vs;
        // Four rows of three make twelve numbers, row by row, the order in which the "m" branch of
        // ParseDefaultText rebuilds the matrix.
        for (int r = 0; r < 4; ++r) {
            const Point3 row = m.GetRow(r);
            vs.insert(vs.end(), {row.x, row.y, row.z});
        }
        if (!AllFinite(vs))
            return std::nullopt;
        text = "m:" + Join(vs, true);
        break;
    }
    case Kind::Bool:
        text = value.AsBool() ? "b:true" : "b:false";
        break;
    case Kind::String: {
        const std::string s = value.AsString().ToUTF8();
        // Only line breaks are refused. Inner quotes need no escaping, since reading strips just
        // the first and last character: a"b is written as s:"a"b" and comes back whole.
        if (s.find_first_of("\r\n") != std::string::npos)
            return std::nullopt;
        text = "s:\"" + s + "\"";
        break;
    }
    default:
        return std::nullopt;
    }
    return WStr::FromUTF8(text);
}

bool ParseDefaultText(const WStr& whole, FPValue& value) {
    const std::string text = whole.ToUTF8();
    // Only the first colon ends the tag; later ones belong to the payload, as separators between
    // numbers or as plain characters of a string. A text that starts with a colon has no tag and
    // is refused.
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon < 1)
        return false;
    // Tags match in any case but are not trimmed, so "P3:" is accepted and " p3:" is not.
    const std::string tag = Lower(text.substr(0, colon));
    const std::string payload = text.substr(colon + 1);
    if (tag == "i" || tag == "ix") {
        const auto v = Integer(payload);
        if (!v || (tag == "ix" && *v < 1))
            return false;
        value = tag == "i" ? FPValue::Int(*v) : FPValue::Int(*v, TYPE_INDEX);
        return true;
    }
    if (tag == "f") {
        const auto v = Floats(payload, 1);
        if (!v)
            return false;
        value = FPValue::Float((*v)[0]);
        return true;
    }
    if (tag == "p2" || tag == "p3" || tag == "p4") {
        // The digit of the tag is the count of numbers: "p3" gives 3, and a payload of two or four
        // numbers is refused.
        const size_t n = static_cast<size_t>(tag[1] - '0');
        const auto v = Floats(payload, n);
        if (!v)
            return false;
        const auto& f = *v;
        value = n == 2   ? FPValue::Point(Point2(f[0], f[1]))
                : n == 3 ? FPValue::Point(Point3(f[0], f[1], f[2]))
                         : FPValue::Point(Point4(f[0], f[1], f[2], f[3]));
        return true;
    }
    if (tag == "m") {
        const auto v = Floats(payload, 12);
        if (!v)
            return false;
        const auto& f = *v;
        value = FPValue::Matrix(Matrix3(Point3(f[0], f[1], f[2]), Point3(f[3], f[4], f[5]),
                                        Point3(f[6], f[7], f[8]), Point3(f[9], f[10], f[11])));
        return true;
    }
    if (tag == "b") {
        // Unlike the numbers, this payload is not trimmed, so "b: true" with a blank after the
        // colon is refused.
        const std::string word = Lower(payload);
        if (word == "t" || word == "true" || word == "f" || word == "false") {
            value = FPValue::Bool(word[0] == 't', TYPE_BOOL);
            return true;
        }
        return false;
    }
    if (tag == "s") {
        // The size test keeps a single quote from counting as both the opening and the closing
        // one. Two quotes with nothing between them give an empty string.
        if (payload.size() < 2 || payload.front() != '"' || payload.back() != '"')
            return false;
        value = FPValue::String(WStr::FromUTF8(payload.substr(1, payload.size() - 2)));
        return true;
    }
    return false;
}

} // namespace presetkeeper
