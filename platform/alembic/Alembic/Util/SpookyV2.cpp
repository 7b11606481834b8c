/*
 * Hashes a buffer along one of two paths chosen by length: below 192 bytes a four-word state, from
 * there on a twelve-word state fed in 96-byte blocks. Both paths end with mixing rounds and return
 * the first two state words. The rotation tables and the order of steps define the hash, so any
 * change alters every digest.
 */
#include "Alembic/Util/SpookyV2.h"

#include "Alembic/Util/LittleEndian.h"

namespace Alembic::Util {

namespace {

const uint64_t kConst = 0xDEADBEEFDEADBEEFULL;
const size_t kBlockBytes = 96;
const size_t kShortLimit = 192;

inline uint64_t rot(uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

// Each row {a, r, b, c} rotates word a by r, adds word b to it and xors the result into word c.
// Rows depend on the ones before them and must run in order.
inline void shortMix(uint64_t h[4]) {
    static const int steps[12][4] = {{2, 50, 3, 0}, {3, 52, 0, 1}, {0, 30, 1, 2}, {1, 41, 2, 3},
                                     {2, 54, 3, 0}, {3, 48, 0, 1}, {0, 38, 1, 2}, {1, 37, 2, 3},
                                     {2, 62, 3, 0}, {3, 34, 0, 1}, {0, 5, 1, 2},  {1, 36, 2, 3}};
    for (const auto& s : steps) {
        h[s[0]] = rot(h[s[0]], s[1]);
        h[s[0]] += h[s[2]];
        h[s[3]] ^= h[s[0]];
    }
}

inline void shortEnd(uint64_t h[4]) {
    static const int steps[11][3] = {{3, 2, 15}, {0, 3, 52}, {1, 0, 26}, {2, 1, 51}, {3, 2, 28}, {0, 3, 9},
                                     {1, 0, 47}, {2, 1, 54}, {3, 2, 32}, {0, 3, 25}, {1, 0, 63}};
    for (const auto& s : steps) {
        h[s[0]] ^= h[s[1]];
        h[s[1]] = rot(h[s[1]], s[2]);
        h[s[0]] += h[s[1]];
    }
}

// For 50 bytes, one 32-byte round runs, the 16-byte step takes rem from 18 to 2, and the last two
// bytes are added below.
Digest shortHash(const uint8_t* p, size_t len) {
    uint64_t h[4] = {0, 0, kConst, kConst};
    size_t rem = len % 32;
    if (len > 15) {
        const uint8_t* end = p + (len / 32) * 32;
        for (; p < end; p += 32) {
            h[2] += LoadLE64(p);
            h[3] += LoadLE64(p + 8);
            shortMix(h);
            h[0] += LoadLE64(p + 16);
            h[1] += LoadLE64(p + 24);
        }
        if (rem >= 16) {
            h[2] += LoadLE64(p);
            h[3] += LoadLE64(p + 8);
            shortMix(h);
            p += 16;
            rem -= 16;
        }
    }
    // The length goes into the top byte; it fits because this path gets fewer than 192 bytes.
    h[3] += static_cast<uint64_t>(len) << 56;
    // No bytes are left for lengths such as 0, 32 or 48; the constants stand in for them, and p is
    // not read.
    if (rem == 0) {
        h[2] += kConst;
        h[3] += kConst;
    } else {
        h[2] += LoadLE(p, rem < 8 ? rem : 8);
        if (rem > 8)
            h[3] += LoadLE(p + 8, rem - 8);
    }
    shortEnd(h);
    Digest d;
    d.words[0] = h[0];
    d.words[1] = h[1];
    return d;
}

inline void mix(const uint8_t* data, uint64_t h[12]) {
    static const int r[12] = {11, 32, 43, 31, 17, 28, 39, 57, 55, 54, 22, 46};
    for (int i = 0; i < 12; ++i) {
        h[i] += LoadLE64(data + 8 * i);
        h[(i + 2) % 12] ^= h[(i + 10) % 12];
        h[(i + 11) % 12] ^= h[i];
        h[i] = rot(h[i], r[i]);
        h[(i + 11) % 12] += h[(i + 1) % 12];
    }
}

inline void endPartial(uint64_t h[12]) {
    static const int e[12] = {44, 15, 34, 21, 38, 33, 10, 13, 38, 53, 42, 54};
    for (int i = 0; i < 12; ++i) {
        h[(i + 11) % 12] += h[(i + 1) % 12];
        h[(i + 2) % 12] ^= h[(i + 11) % 12];
        h[(i + 1) % 12] = rot(h[(i + 1) % 12], e[i]);
    }
}

// For 200 bytes, two blocks are mixed and 8 bytes remain for the padded buffer.
Digest longHash(const uint8_t* p, size_t len) {
    uint64_t h[12];
    for (int i = 0; i < 12; i += 3) {
        h[i] = 0;
        h[i + 1] = 0;
        h[i + 2] = kConst;
    }
    const size_t blocks = len / kBlockBytes;
    for (size_t b = 0; b < blocks; ++b)
        mix(p + b * kBlockBytes, h);
    uint8_t buf[kBlockBytes] = {};
    const size_t rem = len - blocks * kBlockBytes;
    std::memcpy(buf, p + blocks * kBlockBytes, rem);
    // The remainder is at most 95, so the last byte is free to hold it. Without it, a tail ending
    // in zeros would look the same as a shorter one padded with zeros.
    buf[kBlockBytes - 1] = static_cast<uint8_t>(rem);
    for (int i = 0; i < 12; ++i)
        h[i] += LoadLE64(buf + 8 * i);
    endPartial(h);
    endPartial(h);
    endPartial(h);
    Digest d;
    d.words[0] = h[0];
    d.words[1] = h[1];
    return d;
}

} // namespace

Digest SpookyHash128(const void* iData, size_t iNumBytes) {
    const auto* p = static_cast<const uint8_t*>(iData);
    return iNumBytes < kShortLimit ? shortHash(p, iNumBytes) : longHash(p, iNumBytes);
}

void SpookyShortEnd(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3) {
    uint64_t h[4] = {h0, h1, h2, h3};
    shortEnd(h);
    h0 = h[0];
    h1 = h[1];
    h2 = h[2];
    h3 = h[3];
}

} // namespace Alembic::Util
