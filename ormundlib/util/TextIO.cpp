/*
 * Reads and writes numbers, words and quoted strings straight through the stream's buffer, so that
 * the stream's locale and format flags play no part. Readers report bad text with failbit and the
 * end with eofbit, writers report with badbit. ReadScope and DepthGuard limit the memory and the
 * nesting of a read; their counters live in the stream's own iword slots, so nested readers of one
 * stream share them, and going past a limit throws CEx.
 */
#include "ormundlib/util/TextIO.h"

#include "ormundlib/util/CEx.h"

#include <charconv>
#include <cstddef>
#include <istream>
#include <ostream>
#include <system_error>

namespace NOMD::TextIO {

namespace {

constexpr int kEof = std::char_traits<char>::eof();
constexpr std::size_t kMaxToken = 64;

bool EndsToken(int c) {
    // A brace or quote ends a number and stays unread: "12}" gives 12 and leaves the brace for the
    // caller.
    return c == kEof || IsBlank(c) || c == '{' || c == '}' || c == '"';
}

template <class T>
void WriteShortest(std::ostream& os, T v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    WriteChars(os, buf, static_cast<std::size_t>(r.ptr - buf));
}

template <class T>
bool ReadNumberT(std::istream& is, T& v) {
    std::streambuf* sb = is.rdbuf();
    if (!is.good() || !sb) {
        is.setstate(std::ios::failbit);
        return false;
    }
    int c = SkipBlanksPeek(is);
    char buf[kMaxToken + 1];
    std::size_t n = 0;
    while (!EndsToken(c)) {
        if (n == kMaxToken) {
            is.setstate(std::ios::failbit);
            return false;
        }
        buf[n++] = static_cast<char>(c);
        c = sb->snextc();
    }
    if (c == kEof)
        is.setstate(std::ios::eofbit);
    const char* first = buf;
    const char* last = buf + n;
    // from_chars takes no leading plus, so one is skipped here; "+-5" keeps its plus and so fails
    // below.
    if (n > 1 && *first == '+' && first[1] != '-')
        ++first;
    T value{};
    const auto r = std::from_chars(first, last, value);
    // The whole token must be used up and fit the type: "12abc", or "1.5" read as int, fails, and
    // v keeps its old value.
    if (n == 0 || r.ec != std::errc() || r.ptr != last) {
        is.setstate(std::ios::failbit);
        return false;
    }
    v = value;
    return true;
}

} // namespace

bool IsBlank(int c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f';
}

void WriteNumber(std::ostream& os, int v) {
    WriteShortest(os, v);
}
void WriteNumber(std::ostream& os, float v) {
    WriteShortest(os, v);
}
void WriteNumber(std::ostream& os, double v) {
    WriteShortest(os, v);
}

std::string SixDigits(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}

std::string JoinSixDigits(const double* v, std::size_t n, char separator) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        if (i)
            s += separator;
        s += SixDigits(v[i]);
    }
    return s;
}

void WriteChars(std::ostream& os, const char* s, std::size_t n) {
    std::streambuf* sb = os.rdbuf();
    const auto len = static_cast<std::streamsize>(n);
    // A short write sets badbit, after which good() is false and later calls write nothing.
    if (!os.good() || !sb || sb->sputn(s, len) != len)
        os.setstate(std::ios::badbit);
}
void WriteChars(std::ostream& os, const std::string& s) {
    WriteChars(os, s.data(), s.size());
}
void WriteChar(std::ostream& os, char c) {
    WriteChars(os, &c, 1);
}

bool ReadNumber(std::istream& is, int& v) {
    return ReadNumberT(is, v);
}
bool ReadNumber(std::istream& is, float& v) {
    return ReadNumberT(is, v);
}
bool ReadNumber(std::istream& is, double& v) {
    return ReadNumberT(is, v);
}

int Peek(std::istream& is) {
    std::streambuf* sb = is.rdbuf();
    if (!is.good() || !sb)
        return kEof;
    const int c = sb->sgetc();
    if (c == kEof)
        is.setstate(std::ios::eofbit);
    return c;
}

int Get(std::istream& is) {
    const int c = Peek(is);
    if (c != kEof)
        is.rdbuf()->sbumpc();
    return c;
}

int SkipBlanksPeek(std::istream& is) {
    int c = Peek(is);
    while (c != kEof && IsBlank(c))
        c = is.rdbuf()->snextc();
    if (c == kEof)
        is.setstate(std::ios::eofbit);
    return c;
}

bool ReadWord(std::istream& is, std::string& word) {
    word.clear();
    int c = SkipBlanksPeek(is);
    while (c != kEof && !IsBlank(c)) {
        word.push_back(static_cast<char>(c));
        c = is.rdbuf()->snextc();
    }
    if (c == kEof)
        is.setstate(std::ios::eofbit);
    if (word.empty()) {
        is.setstate(std::ios::failbit);
        return false;
    }
    return true;
}

// Expects the opening quote to be read already and appends to out without clearing it; text that
// ends before the closing quote fails, with what was read left in out.
bool ReadQuotedTail(std::istream& is, std::string& out) {
    for (int c = Get(is); c != kEof; c = Get(is)) {
        if (c == '"')
            return true;
        if (c == '\\') {
            const int next = Peek(is);
            // Only an escaped quote or backslash loses its backslash; before any other character
            // the backslash is kept as text.
            if (next == '"' || next == '\\')
                c = Get(is);
        }
        out.push_back(static_cast<char>(c));
    }
    is.setstate(std::ios::failbit);
    return false;
}

void WriteQuoted(std::ostream& os, const std::string& s) {
    WriteChar(os, '"');
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '"' || s[i] == '\\') {
            WriteChars(os, s.data() + start, i - start);
            WriteChar(os, '\\');
            // The quote or backslash itself goes out with the next run: a"b is written as a, then
            // the backslash, then "b.
            start = i;
        }
    }
    WriteChars(os, s.data() + start, s.size() - start);
    WriteChar(os, '"');
}

void WriteQuotedDisplay(std::ostream& os, const std::string& s) {
    WriteChar(os, '"');
    for (const char ch : s) {
        const auto u = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            WriteChar(os, '\\');
            WriteChar(os, ch);
        } else if (u < 0x20 || u == 0x7f) {
            // Control bytes become three decimal digits, so a tab shows as \009 and 127 as \127;
            // ReadQuotedTail does not turn these back into bytes.
            const char esc[4] = {'\\', static_cast<char>('0' + u / 100), static_cast<char>('0' + u / 10 % 10),
                                 static_cast<char>('0' + u % 10)};
            WriteChars(os, esc, 4);
        } else {
            WriteChar(os, ch);
        }
    }
    WriteChar(os, '"');
}

namespace {
int DepthIndex() {
    // xalloc hands out a new slot on each call, so the static keeps one index for all streams; a
    // slot reads 0 until written.
    static const int index = std::ios_base::xalloc();
    return index;
}

int ReadDepthIndex() {
    static const int index = std::ios_base::xalloc();
    return index;
}
int BudgetIndex() {
    static const int index = std::ios_base::xalloc();
    return index;
}

// Bytes left in the stream, or -1 when it cannot tell without reading.
std::streamoff BytesLeft(std::istream& is) {
    std::streambuf* sb = is.rdbuf();
    if (!sb)
        return -1;
    const std::streampos here = sb->pubseekoff(0, std::ios::cur, std::ios::in);
    if (here == std::streampos(-1))
        return -1;
    // Seeking to the end measures the text, and the position is then put back so that nothing is
    // consumed.
    const std::streampos end = sb->pubseekoff(0, std::ios::end, std::ios::in);
    sb->pubseekpos(here, std::ios::in);
    return end == std::streampos(-1) || end < here ? -1 : std::streamoff(end - here);
}
} // namespace

ReadScope::ReadScope(std::istream& is_) : is(is_), outermost(is_.iword(ReadDepthIndex()) == 0) {
    if (outermost) {
        // Only the outermost scope sets the budget, from the text still unread; nested scopes draw
        // on the same amount, so nesting does not win more memory.
        const std::streamoff left = BytesLeft(is);
        std::size_t budget = kBudgetFloor;
        if (left > 0)
            budget += std::size_t(left) * kBudgetPerByte;
        is.iword(BudgetIndex()) = long(budget);
    }
    ++is.iword(ReadDepthIndex());
}

ReadScope::~ReadScope() {
    if (--is.iword(ReadDepthIndex()) == 0)
        is.iword(BudgetIndex()) = 0;
}

void ReadScope::Charge(std::istream& is, std::size_t bytes, const std::string& what) {
    long& left = is.iword(BudgetIndex());
    // Outside a ReadScope every charge throws. The test comes before the subtraction, so a refused
    // charge takes nothing from the budget.
    if (is.iword(ReadDepthIndex()) == 0 || bytes > std::size_t(left))
        throw CEx(what + " needs more memory than one read of this text may take.");
    left -= long(bytes);
}

DepthGuard::DepthGuard(std::istream& is_, int levels) : is(is_), added(levels > 0 ? levels : 0) {
    long& depth = is.iword(DepthIndex());
    // Throws before the depth is raised, because the destructor does not run for a constructor
    // that threw and could not lower it again.
    if (depth + added > kMaxDepth)
        throw CEx("Error reading value: tables nested deeper than " + std::to_string(kMaxDepth) + " levels.");
    depth += added;
}

DepthGuard::~DepthGuard() {
    is.iword(DepthIndex()) -= added;
}

} // namespace NOMD::TextIO
