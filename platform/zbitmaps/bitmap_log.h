#pragma once
// The host log's warning for a bitmap file that is not read, naming the file and why.

#include <string>

void WarnOfBitmap(const std::string& file, const std::string& why);
