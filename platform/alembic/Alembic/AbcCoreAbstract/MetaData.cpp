#include "Alembic/AbcCoreAbstract/MetaData.h"

namespace Alembic::AbcCoreAbstract {

namespace {
void checkToken(const std::string& iToken) {
    ABCA_ASSERT(iToken.find_first_of("=;") == std::string::npos,
                "Metadata keys and values can not contain '=' or ';': " + iToken);
}
} // namespace

void MetaData::set(const std::string& iKey, const std::string& iValue) {
    checkToken(iKey);
    checkToken(iValue);
    m_map[iKey] = iValue;
}

void MetaData::setUnique(const std::string& iKey, const std::string& iValue) {
    auto it = m_map.find(iKey);
    if (it == m_map.end()) {
        set(iKey, iValue);
        return;
    }
    ABCA_ASSERT(it->second == iValue,
                "Key: " + iKey + " already exists in MetaData with value: " + it->second);
}

std::string MetaData::get(const std::string& iKey) const {
    auto it = m_map.find(iKey);
    return it == m_map.end() ? std::string() : it->second;
}

void MetaData::appendOnlyUnique(const MetaData& iMetaData) {
    for (const auto& [key, value] : iMetaData)
        if (!hasKey(key))
            m_map[key] = value;
}

std::string MetaData::serialize() const {
    std::string out;
    for (const auto& [key, value] : m_map) {
        if (value.empty())
            continue;
        if (!out.empty())
            out += ';';
        out += key;
        out += '=';
        out += value;
    }
    return out;
}

void MetaData::deserialize(const std::string& iFrom) {
    m_map.clear();
    size_t start = 0;
    while (start < iFrom.size()) {
        size_t end = iFrom.find(';', start);
        if (end == std::string::npos)
            end = iFrom.size();
        const std::string pair = iFrom.substr(start, end - start);
        const size_t eq = pair.find('=');
        ABCA_ASSERT(eq != std::string::npos, "Metadata pair without '=': " + pair);
        m_map[pair.substr(0, eq)] = pair.substr(eq + 1);
        start = end + 1;
    }
}

} // namespace Alembic::AbcCoreAbstract
