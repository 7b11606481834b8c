/*
 * Stores and serializes metadata pairs, refusing separator characters on entry so that the
 * serialized text needs no escaping.
 */
#include "Alembic/AbcCoreAbstract/MetaData.h"

namespace Alembic::AbcCoreAbstract {

namespace {
void checkToken(const std::string& iToken) {
    ABCA_ASSERT(iToken.find_first_of("=;") == std::string::npos,
                "Metadata keys and values can not contain '=' or ';': " + iToken);
}
} // namespace

void MetaData::set(const std::string& iKey, const std::string& iValue) {
    // Both checks come before the write, so a refused pair leaves the map unchanged.
    checkToken(iKey);
    checkToken(iValue);
    m_map[iKey] = iValue;
}

// An absent key and an empty value look the same here; hasKey() tells them apart.
std::string MetaData::get(const std::string& iKey) const {
    auto it = m_map.find(iKey);
    return it == m_map.end() ? std::string() : it->second;
}

std::string MetaData::serialize() const {
    std::string out;
    for (const auto& [key, value] : m_map) {
        if (value.empty())
            continue;
        // Tests the output, not the position, so skipped pairs leave no stray separator: a=1, b
        // empty, c=3 gives "a=1;c=3".
        if (!out.empty())
            out += ';';
        out += key;
        out += '=';
        out += value;
    }
    return out;
}

} // namespace Alembic::AbcCoreAbstract
