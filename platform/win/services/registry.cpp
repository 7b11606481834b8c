/*
 * Keeps a registry as four trees of keys, one JSON file for each root key, and answers the Reg
 * functions from them. A call that works on a key goes through OnKey, which takes the one lock,
 * turns the handle into a root key and a path, reads the file again when it changed on disk, and
 * hands the key it found to the call's own lambda. Calls that change a tree write its whole file
 * before they report success. Handles hold paths instead of pointers, so they outlive a reload.
 * Text is UTF-16 in the trees and UTF-8 in the files.
 */
#include "platform/win/services/winreg.h"

#include "platform/zarnutil/fileutil.h"
#include "platform/zarnutil/textcase.h"
#include "platform/zarnutil/utf.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

using nlohmann::json;
using ZarnSDK::Util::Utf16ToUtf8;
using ZarnSDK::Util::Utf8ToUtf16;

namespace {

// Both name limits count UTF-16 units without a terminator.
constexpr size_t kMaxKeyName = 255;
constexpr size_t kMaxValueName = 16383;
// Bounds the recursion of KeyFrom, so that a deeply nested file ends in a load error and not in an
// exhausted stack.
constexpr int kMaxDepth = 512;

// Names are compared in this form. Each unit is folded by itself, so the folded name is as long as
// the given one. Map lookups need a folded name; an unfolded one would miss its entry.
std::u16string Fold(std::u16string_view s) {
    std::u16string folded(s);
    for (auto& c : folded)
        c = ZarnSDK::Util::FoldCase(c);
    return folded;
}

// The bytes are kept as the caller of the API sees them: numbers low byte first, strings as UTF-16
// with their terminators. The name keeps its written case, while the map key beside it is folded.
struct Value {
    std::u16string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
};

struct Key {
    std::u16string name;
    std::map<std::u16string, Key> keys;     // by folded name, so that they enumerate in name order
    std::map<std::u16string, Value> values; // by folded name
};

// --- Raw value bytes ---

std::vector<BYTE> Utf16Bytes(std::u16string_view text) {
    // "A" becomes 41 00 00 00: the unit's low byte first, then a terminator of two zero bytes.
    // Empty text still gives the two bytes of the terminator.
    std::vector<BYTE> bytes;
    bytes.reserve((text.size() + 1) * 2);
    for (char16_t c : text) {
        bytes.push_back(static_cast<BYTE>(c & 0xFF));
        bytes.push_back(static_cast<BYTE>(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

std::u16string Utf16Units(const BYTE* data, size_t size) {
    // Halving the size drops an odd last byte: three bytes give one unit.
    std::u16string units(size / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    return units;
}

// Each string brings its own terminator and one more ends the list: "a" and "b" give five units,
// so 10 bytes. An empty list is the final terminator alone, 2 bytes.
std::vector<BYTE> MultiBytes(const std::vector<std::u16string>& items) {
    std::vector<BYTE> bytes;
    for (const auto& item : items) {
        const auto one = Utf16Bytes(item);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

// The strings of a REG_MULTI_SZ body: NUL-separated, the list ended by an empty string.
std::vector<std::u16string> MultiItems(const std::vector<BYTE>& bytes) {
    std::vector<std::u16string> items;
    const std::u16string units = Utf16Units(bytes.data(), bytes.size());
    size_t start = 0;
    while (start < units.size()) {
        // Without a further NUL, find answers npos, and min turns that into the end of the text,
        // so a last string lacking its terminator is still taken.
        const size_t end = std::min(units.find(u'\0', start), units.size());
        // An empty string ends the list, so units after a double NUL are ignored: "a", NUL, NUL,
        // "b" gives only "a".
        if (end == start)
            break;
        items.push_back(units.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

// Low byte first whatever the machine's own order: 258 in 4 bytes is 02 01 00 00. The size must
// not exceed 8, since a shift by 64 or more is undefined; the callers pass 4 or 8.
std::vector<BYTE> NumberBytes(std::uint64_t v, size_t size) {
    std::vector<BYTE> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<BYTE>(v >> (8 * i));
    return bytes;
}

// The reverse of NumberBytes: 02 01 00 00 gives 258. Bytes beyond the eighth are left out, as they
// would shift past the width of the result.
std::uint64_t BytesNumber(const std::vector<BYTE>& bytes) {
    std::uint64_t v = 0;
    for (size_t i = 0; i < bytes.size() && i < 8; ++i)
        v |= std::uint64_t{bytes[i]} << (8 * i);
    return v;
}

// Text up to its terminator (a stored string always has exactly one).
std::u16string StringOf(const std::vector<BYTE>& bytes) {
    std::u16string units = Utf16Units(bytes.data(), bytes.size());
    // Only NULs at the end are removed; one in the middle of the text stays.
    while (!units.empty() && units.back() == u'\0')
        units.pop_back();
    return units;
}

// %NAME% replaced by the environment variable; unknown names stay as written.
std::u16string Expand(std::u16string_view text) {
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find(u'%', i);
        // When there is no opening percent sign, close takes its npos as well, so one test covers
        // both a missing opening and a missing closing sign. "100%" is therefore copied unchanged.
        const size_t close = open == std::u16string_view::npos ? open : text.find(u'%', open + 1);
        if (close == std::u16string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, open - i));
        const std::u16string_view name = text.substr(open + 1, close - open - 1);
        // "%%" has an empty name, which is not looked up and stays as two percent signs.
        const char* value = name.empty() ? nullptr : std::getenv(Utf16ToUtf8(name).c_str());
        if (value) {
            out += Utf8ToUtf16(value);
        } else {
            out.append(text.substr(open, close - open + 1));
        }
        // The search goes on behind the closing sign, so that sign never opens another name. With
        // X undefined, "%X%HOME%" copies "%X%" and then finds no pair in "HOME%", which stays as
        // written. A replaced value is not expanded again either.
        i = close + 1;
    }
    return out;
}

// --- Files ---

constexpr std::array<std::pair<DWORD, const char*>, 7> kTypeNames = {{{REG_NONE, "REG_NONE"},
                                                                      {REG_SZ, "REG_SZ"},
                                                                      {REG_EXPAND_SZ, "REG_EXPAND_SZ"},
                                                                      {REG_BINARY, "REG_BINARY"},
                                                                      {REG_DWORD, "REG_DWORD"},
                                                                      {REG_MULTI_SZ, "REG_MULTI_SZ"},
                                                                      {REG_QWORD, "REG_QWORD"}}};

std::optional<DWORD> TypeNamed(const std::string& name) {
    for (const auto& [type, text] : kTypeNames) {
        if (name == text)
            return type;
    }
    return std::nullopt;
}

// The fallback is not reached by stored values: ValueFrom takes its types from this same table and
// RegSetValueExW refuses types outside it.
const char* TypeName(DWORD type) {
    for (const auto& [t, text] : kTypeNames) {
        if (t == type)
            return text;
    }
    return "REG_NONE";
}

std::string Hex(const std::vector<BYTE>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (BYTE b : bytes) {
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 0xF]);
    }
    return text;
}

// Upper and lower case digits are accepted, so "0aFF" gives the bytes 0A FF. An empty string gives
// an empty list, which differs from nullopt, the answer to an odd length or a character that is no
// digit.
std::optional<std::vector<BYTE>> FromHex(const std::string& text) {
    if (text.size() % 2)
        return std::nullopt;
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::vector<BYTE> bytes;
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = digit(text[i]), lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes.push_back(static_cast<BYTE>(hi << 4 | lo));
    }
    return bytes;
}

// Thrown by ValueFrom and KeyFrom and caught in Load, so it does not leave the registry. The place
// is a dotted path into the document, such as "keys.Software.values.Version".
struct LoadError {
    std::string place;
    std::string problem;
};

// The library keeps signed, unsigned and floating numbers apart, so a non-negative signed number
// is converted here, while a negative one or 3.0 gives nullopt.
std::optional<std::uint64_t> Unsigned(const json& j) {
    if (j.is_number_unsigned())
        return j.get<std::uint64_t>();
    if (j.is_number_integer() && j.get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(j.get<std::int64_t>());
    return std::nullopt;
}

// A plain string is short for REG_SZ and a plain number for REG_DWORD; other types need the object
// form. ValueJson writes the same forms, so a value read from a file goes back with the same type.
// The name is left empty for KeyFrom to fill in.
Value ValueFrom(const json& j, const std::string& place) {
    Value v;
    if (j.is_string()) {
        v.type = REG_SZ;
        v.bytes = Utf16Bytes(Utf8ToUtf16(j.get<std::string>()));
        return v;
    }
    if (j.is_number()) {
        const auto n = Unsigned(j);
        if (!n || *n > 0xFFFFFFFFu)
            throw LoadError{place, "a number value is a REG_DWORD: a whole number from 0 to 4294967295"};
        v.type = REG_DWORD;
        v.bytes = NumberBytes(*n, 4);
        return v;
    }
    if (!j.is_object())
        throw LoadError{place, "a value is a string, a number or {\"type\": ..., \"data\": ...}"};
    // Unknown members are refused instead of skipped, because the next Save writes the file from
    // the tree and would lose them.
    for (const auto& [member, _] : j.items()) {
        if (member != "type" && member != "data")
            throw LoadError{place, "unknown member \"" + member + "\""};
    }
    // The test for presence comes first, since indexing a const object with a missing member is
    // undefined in this library.
    if (!j.contains("type") || !j["type"].is_string())
        throw LoadError{place + ".type", "missing or not a string"};
    const auto type = TypeNamed(j["type"].get<std::string>());
    if (!type)
        throw LoadError{place + ".type", "unknown value type \"" + j["type"].get<std::string>() + "\""};
    v.type = *type;
    // Missing data becomes null. The string, list and number types refuse null below, while
    // REG_BINARY and REG_NONE take it as an empty value.
    const json data = j.value("data", json());
    const std::string at = place + ".data";
    switch (v.type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        if (!data.is_string())
            throw LoadError{at, "a string value needs a string"};
        v.bytes = Utf16Bytes(Utf8ToUtf16(data.get<std::string>()));
        break;
    case REG_MULTI_SZ: {
        if (!data.is_array())
            throw LoadError{at, "REG_MULTI_SZ needs an array of strings"};
        std::vector<std::u16string> items;
        for (const auto& item : data) {
            // An empty item would read as the end of the list in MultiItems and hide the items
            // behind it.
            if (!item.is_string() || item.get<std::string>().empty())
                throw LoadError{at, "REG_MULTI_SZ needs an array of non-empty strings"};
            items.push_back(Utf8ToUtf16(item.get<std::string>()));
        }
        v.bytes = MultiBytes(items);
        break;
    }
    case REG_DWORD:
    case REG_QWORD: {
        const auto n = Unsigned(data);
        if (!n || (v.type == REG_DWORD && *n > 0xFFFFFFFFu))
            throw LoadError{at, v.type == REG_DWORD ? "REG_DWORD needs a whole number from 0 to 4294967295"
                                                    : "REG_QWORD needs a whole number from 0"};
        v.bytes = NumberBytes(*n, v.type == REG_DWORD ? 4 : 8);
        break;
    }
    default: {
        if (data.is_null())
            break;
        const auto bytes = data.is_string() ? FromHex(data.get<std::string>()) : std::nullopt;
        if (!bytes)
            throw LoadError{at, "binary data is a string of hexadecimal byte pairs"};
        v.bytes = *bytes;
    }
    }
    return v;
}

// Fills the key in place and calls itself for each subkey. An error can leave the tree half
// filled, so the caller has to discard it, as Load does.
void KeyFrom(const json& j, Key& key, const std::string& place, int depth) {
    if (depth > kMaxDepth)
        throw LoadError{place, "keys nested too deep"};
    if (!j.is_object())
        throw LoadError{place, "a key is an object with \"keys\" and \"values\""};
    for (const auto& [member, body] : j.items()) {
        const bool isKeys = member == "keys";
        if (!isKeys && member != "values")
            throw LoadError{place, "unknown member \"" + member + "\""};
        if (!body.is_object())
            throw LoadError{place + "." + member, "not an object"};
        for (const auto& [name, item] : body.items()) {
            // At the top the place is empty and gets no leading dot: "keys.Software". One level
            // down it is put in front: "keys.Software.keys.Vendor".
            const std::string at = (place.empty() ? "" : place + ".") + member + "." + name;
            const std::u16string wide = Utf8ToUtf16(name);
            const std::u16string folded = Fold(wide);
            if (isKeys) {
                // A backslash separates names in SplitPath, so a key whose name held one could not
                // be reached by any path.
                if (wide.empty() || wide.size() > kMaxKeyName || wide.find(u'\\') != std::u16string::npos)
                    throw LoadError{at, "a key name has 1 to 255 characters and no backslash"};
                // JSON sees "Run" and "RUN" as two members, but they fold to one map entry.
                // Without this test the later one would be merged into the earlier.
                if (key.keys.count(folded))
                    throw LoadError{at, "a second key of that name (names match without regard to case)"};
                // The reference stays good during the recursion, because adding entries to a
                // std::map does not move the others.
                Key& child = key.keys[folded];
                child.name = wide;
                KeyFrom(item, child, at, depth + 1);
            } else {
                if (wide.size() > kMaxValueName)
                    throw LoadError{at, "a value name has at most 16383 characters"};
                if (key.values.count(folded))
                    throw LoadError{at, "a second value of that name (names match without regard to case)"};
                Value v = ValueFrom(item, at);
                v.name = wide;
                key.values[folded] = std::move(v);
            }
        }
    }
}

// The counterpart of ValueFrom. REG_SZ and REG_DWORD use the short forms; a REG_QWORD has to name
// its type, as a plain number would be read back as a REG_DWORD, or refused above 4294967295.
json ValueJson(const Value& v) {
    switch (v.type) {
    case REG_SZ:
        // The terminator is left off in the file and put back by Utf16Bytes on reading.
        return Utf16ToUtf8(StringOf(v.bytes));
    case REG_DWORD:
        return BytesNumber(v.bytes);
    case REG_EXPAND_SZ:
        return {{"type", TypeName(v.type)}, {"data", Utf16ToUtf8(StringOf(v.bytes))}};
    case REG_QWORD:
        return {{"type", TypeName(v.type)}, {"data", BytesNumber(v.bytes)}};
    case REG_MULTI_SZ: {
        json items = json::array();
        for (const auto& item : MultiItems(v.bytes))
            items.push_back(Utf16ToUtf8(item));
        return {{"type", TypeName(v.type)}, {"data", items}};
    }
    default:
        return {{"type", TypeName(v.type)}, {"data", Hex(v.bytes)}};
    }
}

// Empty groups are left out, so a key with neither subkeys nor values is written as {}, which
// KeyFrom accepts.
json KeyJson(const Key& key) {
    json j = json::object();
    if (!key.keys.empty()) {
        json keys = json::object();
        // The file gets the name as it was written; the folded form is only the map's key and is
        // built again on loading.
        for (const auto& [_, child] : key.keys)
            keys[Utf16ToUtf8(child.name)] = KeyJson(child);
        j["keys"] = std::move(keys);
    }
    if (!key.values.empty()) {
        json values = json::object();
        for (const auto& [_, v] : key.values)
            values[Utf16ToUtf8(v.name)] = ValueJson(v);
        j["values"] = std::move(values);
    }
    return j;
}

// --- Root keys and handles ---

struct Hive {
    explicit Hive(const char* n) : name(n) {}
    const char* name;
    Key root;
    bool read = false; // the file's state below is known
    bool exists = false;
    std::filesystem::file_time_type stamp{};
    std::uintmax_t size = 0;
    std::string error; // set while the file is not sound
};

// Names a key by its path because Refresh may replace the whole tree, which would leave a stored
// Key pointer dangling. The path is followed anew on each use.
struct OpenKey {
    int hive = 0;
    std::vector<std::u16string> path; // folded names from the root key
    REGSAM access = 0;
};

constexpr int kCurrentUser = 1; // the one root key of the user's own; the others are the machine's

// The mutex guards all the other members. The methods do not lock; their callers hold it already.
// As it is not recursive, code running under OnKey must not call a Reg function or one of the
// folder functions below.
struct Registry {
    std::mutex mutex;
    std::optional<std::filesystem::path> machineFolder;
    std::optional<std::filesystem::path> userFolder;
    // The order matters: Handle uses the low digits of a predefined handle as the index here, and
    // kCurrentUser has to point at HKEY_CURRENT_USER.
    std::array<Hive, 4> hives{Hive("HKEY_CLASSES_ROOT"), Hive("HKEY_CURRENT_USER"),
                              Hive("HKEY_LOCAL_MACHINE"), Hive("HKEY_USERS")};
    std::unordered_map<HKEY, std::unique_ptr<OpenKey>> open;
    std::string lastError;

    std::filesystem::path MachineFolder() const {
        return machineFolder ? *machineFolder : ZarnSDK::Util::DefaultMachineRoot() / "registry";
    }
    std::filesystem::path UserFolder() const {
        return userFolder ? *userFolder : ZarnSDK::Util::DefaultHostRoot() / "registry";
    }
    std::filesystem::path FileOf(const Hive& hive) const {
        // The user's root key is recognised by its address, so the argument must be an element of
        // hives; a copy would be looked for in the machine's folder.
        const bool user = &hive == &hives[kCurrentUser];
        return (user ? UserFolder() : MachineFolder()) / (std::string(hive.name) + ".json");
    }
    // Only marks the root keys as unread. The next Refresh loads them, from the new folder if that
    // has changed.
    void Forget(bool machine, bool user) {
        for (size_t i = 0; i < hives.size(); ++i) {
            if (static_cast<int>(i) == kCurrentUser ? user : machine)
                hives[i].read = false;
        }
    }

    // Reads the root key's file again when it changed on disk.
    LSTATUS Refresh(Hive& hive) {
        const auto file = FileOf(hive);
        std::error_code ec;
        const bool exists = std::filesystem::is_regular_file(file, ec);
        const auto stamp =
            exists ? std::filesystem::last_write_time(file, ec) : std::filesystem::file_time_type{};
        const auto size = exists ? std::filesystem::file_size(file, ec) : 0;
        // The file counts as changed when its existence, time or size differs from what was noted.
        // The first call has read == false and always loads.
        if (!hive.read || exists != hive.exists || stamp != hive.stamp || size != hive.size) {
            hive.read = true;
            hive.exists = exists;
            hive.stamp = stamp;
            hive.size = size;
            // The old tree goes before loading, so a file that has disappeared leaves an empty
            // root key and ERROR_SUCCESS. Key pointers from before this line are invalid
            // afterwards.
            hive.root = Key{};
            hive.error.clear();
            if (exists)
                Load(hive, file);
        }
        // A faulty file is not parsed again while it stays unchanged, but each call on its root
        // key keeps answering ERROR_BADDB until the file is mended or removed.
        if (!hive.error.empty()) {
            lastError = hive.error;
            return ERROR_BADDB;
        }
        return ERROR_SUCCESS;
    }

    void Load(Hive& hive, const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            hive.error = file.string() + ": cannot be read";
            return;
        }
        // With false as the last argument the parser returns a discarded value for malformed text
        // instead of throwing.
        const json j = json::parse(text, nullptr, false);
        if (j.is_discarded()) {
            hive.error = file.string() + ": not a JSON document";
            return;
        }
        try {
            KeyFrom(j, hive.root, "", 0);
        } catch (const LoadError& e) {
            // Drops what KeyFrom had filled in before it met the error, so that no part of a
            // faulty file is visible.
            hive.root = Key{};
            hive.error = file.string() + ": " + (e.place.empty() ? "(top)" : e.place) + ": " + e.problem;
        }
    }

    // Writes the file of the handle's root key.
    LSTATUS Save(const OpenKey& key) {
        Hive& hive = hives[static_cast<size_t>(key.hive)];
        const auto file = FileOf(hive);
        std::error_code ec;
        // The error code is not looked at here: if the folder could not be made, replacing the
        // file fails next and gives the message.
        std::filesystem::create_directories(file.parent_path(), ec);
        std::string error;
        if (!ZarnSDK::Util::ReplaceFileContents(file, KeyJson(hive.root).dump(2) + "\n", &error)) {
            lastError = file.string() + ": " + error;
            hive.read = false; // read it again: the change did not reach the file
            return ERROR_CANTWRITE;
        }
        // Notes the state of the file just written, so that the next Refresh does not take this
        // process's own change for a foreign one and parse it again.
        hive.exists = true;
        hive.stamp = std::filesystem::last_write_time(file, ec);
        hive.size = std::filesystem::file_size(file, ec);
        return ERROR_SUCCESS;
    }

    // The handle's root key and path; predefined keys have every right.
    LSTATUS Handle(HKEY key, OpenKey& out) const {
        const auto raw = reinterpret_cast<std::uintptr_t>(key);
        // Predefined handles are numbers and not addresses: 0x80000002 minus 0x80000000 gives
        // index 2, HKEY_LOCAL_MACHINE. They have an empty path and no entry in the open map.
        if (raw >= 0x80000000u && raw <= 0x80000003u) {
            out = OpenKey{static_cast<int>(raw - 0x80000000u), {}, KEY_ALL_ACCESS};
            return ERROR_SUCCESS;
        }
        const auto it = open.find(key);
        if (it == open.end())
            return ERROR_INVALID_HANDLE;
        // The caller gets a copy, which it may extend with a subkey's path without changing the
        // open handle.
        out = *it->second;
        return ERROR_SUCCESS;
    }

    // The handle is the address of the OpenKey itself, which makes it unique among the open ones.
    // The unique_ptr keeps that address fixed when the map grows, and erasing the entry frees the
    // object.
    HKEY Add(OpenKey key) {
        auto owned = std::make_unique<OpenKey>(std::move(key));
        const HKEY handle = reinterpret_cast<HKEY>(owned.get());
        open.emplace(handle, std::move(owned));
        return handle;
    }

    // Expects folded names. An empty path answers the root it was given, so OnKey's callers can
    // also use it relative to any key.
    static Key* Find(Key& root, const std::vector<std::u16string>& path) {
        Key* key = &root;
        for (const auto& part : path) {
            const auto it = key->keys.find(part);
            if (it == key->keys.end())
                return nullptr;
            key = &it->second;
        }
        return key;
    }

    // The key a handle names, after reading its file when it changed; null with the status otherwise.
    Key* Resolve(HKEY handle, REGSAM needed, OpenKey& opened, LSTATUS& status) {
        status = Handle(handle, opened);
        if (status != ERROR_SUCCESS)
            return nullptr;
        // Compares only the low 16 bits, where the rights specific to keys lie; the standard
        // rights above them are ignored. All needed bits must be present, and needed == 0 passes
        // with any handle.
        if ((opened.access & needed & 0xFFFF) != (needed & 0xFFFF)) {
            status = ERROR_ACCESS_DENIED;
            return nullptr;
        }
        Hive& hive = hives[static_cast<size_t>(opened.hive)];
        status = Refresh(hive);
        if (status != ERROR_SUCCESS)
            return nullptr;
        // A handle outlives its key: once the key was deleted, or is gone from a file read again,
        // the path leads nowhere and the answer is ERROR_KEY_DELETED. If the key is created again,
        // the handle works again.
        Key* key = Find(hive.root, opened.path);
        if (!key)
            status = ERROR_KEY_DELETED;
        return key;
    }
};

// Made on first use, which the language guarantees to happen once even when several threads arrive
// together.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

// A subkey path: backslash-separated names; null or empty names the key itself.
LSTATUS SplitPath(LPCWSTR subKey, std::vector<std::u16string>& parts,
                  std::vector<std::u16string>* names = nullptr) {
    if (!subKey || !*subKey)
        return ERROR_SUCCESS;
    std::u16string_view path(subKey);
    if (path.front() == u'\\')
        return ERROR_BAD_PATHNAME;
    // One trailing backslash is allowed: "a\b\" is read as "a\b". A second one leaves an empty
    // last part, which is refused below.
    if (path.back() == u'\\')
        path.remove_suffix(1);
    size_t start = 0;
    // The <= lets the loop see an empty part at the very end. For "a\b" the parts end at 1 and 3,
    // start becomes 4, and the loop stops.
    while (start <= path.size()) {
        const size_t end = std::min(path.find(u'\\', start), path.size());
        const std::u16string_view part = path.substr(start, end - start);
        if (part.empty())
            return ERROR_BAD_PATHNAME;
        if (part.size() > kMaxKeyName)
            return ERROR_INVALID_PARAMETER;
        parts.push_back(Fold(part));
        // The folded parts serve for lookup; the names keep the written case for keys that
        // RegCreateKeyExW has to create.
        if (names)
            names->emplace_back(part);
        start = end + 1;
    }
    return ERROR_SUCCESS;
}

// Null and the empty string both name the key's unnamed value, stored under the empty name.
std::u16string ValueKey(LPCWSTR name) {
    return Fold(name ? std::u16string_view(name) : std::u16string_view());
}

// Copies `bytes` into the caller's buffer with the Windows size conventions.
LSTATUS CopyOut(const std::vector<BYTE>& bytes, void* data, LPDWORD size) {
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    // Without a size there is nothing to report, so a call that asks only for existence or type
    // succeeds.
    if (!size)
        return ERROR_SUCCESS;
    const DWORD needed = static_cast<DWORD>(bytes.size());
    // With 6 bytes stored and room for 4, nothing is copied, *size becomes 6 and the answer is
    // ERROR_MORE_DATA. With null data the size is set as well, but the answer is ERROR_SUCCESS.
    if (data && *size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (data && needed)
        std::memcpy(data, bytes.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

// Runs fn(registry, key, handle) on the key a handle names, with the rights it needs, under the lock.
template <typename Fn>
LSTATUS OnKey(HKEY handle, REGSAM needed, Fn fn) {
    auto& reg = TheRegistry();
    std::lock_guard lock(reg.mutex);
    OpenKey opened;
    LSTATUS status;
    Key* key = reg.Resolve(handle, needed, opened, status);
    // The function does not run when the handle, the rights or the file are not in order. The key
    // reference it gets is good only during the call, while the lock is held.
    return key ? fn(reg, *key, opened) : status;
}

} // namespace

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM access, PHKEY result) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    // No right is needed on the handle given. The new handle has the access asked for in this
    // call, not that of the handle it was opened from.
    return OnKey(key, 0, [&](Registry& reg, Key& base, OpenKey& opened) {
        std::vector<std::u16string> parts;
        if (const LSTATUS status = SplitPath(subKey, parts); status != ERROR_SUCCESS)
            return status;
        if (!Registry::Find(base, parts))
            return ERROR_FILE_NOT_FOUND;
        // The path continues that of the starting handle, so the new handle counts from the root
        // key and does not depend on the old one staying open.
        opened.path.insert(opened.path.end(), parts.begin(), parts.end());
        opened.access = access;
        *result = reg.Add(std::move(opened));
        return ERROR_SUCCESS;
    });
}

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM access, void*, PHKEY result,
                        LPDWORD disposition) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::vector<std::u16string> parts, names;
    if (const LSTATUS status = SplitPath(subKey, parts, &names); status != ERROR_SUCCESS)
        return status;
    // The right to create is demanded as soon as a subkey is named, even if it turns out to exist
    // already.
    return OnKey(key, parts.empty() ? 0 : KEY_CREATE_SUB_KEY, [&](Registry& reg, Key& base, OpenKey& opened) {
        Key* k = &base;
        bool created = false;
        for (size_t i = 0; i < parts.size(); ++i) {
            // Creates each missing key on the way and keeps existing ones with the case of their
            // names. For "a\b" with only "a" present, just "b" is added and the disposition is
            // REG_CREATED_NEW_KEY.
            auto [it, added] = k->keys.try_emplace(parts[i]);
            if (added)
                it->second.name = names[i];
            created = created || added;
            k = &it->second;
        }
        // The file is written once, after the whole path exists, and not at all when nothing was
        // added. If writing fails, no handle is given out and the next call reads the file again.
        if (created) {
            if (const LSTATUS status = reg.Save(opened); status != ERROR_SUCCESS)
                return status;
        }
        if (disposition)
            *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        opened.path.insert(opened.path.end(), parts.begin(), parts.end());
        opened.access = access;
        *result = reg.Add(std::move(opened));
        return ERROR_SUCCESS;
    });
}

LSTATUS RegCloseKey(HKEY key) {
    auto& reg = TheRegistry();
    std::lock_guard lock(reg.mutex);
    OpenKey ignored;
    // Looks the handle up without Resolve, so a handle can still be closed when its key was
    // deleted or its file is faulty.
    if (reg.Handle(key, ignored) != ERROR_SUCCESS)
        return ERROR_INVALID_HANDLE;
    reg.open.erase(key); // a root key stays open
    return ERROR_SUCCESS;
}

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD, LPWSTR keyClass,
                      LPDWORD classLength, FILETIME* lastWrite) {
    if (!name || !nameLength)
        return ERROR_INVALID_PARAMETER;
    return OnKey(key, KEY_ENUMERATE_SUB_KEYS, [&](Registry&, Key& k, OpenKey&) {
        // The index counts in folded name order over the present subkeys. Deleting one moves those
        // behind it down by one, so a caller that deletes while enumerating should keep asking for
        // the same index.
        if (index >= k.keys.size())
            return ERROR_NO_MORE_ITEMS;
        const std::u16string& found = std::next(k.keys.begin(), index)->second.name;
        // The length goes in with room for the terminator and comes out without it: a name of 3
        // characters needs 4 and answers 3. When the room is too small, the length is left as it
        // was.
        if (found.size() + 1 > *nameLength)
            return ERROR_MORE_DATA;
        std::copy(found.begin(), found.end(), name);
        name[found.size()] = 0;
        *nameLength = static_cast<DWORD>(found.size());
        if (keyClass && classLength && *classLength > 0)
            keyClass[0] = 0;
        if (classLength)
            *classLength = 0;
        if (lastWrite)
            *lastWrite = FILETIME{0, 0};
        return ERROR_SUCCESS;
    });
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    return OnKey(key, KEY_QUERY_VALUE, [&](Registry&, Key& k, OpenKey&) {
        const auto it = k.values.find(ValueKey(valueName));
        if (it == k.values.end())
            return ERROR_FILE_NOT_FOUND;
        // The type is given before the copy, so the caller has it even with ERROR_MORE_DATA. The
        // bytes are the stored ones; a REG_EXPAND_SZ is not expanded here, unlike in RegGetValueW.
        if (type)
            *type = it->second.type;
        return CopyOut(it->second.bytes, data, size);
    });
}

LSTATUS RegGetValueW(HKEY key, LPCWSTR subKey, LPCWSTR valueName, DWORD flags, LPDWORD type, PVOID data,
                     LPDWORD size) {
    const DWORD wanted = flags & RRF_RT_ANY;
    // Expanded strings arrive as REG_SZ, so asking for REG_EXPAND_SZ alone needs RRF_NOEXPAND.
    const bool expandOnly =
        (wanted & RRF_RT_REG_EXPAND_SZ) && !(wanted & RRF_RT_REG_SZ) && !(flags & RRF_NOEXPAND);
    if (wanted == 0 || (data && !size) || expandOnly)
        return ERROR_INVALID_PARAMETER;
    // Remembered now because CopyOut overwrites *size with the size needed, and clearing that many
    // bytes on failure would run past the caller's buffer.
    const DWORD bufferSize = (data && size) ? *size : 0;
    const LSTATUS status = OnKey(key, KEY_QUERY_VALUE, [&](Registry&, Key& base, OpenKey&) {
        std::vector<std::u16string> parts;
        if (const LSTATUS split = SplitPath(subKey, parts); split != ERROR_SUCCESS)
            return split;
        const Key* k = Registry::Find(base, parts);
        if (!k)
            return ERROR_FILE_NOT_FOUND;
        const auto it = k->values.find(ValueKey(valueName));
        if (it == k->values.end())
            return ERROR_FILE_NOT_FOUND;
        DWORD found = it->second.type;
        // Works on a copy, so that expansion does not alter the stored value.
        std::vector<BYTE> bytes = it->second.bytes;
        // Expansion comes before the type filter, so a stored REG_EXPAND_SZ passes as REG_SZ. With
        // RRF_NOEXPAND it keeps its type and needs RRF_RT_REG_EXPAND_SZ.
        if (found == REG_EXPAND_SZ && !(flags & RRF_NOEXPAND)) {
            bytes = Utf16Bytes(Expand(StringOf(bytes)));
            found = REG_SZ;
        }
        const DWORD bit = found == REG_NONE        ? RRF_RT_REG_NONE
                          : found == REG_SZ        ? RRF_RT_REG_SZ
                          : found == REG_EXPAND_SZ ? RRF_RT_REG_EXPAND_SZ
                          : found == REG_BINARY    ? RRF_RT_REG_BINARY
                          : found == REG_DWORD     ? RRF_RT_REG_DWORD
                          : found == REG_MULTI_SZ  ? RRF_RT_REG_MULTI_SZ
                                                   : RRF_RT_REG_QWORD;
        if (!(wanted & bit))
            return ERROR_UNSUPPORTED_TYPE;
        // Binary data read as a number must have the number's size.
        if (found == REG_BINARY &&
            ((wanted == RRF_RT_DWORD && bytes.size() != 4) || (wanted == RRF_RT_QWORD && bytes.size() != 8)))
            return ERROR_DATATYPE_MISMATCH;
        if (type)
            *type = found;
        return CopyOut(bytes, data, size);
    });
    // Covers failures from any step in OnKey, such as a missing value or a buffer too small. The
    // parameter errors above return earlier and leave the buffer untouched.
    if (status != ERROR_SUCCESS && (flags & RRF_ZEROONFAILURE) && data)
        std::memset(data, 0, bufferSize);
    return status;
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size) {
    if (!data && size)
        return ERROR_INVALID_PARAMETER;
    // The value is checked and built before the lock is taken, so a refused call neither reads nor
    // changes the registry.
    Value v;
    v.name = valueName ? valueName : u"";
    v.type = type;
    if (v.name.size() > kMaxValueName)
        return ERROR_INVALID_PARAMETER;
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
    case REG_MULTI_SZ: {
        if (size % 2)
            return ERROR_INVALID_PARAMETER;
        // Stored with exactly the terminators the type asks for, whatever the caller counted.
        std::vector<BYTE> given(data, data + size);
        // "ab" given without a terminator is 4 bytes and is stored as 6; given with two
        // terminators, 8 bytes, it is stored as 6 as well. Later reads can rely on the terminator.
        v.bytes = type == REG_MULTI_SZ ? MultiBytes(MultiItems(given)) : Utf16Bytes(StringOf(given));
        break;
    }
    case REG_DWORD:
    case REG_QWORD:
        // A REG_DWORD has 4 bytes and a REG_QWORD 8; BytesNumber would take another length without
        // complaint.
        if (size != (type == REG_DWORD ? 4u : 8u))
            return ERROR_INVALID_PARAMETER;
        v.bytes.assign(data, data + size);
        break;
    case REG_BINARY:
    case REG_NONE:
        v.bytes.assign(data, data + size);
        break;
    default:
        return ERROR_INVALID_PARAMETER;
    }
    return OnKey(key, KEY_SET_VALUE, [&](Registry& reg, Key& k, OpenKey& opened) {
        const std::u16string folded = Fold(v.name);
        if (const auto it = k.values.find(folded); it != k.values.end())
            v.name = it->second.name; // the name keeps the case it was created with
        // Replaces the type and data of an existing value or adds a new one. If Save fails, this
        // change is dropped when the file is read again.
        k.values[folded] = std::move(v);
        return reg.Save(opened);
    });
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName) {
    return OnKey(key, KEY_SET_VALUE, [&](Registry& reg, Key& k, OpenKey& opened) {
        // When no such value exists, the call ends here and the file is not written.
        if (k.values.erase(ValueKey(valueName)) == 0)
            return ERROR_FILE_NOT_FOUND;
        return reg.Save(opened);
    });
}

LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR subKey) {
    std::vector<std::u16string> parts;
    if (const LSTATUS status = SplitPath(subKey, parts); status != ERROR_SUCCESS)
        return status;
    return OnKey(key, KEY_SET_VALUE, [&](Registry& reg, Key& k, OpenKey& opened) {
        // Without a subkey the handle's own key is emptied but stays, so the handle remains
        // usable. With one, the named key goes together with everything below it.
        if (parts.empty()) {
            k.keys.clear();
            k.values.clear();
        } else {
            // A copy, since pop_back destroys the element. For "a\b" the parent is "a" and the
            // entry removed from it is "b".
            const std::u16string leaf = parts.back();
            parts.pop_back();
            Key* parent = Registry::Find(k, parts);
            if (!parent || parent->keys.erase(leaf) == 0)
                return ERROR_FILE_NOT_FOUND;
        }
        return reg.Save(opened);
    });
}

namespace ZarnSDK::Win {

// Puts all four files in one folder. Nothing is read yet; open handles stay valid and find their
// paths in the new files from their next use on.
void SetRegistryFolder(const std::filesystem::path& folder) {
    auto& reg = TheRegistry();
    std::lock_guard lock(reg.mutex);
    reg.machineFolder = folder;
    reg.userFolder = folder;
    reg.Forget(true, true);
}

// Moves the three machine root keys only; the user's tree stays loaded.
void SetMachineRegistryFolder(const std::filesystem::path& folder) {
    auto& reg = TheRegistry();
    std::lock_guard lock(reg.mutex);
    reg.machineFolder = folder;
    reg.Forget(true, false);
}

void SetUserRegistryFolder(const std::filesystem::path& folder) {
    auto& reg = TheRegistry();
    std::lock_guard lock(reg.mutex);
    reg.userFolder = folder;
    reg.Forget(false, true);
}

// Answers the folder that was set, or else the default one; it need not exist, as Save creates it.
std::filesystem::path MachineRegistryFolder() {
    auto& reg = TheRegistry();
    std::lock_guard lock(reg.mutex);
    return reg.MachineFolder();
}

std::filesystem::path UserRegistryFolder() {
    auto& reg = TheRegistry();
    std::lock_guard lock(reg.mutex);
    return reg.UserFolder();
}

// The text of the last failure to load or save. A later success does not clear it, so it means
// something only after a call that answered ERROR_BADDB or ERROR_CANTWRITE.
std::string RegistryError() {
    auto& reg = TheRegistry();
    std::lock_guard lock(reg.mutex);
    return reg.lastError;
}

} // namespace ZarnSDK::Win
