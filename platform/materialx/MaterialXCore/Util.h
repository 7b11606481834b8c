#pragma once
// Name and string helpers.

#include <MaterialXCore/Library.h>

namespace MaterialX {

// Replaces every character other than ASCII letters, digits, '_' and ':' by replaceChar.
string createValidName(string name, char replaceChar = '_');
bool isValidName(const string& name);
// "Map" gives "Map2", "node1" gives "node2", "a09" gives "a10".
string incrementName(const string& name);

// Splits at any of the separator characters; empty pieces are dropped.
StringVec splitString(const string& str, const string& sep);
string joinStrings(const StringVec& strings, const string& sep);
string trimSpaces(const string& str);

} // namespace MaterialX
