#pragma once
// Field encoding of channel blocks: little-endian, no padding, strings as UTF-16 units with a NUL
// unit after them, counts as u64. The writer fills memory sized beforehand; the reader checks
// every field against the bytes left before it reads or allocates anything.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

class BlockWriter {
public:
    explicit BlockWriter(std::byte* at) : at_(at) {}

    template <class T>
    void Put(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        std::memcpy(at_, &value, sizeof(T));
        at_ += sizeof(T);
    }
    void PutString(const WString& s);
    void PutStringList(const std::vector<WString>& list);
    // A count, then the items copied as one range.
    template <class T>
    void PutArray(const std::vector<T>& items) {
        static_assert(std::is_trivially_copyable_v<T>);
        Put(std::uint64_t{items.size()});
        if (!items.empty())
            std::memcpy(at_, items.data(), sizeof(T) * items.size());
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
    // `base` is where the payload starts in its block, so that messages give block offsets.
    explicit PayloadReader(std::span<const std::byte> payload, std::size_t base = 4)
        : bytes_(payload), base_(base) {}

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
        std::uint64_t count = GetCount(sizeof(T), field);
        items.resize(count);
        if (count)
            std::memcpy(items.data(), bytes_.data() + at_, sizeof(T) * count);
        at_ += sizeof(T) * count;
    }
    // A count of items of at least `minItemBytes` each, refused when they cannot fit in what is left.
    std::uint64_t GetCount(std::size_t minItemBytes, const char* field);
    // Refuses bytes after the last field.
    void ExpectEnd() const;

private:
    void Need(std::uint64_t bytes, const char* field) const;
    [[noreturn]] void Fail(const std::string& why) const;

    std::span<const std::byte> bytes_;
    std::size_t base_;
    std::size_t at_ = 0;
};

} // namespace FRW
