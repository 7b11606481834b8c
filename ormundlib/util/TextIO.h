#pragma once
// Stream primitives shared by the value tree and the math types' text forms. Numbers go through
// to_chars/from_chars so that the text never depends on the process locale; reads work on the stream
// buffer directly because large arrays are read element by element.

#include <cstddef>
#include <iosfwd>
#include <string>

namespace NOMD::TextIO {

bool IsBlank(int c);

// Shortest text that reads back to the same value.
void WriteNumber(std::ostream& os, int v);
void WriteNumber(std::ostream& os, float v);
void WriteNumber(std::ostream& os, double v);
// Six significant digits, the general notation of a fresh stream.
std::string SixDigits(double v);
// The values in six-digit form, joined by the separator.
std::string JoinSixDigits(const double* v, std::size_t n, char separator);

void WriteChars(std::ostream& os, const char* s, std::size_t n);
void WriteChars(std::ostream& os, const std::string& s);
void WriteChar(std::ostream& os, char c);

// Skip blanks, then read one number token (up to a blank, a brace, a quote or the end). The whole
// token must be the number; otherwise the stream is marked failed and false is returned.
bool ReadNumber(std::istream& is, int& v);
bool ReadNumber(std::istream& is, float& v);
bool ReadNumber(std::istream& is, double& v);

// Skip blanks, then read one blank-delimited word; false (stream marked failed) when there is none.
bool ReadWord(std::istream& is, std::string& word);

// Skips blanks; returns the next character without taking it, or EOF.
int SkipBlanksPeek(std::istream& is);
int Peek(std::istream& is);
int Get(std::istream& is);

// Reads up to the closing quote after the opening one was taken. A backslash escapes a quote or a
// backslash; before any other character it is kept as it stands, so text written without escapes
// reads back unchanged. Returns false (stream marked failed) at the end of input.
bool ReadQuotedTail(std::istream& is, std::string& out);
// Writes the text between quotes with '"' and '\' escaped.
void WriteQuoted(std::ostream& os, const std::string& s);
// The same, with control characters escaped as \ddd as well (display and script forms).
void WriteQuotedDisplay(std::ostream& os, const std::string& s);

// Bounds how deep nested tables a reader follows on one stream.
class DepthGuard {
public:
    explicit DepthGuard(std::istream& is, int levels = 1);
    ~DepthGuard();
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

    static constexpr long kMaxDepth = 200;

private:
    std::istream& is;
    int added;
};

// One read of a value text: the outermost scope on a stream gives the read its budget, what the
// run-length counts of its arrays may add in total beyond the text itself. The budget is
// kBudgetFloor bytes, plus kBudgetPerByte bytes for every byte of text left in the stream when the
// stream can tell (files and strings can, pipes cannot). Inner scopes share the outer one's budget.
class ReadScope {
public:
    explicit ReadScope(std::istream& is);
    ~ReadScope();
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

    bool IsOutermost() const { return outermost; }
    // Takes bytes from the budget of the stream's read; when they exceed what is left, raises CEx with
    // the text before anything is allocated.
    static void Charge(std::istream& is, std::size_t bytes, const std::string& what);

    static constexpr std::size_t kBudgetFloor = std::size_t(64) << 20;
    static constexpr std::size_t kBudgetPerByte = 256;

private:
    std::istream& is;
    bool outermost;
};

} // namespace NOMD::TextIO
