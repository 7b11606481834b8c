#pragma once
// A mesh's corner indices. Copies share one array until one of them is changed: a mesh whose
// normals and texture coordinates follow its vertices holds its corners once instead of three
// times, which for a large mesh is most of its memory.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace FRW {

class IndexList {
public:
    using value_type = std::uint32_t;
    using size_type = std::size_t;
    using iterator = std::uint32_t*;
    using const_iterator = const std::uint32_t*;

    IndexList() = default;
    IndexList(std::vector<std::uint32_t> items)
        : items_(std::make_shared<std::vector<std::uint32_t>>(std::move(items))) {}
    IndexList(std::initializer_list<std::uint32_t> items) : IndexList(std::vector<std::uint32_t>(items)) {}

    std::size_t size() const { return items_ ? items_->size() : 0; }
    bool empty() const { return size() == 0; }
    const std::uint32_t* data() const { return items_ ? items_->data() : nullptr; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size(); }
    const std::uint32_t& operator[](std::size_t i) const { return (*items_)[i]; }
    operator std::span<const std::uint32_t>() const { return {data(), size()}; }
    // Whether both lists read one array, which then needs no comparing.
    bool SharesItemsWith(const IndexList& other) const { return items_ && items_ == other.items_; }

    // Changing access makes the array this list's own first.
    std::uint32_t* data() { return Own().data(); }
    iterator begin() { return Own().data(); }
    iterator end() { return Own().data() + size(); }
    std::uint32_t& operator[](std::size_t i) { return Own()[i]; }
    void push_back(std::uint32_t value) { Own().push_back(value); }
    void pop_back() { Own().pop_back(); }
    void reserve(std::size_t n) { Own().reserve(n); }
    void resize(std::size_t n, std::uint32_t value = 0) { Own().resize(n, value); }
    void clear() { items_.reset(); }
    template <class It>
    void insert(const_iterator at, It first, It last) {
        // The place in the array `at` was taken from, which making the array our own may move.
        const std::size_t offset = static_cast<std::size_t>(at - std::as_const(*this).data());
        std::vector<std::uint32_t>& items = Own();
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(offset), first, last);
    }
    void insert(const_iterator at, std::initializer_list<std::uint32_t> items) {
        insert(at, items.begin(), items.end());
    }

    // The array itself, for a reader that fills it before anyone else sees it.
    std::vector<std::uint32_t>& Own() {
        if (!items_)
            items_ = std::make_shared<std::vector<std::uint32_t>>();
        else if (items_.use_count() > 1)
            items_ = std::make_shared<std::vector<std::uint32_t>>(*items_);
        return *items_;
    }

    friend bool operator==(const IndexList& a, const IndexList& b) {
        return a.SharesItemsWith(b) || Equal(a, b);
    }
    friend bool operator==(const IndexList& a, const std::vector<std::uint32_t>& b) { return Equal(a, b); }

private:
    static bool Equal(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b) {
        return a.size() == b.size() && (a.empty() || std::equal(a.begin(), a.end(), b.begin()));
    }

    std::shared_ptr<std::vector<std::uint32_t>> items_; // null while empty
};

} // namespace FRW
