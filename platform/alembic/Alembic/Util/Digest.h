#pragma once
// A 128-bit hash result, stored as two little-endian 64-bit words.

#include <cstdint>
#include <cstring>
#include <string>

namespace Alembic::Util {

struct Digest {
    uint64_t words[2] = {0, 0};

    bool operator==(const Digest&) const = default;
    bool operator<(const Digest& o) const {
        return words[0] != o.words[0] ? words[0] < o.words[0] : words[1] < o.words[1];
    }
    // The 16 bytes as they are stored in files.
    void toBytes(uint8_t oBytes[16]) const {
        for (int w = 0; w < 2; ++w)
            for (int b = 0; b < 8; ++b)
                oBytes[w * 8 + b] = static_cast<uint8_t>(words[w] >> (8 * b));
    }
    // Lower-case hex of the stored bytes.
    std::string str() const {
        static const char* hex = "0123456789abcdef";
        uint8_t bytes[16];
        toBytes(bytes);
        std::string s;
        for (uint8_t b : bytes) {
            s += hex[b >> 4];
            s += hex[b & 15];
        }
        return s;
    }
};

} // namespace Alembic::Util
