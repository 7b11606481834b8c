// Ini files as the host reads them: any bytes load without harm, the one-pass lookup answers what the
// document answers, and a rewrite of one key keeps every other key's value.

#include "cmake/fuzz/fuzz_support.h"
#include "platform/zarnutil/ini.h"
#include "platform/zarnutil/utf.h"

#include <optional>

using namespace ZarnSDK::Util;

namespace {

struct Entry {
    std::u16string section;
    std::u16string key;
    std::u16string value;
};

std::vector<Entry> Entries(const IniFile& ini) {
    std::vector<Entry> entries;
    for (const auto& section : ini.SectionNames())
        for (const auto& key : ini.KeyNames(section))
            entries.push_back({section, key, ini.Value(section, key).value_or(u"<missing>")});
    return entries;
}

std::string Where(const Entry& e) {
    return "[" + Utf16ToUtf8(e.section) + "] " + Utf16ToUtf8(e.key);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = zarn_fuzz::Scratch() / "fuzz.ini";
    zarn_fuzz::WriteFile(file, zarn_fuzz::Text(data, size));
    IniFile ini;
    std::string error;
    ZARN_FUZZ_CHECK(ini.Load(file, &error), "a readable file loads: " + error);
    const std::vector<Entry> before = Entries(ini);

    const IniLookup lookup(ini);
    ZARN_FUZZ_CHECK(lookup.SectionNames() == ini.SectionNames(), "the lookup lists the same sections");
    for (const Entry& e : before) {
        const auto value = lookup.Value(e.section, e.key);
        ZARN_FUZZ_CHECK(value && *value == e.value, "the lookup answers the document's value of " + Where(e));
    }

    // Rewrite the first key there is (or add one), then read the file again.
    const Entry changed = before.empty() ? Entry{u"fuzz", u"key", {}} : before.front();
    ini.SetValue(changed.section, changed.key, u"rewritten");
    ZARN_FUZZ_CHECK(ini.Save(file, &error), "the rewrite is saved: " + error);
    IniFile again;
    ZARN_FUZZ_CHECK(again.Load(file, &error), "the rewritten file loads: " + error);
    const auto value = again.Value(changed.section, changed.key);
    ZARN_FUZZ_CHECK(value && *value == u"rewritten", "the rewritten key has its new value");
    for (const Entry& e : before) {
        if (e.section == changed.section && e.key == changed.key)
            continue;
        ZARN_FUZZ_CHECK(again.Value(e.section, e.key) == std::optional<std::u16string>(e.value),
                        "the rewrite keeps " + Where(e));
    }
    return 0;
}
