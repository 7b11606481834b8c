/*
 * Plain string helpers for making and checking names and for splitting, joining and trimming text.
 * They keep no state and return new strings.
 */
#include <MaterialXCore/Util.h>

namespace MaterialX {

const string EMPTY_STRING;

namespace {

// Written as ASCII ranges so that the result does not depend on the locale. In createValidName
// each byte of a multibyte UTF-8 character is therefore replaced separately.
bool isAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

string createValidName(string name, char replaceChar) {
    for (char& c : name)
        if (!isAsciiAlnum(c) && c != '_' && c != ':')
            c = replaceChar;
    return name;
}

bool isValidName(const string& name) {
    return createValidName(name) == name;
}

string incrementName(const string& name) {
    size_t split = name.size();
    while (split > 0 && isDigit(name[split - 1]))
        --split;
    if (split == name.size())
        return name + "2";
    // Decimal increment of the digit run, without a width limit; leading zeros do not survive.
    string digits = name.substr(split);
    // One digit is always kept, so "000" shrinks to "0" and not to an empty string.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
    size_t i = digits.size();
    // Trailing nines turn to zero and carry left: "199" becomes "100" with i at 1, and raising the
    // first digit gives "200". If i reaches 0, as for "99", a leading 1 is added.
    while (i > 0 && digits[i - 1] == '9')
        digits[--i] = '0';
    if (i == 0)
        digits.insert(digits.begin(), '1');
    else
        ++digits[i - 1];
    return name.substr(0, split) + digits;
}

StringVec splitString(const string& str, const string& sep) {
    StringVec pieces;
    size_t start = 0;
    while (start <= str.size()) {
        size_t end = str.find_first_of(sep, start);
        if (end == string::npos)
            end = str.size();
        if (end > start)
            pieces.push_back(str.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

string joinStrings(const StringVec& strings, const string& sep) {
    string res;
    for (size_t i = 0; i < strings.size(); ++i) {
        if (i)
            res += sep;
        res += strings[i];
    }
    return res;
}

string trimSpaces(const string& str) {
    const char* blanks = " \t\r\n";
    size_t first = str.find_first_not_of(blanks);
    // A blank string must leave here, as npos cannot be used in the length below.
    if (first == string::npos)
        return {};
    size_t last = str.find_last_not_of(blanks);
    return str.substr(first, last - first + 1);
}

} // namespace MaterialX
