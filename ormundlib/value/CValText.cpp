/*
 * Turns nodes into text and back. There are two output forms: the file form, which ReadValue
 * parses, and a formatted form for display. WriteTo puts the type word before the value, and
 * ReadType has to run before ReadValue because it prepares the storage that the value is read
 * into. Save and Load apply this to whole files, and computed nodes are brought up to date before
 * they are written.
 */
#include "ormundlib/util/FileReplace.h"
#include "ormundlib/util/TextIO.h"
#include "ormundlib/value/CVal.h"

#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>

namespace NOMD {

namespace {

using namespace TextIO;

constexpr int kEof = std::char_traits<char>::eof();
// Bounds what one array text may ask for, so that a bad run-length count cannot exhaust memory.
constexpr std::size_t kMaxArrayLength = std::size_t(1) << 27;

[[noreturn]] void Malformed(VALTYPES type, const std::string& what) {
    throw CEx(std::string("Error reading ") + TypeName(type) + " value: " + what);
}

// File form: runs of equal consecutive values as "r n value ".
template <class T>
void WriteRuns(std::ostream& os, const std::vector<T>& v) {
    for (std::size_t i = 0; i < v.size();) {
        std::size_t j = i + 1;
        // The cap on the run length keeps the count within int and within what ReadRuns accepts
        // for one run.
        while (j < v.size() && j - i < kMaxArrayLength && v[j] == v[i])
            ++j;
        if (j - i > 1) {
            WriteChars(os, "r ", 2);
            WriteNumber(os, int(j - i));
            WriteChar(os, ' ');
        }
        WriteNumber(os, v[i]);
        WriteChar(os, ' ');
        i = j;
    }
}

template <class T>
void WriteJoined(std::ostream& os, const std::vector<T>& v) {
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i)
            WriteChars(os, ", ", 2);
        WriteNumber(os, v[i]);
    }
}

void WriteList(std::ostream& os, const std::vector<double>& v, const char* open, const char* close) {
    WriteChars(os, open, std::char_traits<char>::length(open));
    WriteJoined(os, v);
    WriteChars(os, close, std::char_traits<char>::length(close));
}

// The peek leaves the character in the stream, so the brace is taken only after it has been
// checked.
void ExpectOpenBrace(std::istream& is, VALTYPES type) {
    if (SkipBlanksPeek(is) != '{')
        Malformed(type, "'{' expected");
    Get(is);
}

// Next character of a list after blanks; the end of input before '}' is an error.
int ListPeek(std::istream& is, VALTYPES type) {
    const int c = SkipBlanksPeek(is);
    if (c == kEof)
        Malformed(type, "the list ends before its closing '}'");
    return c;
}

// Turns a failed number read into an exception, so callers can use the result without a test of
// their own.
template <class T>
T ReadElement(std::istream& is, VALTYPES type) {
    T v{};
    if (!ReadNumber(is, v))
        Malformed(type, "a number is missing or malformed");
    return v;
}

// "{", elements, "}"; readOne takes the next element, whose first character is given.
template <class T, class ReadOne>
void ReadList(std::istream& is, VALTYPES type, std::vector<T>& out, ReadOne readOne) {
    ExpectOpenBrace(is, type);
    for (int c = ListPeek(is, type); c != '}'; c = ListPeek(is, type)) {
        if (out.size() >= kMaxArrayLength)
            Malformed(type, "the list has more than " + std::to_string(kMaxArrayLength) + " elements");
        readOne(c);
    }
    TextIO::Get(is);
}

template <class T>
void ReadRuns(std::istream& is, VALTYPES type, std::vector<T>& out) {
    ReadList(is, type, out, [&](int c) {
        std::size_t count = 1;
        if (c == 'r') {
            TextIO::Get(is);
            const int n = ReadElement<int>(is, type);
            count = n > 0 ? std::size_t(n) : 0;
        }
        const T v = ReadElement<T>(is, type);
        // ReadList has already checked that out is below the limit, so this subtraction cannot
        // wrap around.
        if (count > kMaxArrayLength - out.size())
            Malformed(type, "the list has more than " + std::to_string(kMaxArrayLength) + " elements");
        // Charged before the insert allocates, because a few characters can ask for much memory:
        // "r 1000000 0" in a list of doubles needs 8000000 bytes.
        if (count > 1)
            ReadScope::Charge(is, count * sizeof(T),
                              std::string("Error reading ") + TypeName(type) + " value: a run of " +
                                  std::to_string(count) + " values");
        out.insert(out.end(), count, v);
    });
}

template <class T>
void ReadMath(std::istream& is, VALTYPES type, T& out) {
    is >> out;
    if (is.fail())
        Malformed(type, "a number is missing or malformed");
}

} // namespace

// Consumes input up to and including c; false means that the input ended first and all of it is
// used up.
bool CVal::SkipUntil(std::istream& is, char c) {
    for (int got = TextIO::Get(is); got != kEof; got = TextIO::Get(is))
        if (got == static_cast<unsigned char>(c))
            return true;
    return false;
}

void CVal::SkipUntilNonSpace(std::istream& is) {
    SkipBlanksPeek(is);
}

// The file form leaves out the type, which WriteTo has written before. The enumerators serve as
// indexes into the variant, so the order of VALTYPES must match the order of the alternatives in
// data.
void CVal::FormatValue(std::ostream& os, bool formatted) const {
    UpdateIfNeeded();
    switch (type) {
    case VT_NONE:
        // In the file form the type word alone describes the node, so no value follows it.
        if (formatted)
            WriteChars(os, "none", 4);
        break;
    case VT_TABLE:
        if (formatted)
            GetTableRaw()->FormatLUA(os);
        else
            GetTableRaw()->WriteTo(os);
        break;
    case VT_INT:
        WriteNumber(os, std::get<VT_INT>(data));
        break;
    case VT_FLOAT:
        WriteNumber(os, std::get<VT_FLOAT>(data));
        break;
    case VT_DOUBLE:
        WriteNumber(os, std::get<VT_DOUBLE>(data));
        break;
    case VT_STRING:
        if (formatted)
            WriteQuotedDisplay(os, std::get<VT_STRING>(data));
        else
            WriteQuoted(os, std::get<VT_STRING>(data));
        break;
    case VT_BOOL:
        WriteChars(os, std::get<VT_BOOL>(data) ? "true" : "false");
        break;
    case VT_INTS:
    case VT_FLOATS:
    case VT_DOUBLES:
        WriteChars(os, "{ ", 2);
        // visit instantiates the lambda for each alternative of the variant; the constexpr test
        // keeps the number writers from being compiled for the types they do not fit.
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::vector<int>> || std::is_same_v<T, std::vector<float>> ||
                              std::is_same_v<T, std::vector<double>>) {
                    if (formatted)
                        WriteJoined(os, v);
                    else
                        WriteRuns(os, v);
                }
            },
            data);
        WriteChar(os, '}');
        break;
    case VT_STRINGS: {
        const auto& v = std::get<VT_STRINGS>(data);
        WriteChars(os, "{ ", 2);
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (formatted)
                WriteQuotedDisplay(os, v[i]);
            else
                WriteQuoted(os, v[i]);
            // Two texts a and b give { "a" "b" } in the file form and { "a", "b" } in the
            // formatted one.
            WriteChars(os, formatted && i + 1 < v.size() ? ", " : " ");
        }
        WriteChar(os, '}');
        break;
    }
    case VT_BOOLS: {
        const auto& v = std::get<VT_BOOLS>(data);
        WriteChars(os, "{ ", 2);
        for (std::size_t i = 0; i < v.size(); ++i) {
            // Elements are written as digits because ReadValue takes them back as ints; a single
            // bool uses the words true and false instead.
            WriteChar(os, v[i] ? '1' : '0');
            WriteChars(os, formatted && i + 1 < v.size() ? ", " : " ");
        }
        WriteChar(os, '}');
        break;
    }
    case VT_BOX3D:
        if (formatted)
            WriteList(os, std::get<VT_BOX3D>(data).GetValues(), "{", "}");
        else
            os << std::get<VT_BOX3D>(data);
        break;
    case VT_VECTOR3D: {
        const CVector3& v = std::get<VT_VECTOR3D>(data);
        if (formatted)
            WriteList(os, {v.x, v.y, v.z}, "{", "}");
        else
            os << v;
        break;
    }
    case VT_MATRIX3D: {
        const CMatrix3& a = std::get<VT_MATRIX3D>(data);
        if (formatted)
            WriteList(os, std::vector<double>(a.m, a.m + 9), "{ ", "}");
        else
            os << a;
        break;
    }
    case VT_BOX2D:
        if (formatted)
            WriteList(os, std::get<VT_BOX2D>(data).GetValues(), "{", "}");
        else
            os << std::get<VT_BOX2D>(data);
        break;
    default:
        // Such a node could not be read back.
        throw CEx("Error writing value: its type is unknown.");
    }
}

void CVal::WriteTo(std::ostream& os) const {
    // The update comes before the type word, since the update function receives the node and may
    // change what it holds. The type is checked before any output, so an unknown one leaves the
    // stream untouched.
    UpdateIfNeeded();
    if (type < VT_NONE || type > VT_BOX2D)
        throw CEx("Error writing value: its type is unknown.");
    WriteChars(os, TypeName(type));
    WriteChar(os, ' ');
    FormatValue(os, false);
}

// Drops the old content, then allocates storage for the type named by the next word. An empty
// input gives an empty word, which matches no type and throws.
void CVal::ReadType(std::istream& is) {
    Reset();
    std::string word;
    ReadWord(is, word);
    type = NameToType(word);
    if (type == VT_UNKNOWN)
        throw CExUnknownType("");
    Allocate();
}

void CVal::ReadValue(std::istream& is) {
    ReadValue(is, false);
}

// schemaLine: a string default without quotes reads as the empty string, as the engine's
// definitions rely on.
void CVal::ReadValue(std::istream& is, bool schemaLine) {
    // Scopes nest on the same stream: when ReadRoot calls this, its own scope is already open and
    // stays the outermost.
    const ReadScope read(is);
    switch (type) {
    case VT_NONE:
        break;
    case VT_TABLE:
        GetTableRaw()->ReadFrom(is);
        break;
    case VT_INT:
        std::get<VT_INT>(data) = ReadElement<int>(is, type);
        break;
    case VT_FLOAT:
        std::get<VT_FLOAT>(data) = ReadElement<float>(is, type);
        break;
    case VT_DOUBLE:
        std::get<VT_DOUBLE>(data) = ReadElement<double>(is, type);
        break;
    case VT_STRING: {
        std::string& s = std::get<VT_STRING>(data);
        if (schemaLine) {
            // Without a quote the search runs to the end of the line, so the text stays empty and
            // Add finds no property words after it.
            if (SkipUntil(is, '"'))
                ReadQuotedTail(is, s);
            break;
        }
        if (SkipBlanksPeek(is) != '"')
            Malformed(type, "a quoted text expected");
        // The prefix is needed because a plain Get would find the path lookup of CVal first.
        TextIO::Get(is);
        if (!ReadQuotedTail(is, s))
            Malformed(type, "the text has no closing quote");
        break;
    }
    case VT_BOOL: {
        std::string word;
        if (!ReadWord(is, word))
            Malformed(type, "the word true or false expected");
        // Any word other than "true" reads as false, without an error.
        std::get<VT_BOOL>(data) = word == "true";
        break;
    }
    case VT_INTS:
        ReadRuns(is, type, std::get<VT_INTS>(data));
        break;
    case VT_FLOATS:
        ReadRuns(is, type, std::get<VT_FLOATS>(data));
        break;
    case VT_DOUBLES:
        ReadRuns(is, type, std::get<VT_DOUBLES>(data));
        break;
    case VT_STRINGS: {
        auto& v = std::get<VT_STRINGS>(data);
        // The lambda consumes the character it is given: a comma is dropped and adds nothing, and
        // a quote starts the next text.
        ReadList(is, type, v, [&](int c) {
            TextIO::Get(is);
            if (c == ',') // separator of the formatted form
                return;
            if (c != '"')
                Malformed(type, "a quoted text expected");
            std::string s;
            if (!ReadQuotedTail(is, s))
                Malformed(type, "a text has no closing quote");
            v.push_back(std::move(s));
        });
        break;
    }
    case VT_BOOLS: {
        auto& v = std::get<VT_BOOLS>(data);
        // Zero is false and every other number is true.
        ReadList(is, type, v, [&](int) { v.push_back(ReadElement<int>(is, type) != 0); });
        break;
    }
    case VT_BOX3D:
        ReadMath(is, type, std::get<VT_BOX3D>(data));
        break;
    case VT_VECTOR3D:
        ReadMath(is, type, std::get<VT_VECTOR3D>(data));
        break;
    case VT_MATRIX3D:
        ReadMath(is, type, std::get<VT_MATRIX3D>(data));
        break;
    case VT_BOX2D:
        ReadMath(is, type, std::get<VT_BOX2D>(data));
        break;
    default:
        throw CExUnknownType("");
    }
}

void CVal::ReadRoot(std::istream& is) {
    const ReadScope read(is);
    ReadType(is);
    ReadValue(is);
    // Only the outermost read insists on the end of input, because a nested value may be followed
    // by its siblings.
    if (read.IsOutermost() && SkipBlanksPeek(is) != kEof)
        throw CEx("Error reading value: text follows the end of the " + std::string(TypeName(type)) +
                  " value.");
}

void CVal::ReadFrom(std::istream& is) {
    // Read into a fresh node first, so that a malformed text leaves this node as it was.
    CVal fresh(is);
    Reset();
    type = fresh.type;
    data = std::move(fresh.data);
    // The table came from the local node and has to point to its new owner, or it would refer to
    // an object destroyed at the end of this function.
    if (CTable* t = GetTableRaw())
        t->owner = this;
}

// Gives the value without its type word: an int node 5 yields "5", while Save writes "int 5".
std::string CVal::ToString() const {
    std::ostringstream os;
    FormatValue(os, false);
    return os.str();
}

void CVal::Save(const std::string& path) const {
    // The whole text is made first: a tree that cannot be written leaves the old file as it was.
    std::ostringstream text;
    WriteTo(text);
    std::string reason;
    switch (ReplaceFileText(path, text.view(), &reason)) {
    case EFileReplace::Done:
        return;
    case EFileReplace::IsFolder:
        throw CEx("Error saving value: cannot open '" + path + "' for writing: it is a folder.");
    case EFileReplace::ReadOnly:
        throw CEx("Error saving value: '" + path + "' is read-only.");
    case EFileReplace::CannotOpen:
        throw CEx("Error saving value: cannot open '" + path + "' for writing" +
                  (reason.empty() ? "" : ": " + reason) + ".");
    // Leaves the switch for the general error below, which also catches a result that no case
    // names.
    case EFileReplace::WriteFailed:
        break;
    }
    throw CEx("Error saving value: writing '" + path + "' failed" + (reason.empty() ? "" : ": " + reason) +
              ".");
}

void CVal::Load(const std::string& path) {
    std::ifstream file(path);
    ReadFrom(file);
}

} // namespace NOMD
