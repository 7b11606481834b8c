/*
 * Hashes a buffer in 16-byte blocks into two 64-bit lanes, then folds in the tail and the length
 * and mixes both lanes into the digest. The results serve as keys compared with stored ones, so a
 * changed constant or step order breaks the match.
 */
#include "Alembic/Util/Murmur3.h"

#include "Alembic/Util/LittleEndian.h"

namespace Alembic::Util {

namespace {

inline uint64_t rotl(uint64_t x, int r) {
    return (x << r) | (x >> (64 - r));
}

inline uint64_t fmix(uint64_t k) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ULL;
    k ^= k >> 33;
    return k;
}

} // namespace

Digest MurmurHash3_x64_128(const void* iData, size_t iNumBytes) {
    const auto* data = static_cast<const uint8_t*>(iData);
    const uint64_t c1 = 0x87c37b91114253d5ULL;
    const uint64_t c2 = 0x4cf5ad432745937fULL;
    uint64_t h1 = 0, h2 = 0;
    Digest d;
    // Empty input gives the all-zero digest, and iData is not read.
    if (iNumBytes == 0)
        return d;

    const size_t nblocks = iNumBytes / 16;
    for (size_t i = 0; i < nblocks; ++i) {
        uint64_t k1 = LoadLE64(data + i * 16);
        uint64_t k2 = LoadLE64(data + i * 16 + 8);
        k1 *= c1;
        k1 = rotl(k1, 31);
        k1 *= c2;
        h1 ^= k1;
        h1 = rotl(h1, 27);
        h1 += h2;
        h1 = h1 * 5 + 0x52dce729;
        k2 *= c2;
        k2 = rotl(k2, 33);
        k2 *= c1;
        h2 ^= k2;
        h2 = rotl(h2, 31);
        h2 += h1;
        h2 = h2 * 5 + 0x38495ab5;
    }

    const uint8_t* tail = data + nblocks * 16;
    const size_t t = iNumBytes & 15;
    // The tail has 0 to 15 bytes. With 21 bytes one block is consumed and t is 5, so k1 takes all
    // five; with t = 11, k2 takes the last three and k1 the first eight.
    if (t > 8) {
        uint64_t k2 = LoadLE(tail + 8, t - 8);
        k2 *= c2;
        k2 = rotl(k2, 33);
        k2 *= c1;
        h2 ^= k2;
    }
    if (t > 0) {
        uint64_t k1 = LoadLE(tail, t < 8 ? t : 8);
        k1 *= c1;
        k1 = rotl(k1, 31);
        k1 *= c2;
        h1 ^= k1;
    }

    h1 ^= iNumBytes;
    h2 ^= iNumBytes;
    h1 += h2;
    h2 += h1;
    h1 = fmix(h1);
    h2 = fmix(h2);
    h1 += h2;
    h2 += h1;
    d.words[0] = h1;
    d.words[1] = h2;
    return d;
}

} // namespace Alembic::Util
