/*
 * Turns a table into text and back. WriteTo and ReadFrom are the pair for the file form, a run of
 * names and values inside braces, while FormatLUA and the stream operator only print. Each writer
 * puts out an entry's name itself and leaves the value to the entry's node. ReadFrom fills a
 * separate table and takes over its entries once the closing '}' is met.
 */
#include "ormundlib/util/TextIO.h"
#include "ormundlib/util/TextSplit.h"
#include "ormundlib/value/CTable.h"
#include "ormundlib/value/CVal.h"

#include <algorithm>
#include <array>
#include <istream>
#include <ostream>

namespace NOMD {

namespace {

using namespace TextIO;

// A name reads back only when it is one non-empty word, without '.', that does not start with '}'.
void CheckWritable(const std::string& name) {
    if (name.empty())
        throw CEx("Error writing table: an entry has an empty name, which cannot be read back.");
    const bool blank = std::any_of(name.begin(), name.end(), [](char c) { return IsBlank(c); });
    if (blank || name.find('.') != std::string::npos || name[0] == '}')
        throw CEx("Error writing table: the entry name '" + name +
                  "' cannot be read back (names hold no blanks or dots and do not start with '}').");
}

const CVal& Node(const CRef& ref) {
    if (!ref.IsValid())
        NOMD_THROW_CODE("a table entry holds no node");
    return *ref;
}

// Tells whether a name can stand bare as a key in a Lua table constructor: ASCII letters, digits
// and '_', no leading digit, no reserved word. So x1 passes, while 1x and end do not.
bool IsLuaName(const std::string& name) {
    static constexpr std::array<const char*, 22> keywords = {
        "and", "break", "do",  "else", "elseif", "end",    "false",  "for",  "function", "goto",  "if",
        "in",  "local", "nil", "not",  "or",     "repeat", "return", "then", "true",     "until", "while"};
    const auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (name.empty() || !alpha(name[0]))
        return false;
    if (!std::all_of(name.begin(), name.end(), [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); }))
        return false;
    return std::none_of(keywords.begin(), keywords.end(), [&](const char* k) { return name == k; });
}

} // namespace

// Names are checked one entry at a time, so an exception for a later name leaves the earlier
// entries already in the stream.
void CTable::WriteTo(std::ostream& os) const {
    WriteChar(os, '{');
    for (const SEntry& e : entries) {
        CheckWritable(e.name);
        WriteChars(os, e.name);
        WriteChar(os, ' ');
        Node(e.ref).WriteTo(os);
        // The blank parts this value from the next name or from the closing '}'.
        WriteChar(os, ' ');
    }
    WriteChar(os, '}');
}

void CTable::ReadFrom(std::istream& is) {
    const ReadScope read(is);
    const DepthGuard depth(is);
    if (SkipBlanksPeek(is) != '{')
        throw CEx("Error reading table: '{' expected.");
    TextIO::Get(is);
    // Entries go to a fresh list first: a malformed text leaves the table as it was.
    CTable fresh(owner);
    for (;;) {
        // Only peeked: the character may be the first of a name, which ReadWord must still find.
        const int c = SkipBlanksPeek(is);
        if (c == std::char_traits<char>::eof())
            throw CEx("Error reading table: the text ends before the table's closing '}'.");
        if (c == '}') {
            TextIO::Get(is);
            break;
        }
        std::string name;
        ReadWord(is, name);
        // A dotted name nests tables: an empty step would make an entry without a name.
        if (HasEmptyStep(name))
            throw CEx("Error reading table: the entry name '" + name + "' has an empty step.");
        // Nor may a step start with '}': written back, it would close its table.
        if (name.find(".}") != std::string::npos)
            throw CEx("Error reading table: the entry name '" + name + "' has a step that starts with '}'.");
        // A dotted name nests tables as deep as its dots.
        const DepthGuard nameDepth(is, int(std::count(name.begin(), name.end(), '.')));
        fresh.Add(name, CRef(is));
    }
    // Only the entry list moves over. The name index holds positions in the old list, so it has to
    // go with it.
    entries = std::move(fresh.entries);
    DropIndex();
}

void CTable::FormatLUA(std::ostream& os) const {
    WriteChar(os, '{');
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i)
            WriteChars(os, ", ", 2);
        const std::string& name = entries[i].name;
        // A plain name gives name=value; a name such as end goes quoted inside brackets, since Lua
        // would not parse it bare.
        if (IsLuaName(name)) {
            WriteChars(os, name);
        } else {
            WriteChar(os, '[');
            WriteQuotedDisplay(os, name);
            WriteChar(os, ']');
        }
        WriteChar(os, '=');
        Node(entries[i].ref).FormatValue(os, true);
    }
    WriteChar(os, '}');
}

// Display form with one entry per line. Names are not checked as in WriteTo, so one with blanks is
// printed as it stands.
std::ostream& operator<<(std::ostream& os, const CTable& table) {
    TextIO::WriteChars(os, "{\n", 2);
    for (std::size_t i = 0; i < table.Size(); ++i) {
        TextIO::WriteChars(os, table.GetNameAt(i));
        TextIO::WriteChar(os, ' ');
        Node(table.GetAt(i)).FormatValue(os, false);
        TextIO::WriteChar(os, '\n');
    }
    TextIO::WriteChar(os, '}');
    return os;
}

} // namespace NOMD
