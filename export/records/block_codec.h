#pragma once
// Field encoding of channel blocks: little-endian, no padding, strings as UTF-16 units with a NUL
// unit after them, counts as u64. The writer fills memory sized beforehand; the reader checks
// every field against the bytes left before it reads or allocates anything.

#include "export/records/index_list.h"
#include "platform/zarnutil/mapped_pages.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace FRW {

static_assert(std::endian::native == std::endian::little,
              "blocks are little-endian and copied as they stand");

using WString = std::u16string;

// The units a string ships with: those before its first NUL, which the wire form uses as end mark.
std::size_t WireLength(const WString& s);
inline std::uint64_t WireSize(const WString& s) {
    return 2 * std::uint64_t{WireLength(s)} + 2;
}
std::uint64_t WireSize(const std::vector<WString>& list);
template <class T>
std::uint64_t WireSize(const std::vector<T>& items) {
    return 8 + sizeof(T) * std::uint64_t{items.size()};
}
inline std::uint64_t WireSize(const IndexList& items) {
    return 8 + 4 * std::uint64_t{items.size()};
}

// The counted arrays of values: vectors and index lists.
template <class T>
inline constexpr bool kIsVector = false;
template <class T>
inline constexpr bool kIsVector<std::vector<T>> = true;
template <>
inline constexpr bool kIsVector<IndexList> = true;

// Record fields are stated once (see record_fields.h) and visited by three walkers with the same
// calls: BlockSizer adds up their bytes, BlockWriter writes them, PayloadReader reads them back.
// Field takes a value, a string, a string list or a counted array of values; Count a count that
// Each then walks. An index list's Field may name a list read before it that it often equals,
// which the reader then shares rather than copies.
class BlockSizer {
public:
    static constexpr bool kReads = false;

    template <class T>
    void Field(const T& value, const char*) {
        if constexpr (std::is_same_v<T, WString> || std::is_same_v<T, std::vector<WString>>) {
            bytes_ += WireSize(value);
        } else if constexpr (kIsVector<T>) {
            static_assert(std::is_trivially_copyable_v<typename T::value_type>);
            bytes_ += WireSize(value);
        } else {
            static_assert(std::is_trivially_copyable_v<T>);
            bytes_ += sizeof(T);
        }
    }
    void Field(const IndexList& items, const char* field, const IndexList&) { Field(items, field); }
    void Count(std::uint64_t, std::size_t, const char*) { bytes_ += 8; }
    template <class T, class Visit>
    void Each(const std::vector<T>& items, std::uint64_t, Visit&& visit) {
        for (const T& item : items)
            visit(item);
    }
    std::uint64_t bytes() const { return bytes_; }

private:
    std::uint64_t bytes_ = 0;
};

class BlockWriter {
public:
    static constexpr bool kReads = false;

    explicit BlockWriter(std::byte* at) : at_(at) {}

    template <class T>
    void Field(const T& value, const char*) {
        if constexpr (std::is_same_v<T, WString>)
            PutString(value);
        else if constexpr (std::is_same_v<T, std::vector<WString>>)
            PutStringList(value);
        else if constexpr (kIsVector<T>)
            PutArray(value);
        else
            Put(value);
    }
    void Field(const IndexList& items, const char* field, const IndexList&) { Field(items, field); }
    void Count(std::uint64_t count, std::size_t, const char*) { Put(count); }
    // The items as the count before them says: the record's owner keeps the two alike.
    template <class T, class Visit>
    void Each(const std::vector<T>& items, std::uint64_t, Visit&& visit) {
        for (const T& item : items)
            visit(item);
    }

    template <class T>
    void Put(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        std::memcpy(at_, &value, sizeof(T));
        at_ += sizeof(T);
    }
    void PutString(const WString& s);
    void PutStringList(const std::vector<WString>& list);
    // A count, then the items copied as one range.
    template <class Items>
    void PutArray(const Items& items) {
        using T = typename Items::value_type;
        static_assert(std::is_trivially_copyable_v<T>);
        Put(std::uint64_t{items.size()});
        if (!items.empty())
            ZarnSDK::CopyOnSeveralThreads(at_, items.data(), sizeof(T) * items.size());
        at_ += sizeof(T) * items.size();
    }
    std::byte* position() const { return at_; }

private:
    std::byte* at_;
};

// A block whose bytes do not hold what its type says; the message tells where and why.
class MalformedBlock : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PayloadReader {
public:
    static constexpr bool kReads = true;
    static constexpr std::uint64_t kLargeArray = 4ull << 20;
    // Arrays are read in pieces of this many bytes, at least this many pieces to a thread.
    static constexpr std::size_t kPiece = std::size_t(2) << 20;
    static constexpr std::size_t kPiecesPerThread = 2;

    // Told of the bytes of each array once they are copied out, for a reader of a block whose
    // pages can go before the whole block is read. Such a block's arrays are read a piece at a
    // time; `release` may be called on several threads at once.
    using ReadRelease = std::function<void(const std::byte* bytes, std::size_t size)>;

    // `base` is where the payload starts in its block, so that messages give block offsets.
    explicit PayloadReader(std::span<const std::byte> payload, std::size_t base = 4, ReadRelease release = {})
        : bytes_(payload), base_(base), release_(std::move(release)) {}

    template <class T>
    void Field(T& value, const char* field) {
        if constexpr (std::is_same_v<T, WString>)
            value = GetString(field);
        else if constexpr (std::is_same_v<T, std::vector<WString>>)
            value = GetStringList(field);
        else if constexpr (kIsVector<T>)
            GetArray(value, field);
        else
            value = Get<T>(field);
    }
    // A count of items of at least `minItemBytes` each, checked as GetCount checks it.
    void Count(std::uint64_t& count, std::size_t minItemBytes, const char* field) {
        count = GetCount(minItemBytes, field);
    }
    // `count` new items appended to `items`, each read by `visit`.
    template <class T, class Visit>
    void Each(std::vector<T>& items, std::uint64_t count, Visit&& visit) {
        for (std::uint64_t i = 0; i < count; ++i)
            visit(items.emplace_back());
    }

    template <class T>
    T Get(const char* field) {
        static_assert(std::is_trivially_copyable_v<T>);
        Need(sizeof(T), field);
        T value;
        std::memcpy(&value, bytes_.data() + at_, sizeof(T));
        at_ += sizeof(T);
        return value;
    }
    WString GetString(const char* field);
    std::vector<WString> GetStringList(const char* field);
    // A count, then that many items copied as one range into `items`, resized to the count.
    template <class T>
    void GetArray(std::vector<T>& items, const char* field) {
        static_assert(std::is_trivially_copyable_v<T>);
        const std::uint64_t count = GetCount(sizeof(T), field);
        items.clear();
        CopyOut(items, count);
    }
    void GetArray(IndexList& items, const char* field) { GetIndices(items, field, nullptr); }
    // An index list that shares `like`'s array when it holds the same indices.
    void Field(IndexList& items, const char* field, const IndexList& like) {
        GetIndices(items, field, &like);
    }
    // A count of items of at least `minItemBytes` each, refused when they cannot fit in what is left.
    std::uint64_t GetCount(std::size_t minItemBytes, const char* field);
    // Refuses bytes after the last field.
    void ExpectEnd() const;

private:
    void Need(std::uint64_t bytes, const char* field) const;
    [[noreturn]] void Fail(const std::string& why) const;
    void GetIndices(IndexList& items, const char* field, const IndexList* like);

    // Calls visit(first, n, bytes) for pieces of the `count` items of `itemBytes` bytes at the read
    // position, the pieces of a large array on several threads at once. When the block's pages go
    // as they are read, each piece's pages are let go of after its visit, so that the block is
    // never mapped whole beside its copy. A visit that returns false stops the walk, keeping its
    // piece; Pieces then returns false.
    template <class Visit>
    bool Pieces(std::size_t count, std::size_t itemBytes, const Visit& visit) {
        const std::size_t perPiece = std::max<std::size_t>(1, kPiece / itemBytes);
        const std::size_t pieces = (count + perPiece - 1) / perPiece;
        std::atomic<bool> stopped{false};
        ZarnSDK::OnSeveralThreads(pieces, kPiecesPerThread, [&](std::size_t from, std::size_t to) {
            for (std::size_t p = from; p < to && !stopped.load(std::memory_order_relaxed); ++p) {
                const std::size_t first = p * perPiece, n = std::min(perPiece, count - first);
                const std::byte* bytes = bytes_.data() + at_ + itemBytes * first;
                if (!visit(first, n, bytes)) {
                    stopped.store(true, std::memory_order_relaxed);
                    return;
                }
                if (release_)
                    release_(bytes, itemBytes * n);
            }
        });
        return !stopped.load();
    }

    // `count` items from the read position appended to `items`, the read position moved past them.
    // A large array's pages are taken on several threads before the single-threaded resize.
    template <class T>
    void CopyOut(std::vector<T>& items, std::size_t count) {
        const std::size_t start = items.size();
        items.reserve(start + count);
        if (sizeof(T) * count >= kLargeArray)
            ZarnSDK::TouchPages(items.data() + start, sizeof(T) * count);
        items.resize(start + count);
        Pieces(count, sizeof(T), [&](std::size_t first, std::size_t n, const std::byte* bytes) {
            std::memcpy(items.data() + start + first, bytes, sizeof(T) * n);
            return true;
        });
        at_ += sizeof(T) * count;
    }

    std::span<const std::byte> bytes_;
    std::size_t base_;
    ReadRelease release_;
    std::size_t at_ = 0;
};

} // namespace FRW
