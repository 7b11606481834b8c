/*
 * Sizes, writes and reads back the strings, lists and counts of channel blocks. The writer does no
 * bounds checks, so the sizes given by WireSize have to match what it puts out; both rest on
 * WireLength for that. The reader moves one position, at_, through the payload and throws
 * MalformedBlock when a field does not fit.
 */
#include "export/records/block_codec.h"

namespace FRW {

std::size_t WireLength(const WString& s) {
    std::size_t nul = s.find(u'\0');
    return nul == WString::npos ? s.size() : nul;
}

std::uint64_t WireSize(const std::vector<WString>& list) {
    // The u64 count comes first, then each string with its NUL: "ab" and "" take 8 + 6 + 2 = 16
    // bytes.
    std::uint64_t size = 8;
    for (const WString& s : list)
        size += WireSize(s);
    return size;
}

void BlockWriter::PutString(const WString& s) {
    // Cut at the first NUL just as WireSize counts it; writing s.size() units could run past the
    // sized memory.
    std::size_t units = WireLength(s);
    std::memcpy(at_, s.data(), 2 * units);
    at_ += 2 * units;
    Put(char16_t{0});
}

void BlockWriter::PutStringList(const std::vector<WString>& list) {
    Put(std::uint64_t{list.size()});
    for (const WString& s : list)
        PutString(s);
}

WString PayloadReader::GetString(const char* field) {
    std::size_t units = 0;
    for (std::size_t p = at_;; p += 2, ++units) {
        // at_ stays at the string's start until the NUL is found, so the message names where the
        // string begins. p cannot pass the end, so the subtraction does not wrap.
        if (bytes_.size() - p < 2)
            Fail(std::string("string ") + field + " at byte " + std::to_string(base_ + at_) +
                 " has no terminator inside the block");
        if (bytes_[p] == std::byte{0} && bytes_[p + 1] == std::byte{0})
            break;
    }
    WString s(units, u'\0');
    std::memcpy(s.data(), bytes_.data() + at_, 2 * units);
    at_ += 2 * units + 2;
    return s;
}

std::vector<WString> PayloadReader::GetStringList(const char* field) {
    // Even an empty string takes 2 bytes for its NUL, hence the minimum.
    std::uint64_t count = GetCount(2, field);
    std::vector<WString> list; // grown as strings arrive: a count alone reserves nothing
    for (std::uint64_t i = 0; i < count; ++i)
        list.push_back(GetString(field));
    return list;
}

std::uint64_t PayloadReader::GetCount(std::size_t minItemBytes, const char* field) {
    std::size_t countAt = at_;
    auto count = Get<std::uint64_t>(field);
    std::size_t left = bytes_.size() - at_;
    // Dividing avoids the overflow that multiplying a huge count could cause. With 10 bytes left
    // and 4 per item, 10 / 4 = 2, so a count of 3 is refused.
    if (count > left / minItemBytes)
        Fail(std::string("count ") + std::to_string(count) + " of " + field + " at byte " +
             std::to_string(base_ + countAt) + " needs at least " + std::to_string(minItemBytes) +
             " bytes per item, " + std::to_string(left) + " bytes are left");
    return count;
}

void PayloadReader::GetIndices(IndexList& items, const char* field, const IndexList* like) {
    const std::uint64_t count = GetCount(4, field);
    // Sizes are compared first, so memcmp stays inside `like`. Pieces does not move at_, so after
    // a mismatch the copy below starts from the same position.
    if (like && like->size() == count &&
        Pieces(count, 4, [&](std::size_t first, std::size_t n, const std::byte* bytes) {
            return std::memcmp(bytes, like->data() + first, 4 * n) == 0;
        })) {
        items = *like;
        at_ += 4 * count;
        return;
    }
    items.clear();
    CopyOut(items.Own(), count);
}

void PayloadReader::ExpectEnd() const {
    if (at_ != bytes_.size())
        Fail(std::to_string(bytes_.size() - at_) + " bytes follow the last field at byte " +
             std::to_string(base_ + at_));
}

void PayloadReader::Need(std::uint64_t bytes, const char* field) const {
    // at_ stays within the payload because it moves on after a check, so the difference cannot
    // wrap.
    if (bytes_.size() - at_ < bytes)
        Fail(std::string(field) + " at byte " + std::to_string(base_ + at_) + " needs " +
             std::to_string(bytes) + " bytes, " + std::to_string(bytes_.size() - at_) + " are left");
}

void PayloadReader::Fail(const std::string& why) const {
    throw MalformedBlock(why);
}

} // namespace FRW
