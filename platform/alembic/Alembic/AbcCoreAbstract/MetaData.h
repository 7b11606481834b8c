#pragma once
// String key/value pairs attached to objects and properties; serialized as "k1=v1;k2=v2" in key order.

#include "Alembic/AbcCoreAbstract/ForwardDeclarations.h"

#include <map>
#include <string>

namespace Alembic::AbcCoreAbstract {

class MetaData {
public:
    using const_iterator = std::map<std::string, std::string>::const_iterator;

    MetaData() = default;

    // Keys and values may not contain '=' or ';': they would break the serialized form.
    void set(const std::string& iKey, const std::string& iValue);
    std::string get(const std::string& iKey) const;
    bool hasKey(const std::string& iKey) const { return m_map.count(iKey) != 0; }
    size_t size() const { return m_map.size(); }
    const_iterator begin() const { return m_map.begin(); }
    const_iterator end() const { return m_map.end(); }

    // Pairs with an empty value are left out.
    std::string serialize() const;

    bool operator==(const MetaData&) const = default;

private:
    std::map<std::string, std::string> m_map;
};

} // namespace Alembic::AbcCoreAbstract
