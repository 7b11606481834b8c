/*
 * Looks a name up against a small table of word pairs and returns it with the matching word
 * swapped for its partner, in either direction. Matching ignores case, and the replacement is
 * written as the table spells it. A null name, or one that holds no listed word, gives an empty
 * string.
 */
#include "platform/ZARNScrpt/term_replacement.h"

#include "platform/zarnutil/textcase.h"

#include <string>
#include <string_view>

namespace {

struct Term {
    std::u16string_view former;
    std::u16string_view now;
};

constexpr Term kTerms[] = {
    {u"whitelist", u"allowlist"},
    {u"blacklist", u"blocklist"},
    {u"master", u"main"},
    {u"slave", u"secondary"},
};

// Where `term` starts in `text` without regard to case, or npos.
std::size_t FindNoCase(std::u16string_view text, std::u16string_view term) {
    if (term.size() > text.size())
        return std::u16string_view::npos;
    for (std::size_t at = 0; at + term.size() <= text.size(); ++at)
        if (ZarnSDK::Util::EqualsNoCase(text.substr(at, term.size()), term))
            return at;
    return std::u16string_view::npos;
}

} // namespace

WStr FindInsensitiveTermReplacement(const MCHAR* name, bool reverse) {
    if (!name)
        return WStr();
    const std::u16string_view text(name);
    // Rows are tried in table order, not by position in the name: forward, "slaveMaster" becomes
    // "slavemain".
    for (const Term& t : kTerms) {
        const std::u16string_view from = reverse ? t.now : t.former;
        const std::u16string_view to = reverse ? t.former : t.now;
        if (const std::size_t at = FindNoCase(text, from); at != std::u16string_view::npos) {
            std::u16string replaced(text);
            replaced.replace(at, from.size(), to);
            return WStr(replaced);
        }
    }
    return WStr();
}
