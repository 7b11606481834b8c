#pragma once
// The host's list of names (asset paths, file names, ...): wide texts, owned by the list.

#include "platform/zarnutil/wstr.h"

#include <vector>

class NameTab {
public:
    int Count() const { return static_cast<int>(names_.size()); }
    // The name at `i`, or null outside the list.
    const MCHAR* operator[](int i) const {
        return i >= 0 && i < Count() ? names_[static_cast<size_t>(i)].data() : nullptr;
    }
    // Appends a copy of the name (an empty one for null); returns its index.
    int AddName(const MCHAR* name) {
        names_.emplace_back(name);
        return Count() - 1;
    }
    void ZeroCount() { names_.clear(); }

private:
    std::vector<WStr> names_;
};
