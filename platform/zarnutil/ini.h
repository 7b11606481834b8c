#pragma once
// Ini files with the host's semantics: sections and keys match without regard to case, values lose
// surrounding blanks and one pair of matching quotes on read, and a rewrite keeps every other line,
// the file's encoding and its line ends.

#include "platform/win/wintypes.h"
#include "platform/zarnutil/strbasic.h"
#include "platform/zarnutil/zarnutil_export.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ZarnSDK::Util {

class ZARNUTIL_EXPORT IniFile {
public:
    enum class Encoding { Utf8, Utf8Bom, Utf16Le, Latin1 };

    // A missing file gives an empty document and true; a file that exists but cannot be read gives false,
    // an empty document and the reason in `error`.
    bool Load(const std::filesystem::path& file, std::string* error = nullptr);
    // Writes the whole document through a temporary file that replaces `file` only once complete.
    bool Save(const std::filesystem::path& file, std::string* error = nullptr) const;

    bool HasSection(std::u16string_view section) const;
    // Names as written in the file, in file order; a section listed twice appears once.
    std::vector<std::u16string> SectionNames() const;
    std::vector<std::u16string> KeyNames(std::u16string_view section) const;
    std::optional<std::u16string> Value(std::u16string_view section, std::u16string_view key) const;

    // Replaces the key's line, or adds the key at the end of its section, or adds the section at the end.
    void SetValue(std::u16string_view section, std::u16string_view key, std::u16string_view value);
    // SetValue for each pair in turn, in one pass over the section.
    void SetValues(std::u16string_view section,
                   const std::vector<std::pair<std::u16string, std::u16string>>& keyValues);
    bool RemoveKey(std::u16string_view section, std::u16string_view key);
    bool RemoveSection(std::u16string_view section);

    // For writing a document anew, line by line without searching: a section header at the end, and a
    // key line at the end (in the last section).
    void AppendSection(std::u16string_view section);
    void AppendValue(std::u16string_view key, std::u16string_view value);

    Encoding GetEncoding() const { return encoding_; }

private:
    friend class IniLookup;
    struct Span {
        size_t header = 0; // index of the "[section]" line
        size_t end = 0;    // one past the section's last line
    };
    std::optional<Span> FindSection(std::u16string_view section) const;
    std::optional<size_t> FindKey(const Span& span, std::u16string_view key) const;

    std::vector<std::u16string> lines_;
    Encoding encoding_ = Encoding::Utf8;
    std::u16string eol_ = u"\n";
};

// What SectionNames and Value answer for a document, gathered in one pass, for readers of
// many values. It does not follow later changes of the document.
class ZARNUTIL_EXPORT IniLookup {
public:
    explicit IniLookup(const IniFile& ini);

    // Names as written in the file, in file order; a section listed twice appears once.
    const std::vector<std::u16string>& SectionNames() const { return names_; }
    std::optional<std::u16string_view> Value(std::u16string_view section, std::u16string_view key) const;

private:
    std::unordered_map<std::u16string, std::unordered_map<std::u16string, std::u16string>> sections_;
    std::vector<std::u16string> names_;
};

// The host's private-profile functions over IniFile, with the Windows buffer conventions: lists are
// NUL-separated and end with a second NUL, results are truncated to the buffer and the copied length is
// returned. A null section lists the sections, a null key the section's keys. Writing a null key removes
// the section, a null value the key.
ZARNUTIL_EXPORT DWORD GetPrivateProfileStringW(const MCHAR* section, const MCHAR* key,
                                               const MCHAR* defaultValue, MCHAR* out, DWORD size,
                                               const MCHAR* file);
// The value read as an integer: optional sign, then decimal or a 0x, 0o or 0b prefix, up to the first
// character that does not fit (0 when none does); the default when the key is missing or empty.
ZARNUTIL_EXPORT UINT GetPrivateProfileIntW(const MCHAR* section, const MCHAR* key, int defaultValue,
                                           const MCHAR* file);
ZARNUTIL_EXPORT DWORD GetPrivateProfileSectionNamesW(MCHAR* out, DWORD size, const MCHAR* file);
ZARNUTIL_EXPORT BOOL WritePrivateProfileStringW(const MCHAR* section, const MCHAR* key, const MCHAR* value,
                                                const MCHAR* file);

// The integer rule of GetPrivateProfileIntW applied to a text.
ZARNUTIL_EXPORT int ParseProfileInt(std::u16string_view text);

// UTF-16 host path to a file-system path (UTF-8).
ZARNUTIL_EXPORT std::filesystem::path ToFsPath(std::u16string_view path);

} // namespace ZarnSDK::Util
