/*
 * Keeps an ini document as a list of text lines that IniFile parses again for each query, so that
 * lines an edit does not touch keep their text. Loading decodes the bytes, notes encoding and line
 * end and splits the text; saving joins the lines and encodes them again. A lookup first finds the
 * section's span, then the key inside it, and the first match counts in both steps. IniLookup
 * applies the same rule once and keeps the result in hash tables. The profile functions at the end
 * hold no state between calls: they load the file, and a write saves it again.
 */
#include "platform/zarnutil/ini.h"

#include "platform/zarnutil/fileutil.h"
#include "platform/zarnutil/textcase.h"
#include "platform/zarnutil/utf.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unordered_set>

namespace ZarnSDK::Util {

namespace {

// 64 * 1048576 = 67108864 bytes; a file of exactly this size still loads. The error text in Load
// states the limit too, so change both together.
constexpr std::uintmax_t kMaxIniBytes = 64u << 20;

std::u16string_view Trim(std::u16string_view s) {
    return TrimBlanks(s);
}

// The section name of a "[name]" line, or nothing.
std::optional<std::u16string_view> SectionHeader(std::u16string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() != u'[')
        return std::nullopt;
    line.remove_prefix(1);
    // The closing bracket is optional and text after it is ignored: "[ab" and "[ab] x" both name
    // the section "ab".
    const auto close = line.find(u']');
    return Trim(close == std::u16string_view::npos ? line : line.substr(0, close));
}

// Both views point into the parsed line, so they must not be used after that line is changed,
// moved or erased.
struct KeyLine {
    std::u16string_view key;
    std::u16string_view value;
};

std::optional<KeyLine> ParseKeyLine(std::u16string_view line) {
    const auto body = Trim(line);
    // Just these lines are set aside by their first character. Others without '=' are no key lines
    // either; they stay in the document but no lookup sees them.
    if (body.empty() || body.front() == u';' || body.front() == u'[')
        return std::nullopt;
    // The first '=' splits the line, so "a = b=c" gives the key "a" and the value "b=c".
    const auto eq = body.find(u'=');
    if (eq == std::u16string_view::npos)
        return std::nullopt;
    return KeyLine{Trim(body.substr(0, eq)), Trim(body.substr(eq + 1))};
}

std::u16string StripQuotes(std::u16string_view value) {
    // One pair goes at most, and both ends must be the same quote. A lone quote is kept, since
    // front and back would then be one character and the length below would wrap: 1 - 2.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::u16string(value);
}

// Decoding and encoding again gives the same bytes exactly when they are valid UTF-8.
bool ValidUtf8(const std::string& bytes) {
    return Utf16ToUtf8(Utf8ToUtf16(bytes)) == bytes;
}

// Tries the byte order marks first, then UTF-8, and takes 8-bit text as the last resort, which
// accepts any bytes. A UTF-16 file has to be caught by its mark: FF is not valid in UTF-8, so it
// would otherwise end up as 8-bit text. Pure ASCII counts as UTF-8.
std::u16string Decode(const std::string& bytes, IniFile::Encoding& encoding) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        encoding = IniFile::Encoding::Utf16Le;
        std::u16string text;
        text.reserve(bytes.size() / 2);
        // Low byte first: 41 00 becomes 0x0041. The condition needs a whole pair, so an odd last
        // byte is dropped.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text.push_back(static_cast<MCHAR>(static_cast<unsigned char>(bytes[i]) |
                                              (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        return text;
    }
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        encoding = IniFile::Encoding::Utf8Bom;
        return Utf8ToUtf16(std::string_view(bytes).substr(3));
    }
    // As ValidUtf8, keeping the decoded text.
    if (std::u16string text = Utf8ToUtf16(bytes); Utf16ToUtf8(text) == bytes) {
        encoding = IniFile::Encoding::Utf8;
        return text;
    }
    // Not UTF-8: an 8-bit file is kept byte for byte rather than damaged by replacement characters.
    encoding = IniFile::Encoding::Latin1;
    std::u16string text;
    text.reserve(bytes.size());
    for (unsigned char c : bytes)
        text.push_back(c);
    return text;
}

// The inverse of Decode. The caller's encoding value is not changed when 8-bit text has to be
// written as marked UTF-8; the next Load finds the mark and sets it.
std::string Encode(const std::u16string& text, IniFile::Encoding encoding) {
    switch (encoding) {
    case IniFile::Encoding::Utf16Le: {
        std::string bytes = "\xFF\xFE";
        for (MCHAR c : text) {
            bytes.push_back(static_cast<char>(c & 0xFF));
            bytes.push_back(static_cast<char>(c >> 8));
        }
        return bytes;
    }
    case IniFile::Encoding::Latin1:
        if (std::all_of(text.begin(), text.end(), [](MCHAR c) { return c < 0x100; })) {
            std::string bytes;
            for (MCHAR c : text)
                bytes.push_back(static_cast<char>(c));
            // 8-bit text that reads as UTF-8 once the edit took out its last stray byte would be read
            // back as other characters.
            const bool plain = std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 0; });
            // For example, a file with the bytes C3 A9 in one line and FF in another loads as
            // 8-bit text. Once the line with FF is removed, the rest would load as UTF-8 and C3 A9
            // would become one character instead of two, so the marked form is written. Plain
            // ASCII reads the same either way and needs no mark.
            if (plain || !ValidUtf8(bytes))
                return bytes;
        }
        // Text that 8 bits cannot hold turns the file into UTF-8, marked so that readers know.
        return "\xEF\xBB\xBF" + Utf16ToUtf8(text);
    case IniFile::Encoding::Utf8Bom:
        return "\xEF\xBB\xBF" + Utf16ToUtf8(text);
    case IniFile::Encoding::Utf8:
        break;
    }
    return Utf16ToUtf8(text);
}

std::u16string View(const MCHAR* s) {
    return s ? std::u16string(s) : std::u16string();
}

// Copies one text into a caller buffer: truncated to size - 1 units plus the terminator.
DWORD CopyOut(std::u16string_view text, MCHAR* out, DWORD size) {
    if (!out || size == 0)
        return 0;
    // One unit is reserved for the terminator: "hello" into a buffer of 4 gives "hel" and returns
    // 3.
    const size_t n = std::min<size_t>(text.size(), size - 1);
    std::copy_n(text.begin(), n, out);
    out[n] = 0;
    return static_cast<DWORD>(n);
}

// Copies a list as NUL-separated texts ending in a second NUL; a list that does not fit is cut and
// still ends in two NULs, and the result is size - 2.
DWORD CopyList(const std::vector<std::u16string>& items, MCHAR* out, DWORD size) {
    if (!out || size == 0)
        return 0;
    if (size == 1) {
        out[0] = 0;
        return 0;
    }
    std::u16string joined;
    for (const auto& item : items) {
        joined += item;
        joined.push_back(0);
    }
    // The list needs one unit beyond the joined texts, for the second NUL. "ab" and "cd" join to 6
    // units and need 7. With a size of 5, the code below copies "ab", its NUL and "c" cut off by
    // position: 3 units, then two NULs, and returns 3.
    if (joined.size() + 1 <= size) {
        std::copy(joined.begin(), joined.end(), out);
        out[joined.size()] = 0;
        return static_cast<DWORD>(joined.size() == 0 ? 0 : joined.size());
    }
    std::copy_n(joined.begin(), size - 2, out);
    out[size - 2] = 0;
    out[size - 1] = 0;
    return size - 2;
}

} // namespace

std::filesystem::path ToFsPath(std::u16string_view path) {
    return std::filesystem::path(Utf16ToUtf8(path));
}

bool IniFile::Load(const std::filesystem::path& file, std::string* error) {
    // The state of an earlier document goes first, so that a missing or unreadable file leaves an
    // empty document that would be saved as UTF-8 with "\n".
    lines_.clear();
    encoding_ = Encoding::Utf8;
    eol_ = u"\n";
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return true;
    const auto fail = [&](const std::string& why) {
        lines_.clear();
        if (error)
            *error = why;
        return false;
    };
    if (std::filesystem::is_directory(file, ec))
        return fail("is a folder");
    const auto bytesOnDisk = std::filesystem::file_size(file, ec);
    if (ec)
        return fail(ec.message());
    // Checked before the buffer below is allocated, since that takes the whole size at once.
    if (bytesOnDisk > kMaxIniBytes)
        return fail("larger than 64 MiB");
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return fail(std::strerror(errno));
    std::string bytes(static_cast<size_t>(bytesOnDisk), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad())
        return fail("read error");
    bytes.resize(static_cast<size_t>(in.gcount())); // a file that shrank meanwhile
    const std::u16string text = Decode(bytes, encoding_);
    // One "\r\n" anywhere decides for the whole document: a file with mixed line ends is saved
    // with "\r\n" on each line.
    if (text.find(u"\r\n") != std::u16string::npos)
        eol_ = u"\r\n";
    size_t start = 0;
    // Each '\n' ends a line instead of starting another, so "a\n" gives one line and "a\n\n" gives
    // "a" and an empty one. A last line without '\n' is taken as well.
    while (start < text.size()) {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos)
            end = text.size();
        std::u16string line = text.substr(start, end - start);
        // Every carriage return at a line's end goes: one kept would meet the "\n" written after the
        // line and read back as a line end of its own, so that a saved file did not load to itself.
        while (!line.empty() && line.back() == u'\r')
            line.pop_back();
        lines_.push_back(std::move(line));
        start = end + 1;
    }
    return true;
}

bool IniFile::Save(const std::filesystem::path& file, std::string* error) const {
    std::u16string text;
    // Each line gets a line end, the last one too, so a file that lacked its final one gains it on
    // the first save.
    for (const auto& line : lines_) {
        text += line;
        text += eol_;
    }
    return ReplaceFileContents(file, Encode(text, encoding_), error);
}

// Does not look for an existing section of that name. A second one would be written, but Value and
// IniLookup would see just the first.
void IniFile::AppendSection(std::u16string_view section) {
    lines_.push_back(u"[" + std::u16string(Trim(section)) + u"]");
}

void IniFile::AppendValue(std::u16string_view key, std::u16string_view value) {
    std::u16string text(Trim(key));
    text += u'=';
    // The value goes in as given. Surrounding blanks are lost on the next read unless the caller
    // puts quotes around them.
    text += value;
    lines_.push_back(std::move(text));
}

std::optional<IniFile::Span> IniFile::FindSection(std::u16string_view section) const {
    const auto wanted = Trim(section);
    for (size_t i = 0; i < lines_.size(); ++i) {
        const auto name = SectionHeader(lines_[i]);
        if (!name || !EqualsNoCase(*name, wanted))
            continue;
        // The span is half open and runs to the next header of whatever name, or to the end of the
        // document. It includes comments and blank lines that stand before that header.
        size_t end = i + 1;
        while (end < lines_.size() && !SectionHeader(lines_[end]))
            ++end;
        return Span{i, end};
    }
    return std::nullopt;
}

std::optional<size_t> IniFile::FindKey(const Span& span, std::u16string_view key) const {
    const auto wanted = Trim(key);
    // Starts after the header and stays below the span's end, so a key of the same name in another
    // section is not found. The index is valid until lines are inserted or erased.
    for (size_t i = span.header + 1; i < span.end; ++i) {
        const auto parsed = ParseKeyLine(lines_[i]);
        if (parsed && EqualsNoCase(parsed->key, wanted))
            return i;
    }
    return std::nullopt;
}

bool IniFile::HasSection(std::u16string_view section) const {
    return FindSection(section).has_value();
}

std::vector<std::u16string> IniFile::SectionNames() const {
    std::vector<std::u16string> names;
    for (const auto& line : lines_) {
        const auto name = SectionHeader(line);
        if (!name)
            continue;
        const bool seen =
            std::any_of(names.begin(), names.end(), [&](const auto& n) { return EqualsNoCase(n, *name); });
        if (!seen)
            names.emplace_back(*name);
    }
    return names;
}

namespace {

// Hash tables need one spelling per name, so texts that differ in case must fold to the same key.
// Other lookups compare with EqualsNoCase; the two have to agree on what is equal, or IniLookup
// and SetValues would pick other lines than Value and SetValue.
std::u16string Folded(std::u16string_view text) {
    std::u16string folded(text);
    for (MCHAR& c : folded)
        c = FoldCase(c);
    return folded;
}

} // namespace

std::vector<std::u16string> IniFile::KeyNames(std::u16string_view section) const {
    std::vector<std::u16string> keys;
    const auto span = FindSection(section);
    if (!span)
        return keys;
    // A key written twice is listed once; a set, so that a long section is not quadratic.
    std::unordered_set<std::u16string> seen;
    for (size_t i = span->header + 1; i < span->end; ++i) {
        const auto parsed = ParseKeyLine(lines_[i]);
        if (parsed && seen.insert(Folded(parsed->key)).second)
            keys.emplace_back(parsed->key);
    }
    return keys;
}

std::optional<std::u16string> IniFile::Value(std::u16string_view section, std::u16string_view key) const {
    const auto span = FindSection(section);
    if (!span)
        return std::nullopt;
    const auto line = FindKey(*span, key);
    if (!line)
        return std::nullopt;
    // FindKey returns only lines that ParseKeyLine accepts, so the result can be dereferenced
    // without a test.
    return StripQuotes(ParseKeyLine(lines_[*line])->value);
}

void IniFile::SetValue(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
    std::u16string text(Trim(key));
    text += u'=';
    text += value;
    auto span = FindSection(section);
    if (!span) {
        lines_.push_back(u"[" + std::u16string(Trim(section)) + u"]");
        lines_.push_back(std::move(text));
        return;
    }
    // The whole line is replaced, so the key takes the caller's spelling and blanks around '=' are
    // lost. Further lines with the same key stay, hidden behind the first.
    if (const auto line = FindKey(*span, key)) {
        lines_[*line] = std::move(text);
        return;
    }
    // After the section's last key line, so that blank lines and comments before the next section stay there.
    size_t at = span->header + 1;
    for (size_t i = span->header + 1; i < span->end; ++i) {
        if (ParseKeyLine(lines_[i]))
            at = i + 1;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(text));
}

void IniFile::SetValues(std::u16string_view section,
                        const std::vector<std::pair<std::u16string, std::u16string>>& keyValues) {
    auto span = FindSection(section);
    if (!span) {
        lines_.push_back(u"[" + std::u16string(Trim(section)) + u"]");
        // The new header is the last line, so the span is empty and new keys land behind it.
        span = Span{lines_.size() - 1, lines_.size()};
    }
    // The first line of each key, and where new keys go: after the section's last key line.
    std::unordered_map<std::u16string, size_t> lineOf;
    size_t at = span->header + 1;
    for (size_t i = span->header + 1; i < span->end; ++i) {
        if (const auto parsed = ParseKeyLine(lines_[i])) {
            // try_emplace keeps the first index, so that a key written twice is changed where
            // Value reads it.
            lineOf.try_emplace(Folded(parsed->key), i);
            at = i + 1;
        }
    }
    // New lines wait here until the loop is done. Inserting them at once would shift lines and
    // make the indices in lineOf wrong.
    std::vector<std::u16string> added;
    std::unordered_map<std::u16string, size_t> addedOf;
    for (const auto& [key, value] : keyValues) {
        std::u16string text(Trim(key));
        text += u'=';
        text += value;
        const std::u16string folded = Folded(Trim(key));
        if (const auto it = lineOf.find(folded); it != lineOf.end())
            lines_[it->second] = std::move(text);
        else if (const auto a = addedOf.find(folded); a != addedOf.end())
            added[a->second] = std::move(text);
        else {
            addedOf.emplace(folded, added.size());
            added.push_back(std::move(text));
        }
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(added.begin()),
                  std::make_move_iterator(added.end()));
}

bool IniFile::RemoveKey(std::u16string_view section, std::u16string_view key) {
    const auto span = FindSection(section);
    if (!span)
        return false;
    const auto line = FindKey(*span, key);
    if (!line)
        return false;
    // One line goes per call. If the key was written twice, the second line becomes the one that
    // Value finds.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*line));
    return true;
}

bool IniFile::RemoveSection(std::u16string_view section) {
    const auto span = FindSection(section);
    if (!span)
        return false;
    // Takes the header and the lines up to the next header, comments included. A later section of
    // the same name then becomes the visible one.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(span->header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(span->end));
    return true;
}

IniLookup::IniLookup(const IniFile& ini) {
    // Only the first section of a name counts, and in it only the first line of a key, as for Value().
    std::unordered_map<std::u16string, std::u16string>* current = nullptr;
    for (const auto& line : ini.lines_) {
        if (const auto name = SectionHeader(line)) {
            auto [it, added] = sections_.try_emplace(Folded(*name));
            // Null while inside a repeated section, so its keys are skipped, as are key lines
            // before the first header. The pointer stays good while more sections are added,
            // because unordered_map does not move its elements when it rehashes.
            current = added ? &it->second : nullptr;
            if (added)
                names_.emplace_back(*name);
            continue;
        }
        if (!current)
            continue;
        if (const auto parsed = ParseKeyLine(line))
            current->try_emplace(Folded(parsed->key), StripQuotes(parsed->value));
    }
}

std::optional<std::u16string_view> IniLookup::Value(std::u16string_view section,
                                                    std::u16string_view key) const {
    const auto s = sections_.find(Folded(Trim(section)));
    if (s == sections_.end())
        return std::nullopt;
    const auto k = s->second.find(Folded(Trim(key)));
    if (k == s->second.end())
        return std::nullopt;
    // The view points into the table, so it is valid only as long as this lookup exists.
    return std::u16string_view(k->second);
}

int ParseProfileInt(std::u16string_view text) {
    size_t i = 0;
    // Skips control characters as well as blanks, as everything up to U+0020 counts.
    while (i < text.size() && text[i] <= u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    unsigned base = 10;
    // A prefix needs a second character, so "0" alone is read as decimal. A leading zero does not
    // mean octal: "010" is 10, while "0o10" is 8.
    if (i + 1 < text.size() && text[i] == u'0') {
        switch (text[i + 1]) {
        case u'x':
        case u'X':
            base = 16;
            break;
        case u'o':
            base = 8;
            break;
        case u'b':
            base = 2;
            break;
        default:
            break;
        }
        if (base != 10)
            i += 2;
    }
    std::uint32_t value = 0; // wraps like the host's reader
    for (; i < text.size(); ++i) {
        const MCHAR c = text[i];
        unsigned digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            break;
        // Letters count as digits only where the base allows them: "12ab" stops at 'a' and gives
        // 12, and "0b12" stops at '2' and gives 1.
        if (digit >= base)
            break;
        value = value * base + digit;
    }
    // Negation is done unsigned, where wrapping is defined. "-0x1F" gives 31 and then -31;
    // "4294967295" becomes -1.
    return static_cast<int>(negative ? 0u - value : value);
}

DWORD GetPrivateProfileStringW(const MCHAR* section, const MCHAR* key, const MCHAR* defaultValue, MCHAR* out,
                               DWORD size, const MCHAR* file) {
    IniFile ini;
    // The result can be ignored, since a failed load leaves an empty document and the caller gets
    // the default or an empty list.
    ini.Load(ToFsPath(View(file)));
    if (!section)
        return CopyList(ini.SectionNames(), out, size);
    if (!key)
        return CopyList(ini.KeyNames(section), out, size);
    // A key that is present with an empty value returns the empty text, not the default;
    // GetPrivateProfileIntW treats that case the other way.
    if (const auto value = ini.Value(section, key))
        return CopyOut(*value, out, size);
    std::u16string fallback = View(defaultValue);
    // Only the default loses its trailing spaces here, and only U+0020; tabs and leading spaces
    // stay.
    while (!fallback.empty() && fallback.back() == u' ')
        fallback.pop_back();
    return CopyOut(fallback, out, size);
}

UINT GetPrivateProfileIntW(const MCHAR* section, const MCHAR* key, int defaultValue, const MCHAR* file) {
    if (!section || !key)
        return static_cast<UINT>(defaultValue);
    IniFile ini;
    ini.Load(ToFsPath(View(file)));
    const auto value = ini.Value(section, key);
    // A value that is there but holds no number does not give the default: "abc" is parsed and
    // yields 0.
    if (!value || value->empty())
        return static_cast<UINT>(defaultValue);
    return static_cast<UINT>(ParseProfileInt(*value));
}

DWORD GetPrivateProfileSectionNamesW(MCHAR* out, DWORD size, const MCHAR* file) {
    IniFile ini;
    ini.Load(ToFsPath(View(file)));
    return CopyList(ini.SectionNames(), out, size);
}

BOOL WritePrivateProfileStringW(const MCHAR* section, const MCHAR* key, const MCHAR* value,
                                const MCHAR* file) {
    if (!section || !file)
        return FALSE;
    const auto path = ToFsPath(View(file));
    IniFile ini;
    if (!ini.Load(path))
        return FALSE; // never overwrite a file that could not be read
    // The null key is tested first, so it removes the section even when a value is passed. An
    // empty but non-null value is stored as "key=".
    if (!key)
        ini.RemoveSection(section);
    else if (!value)
        ini.RemoveKey(section, key);
    else
        ini.SetValue(section, key, value);
    // The file is saved even when there was nothing to remove, so the result tells whether the
    // write worked, not whether the key existed.
    return ini.Save(path) ? TRUE : FALSE;
}

} // namespace ZarnSDK::Util
