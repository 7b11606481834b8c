/*
 * Compares the library's two 128-bit hashes with fixed digests, so that a change to either
 * algorithm shows up at once. Murmur3 is checked through its printed digest and SpookyHash through
 * its two words, with SpookyShortEnd also tested alone. The digests must not be adjusted to suit
 * new code: samples_test.cpp expects some of the same values as sample keys.
 */
#include <Alembic/Util/All.h>

#include <gtest/gtest.h>

#include <vector>

using namespace Alembic::Util;

TEST(Hashes, Murmur3SampleKeys) {
    struct Case {
        std::vector<uint8_t> input;
        const char* digest;
    };
    // The bytes 0 to 39 fill two 16-byte blocks and leave a tail of 8, so both the block loop and
    // the tail handling take part.
    std::vector<uint8_t> counting(40);
    for (size_t i = 0; i < counting.size(); ++i)
        counting[i] = static_cast<uint8_t>(i);
    const Case cases[] = {
        {{}, "00000000000000000000000000000000"},
        {{0x01}, "16fe7483905cce7a85670e43e4678877"},
        {{0x00}, "b55cff6ee5ab10468335f878aa2d6251"},
        {{0x10}, "03723414eef19cc12f17d39bad9fba32"},
        {{0, 0, 0, 0, 0, 0, 0xf0, 0x3f, 0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0x08, 0x40},
         "715f49c2e26036e859c9a5bb9c4ffd7a"},
        {{7, 0, 0, 0}, "fb1d467eb669277fa55b582f5c2215d2"},
        {{'a', 'b', 0, 0, 'c', 'd', 'e', 0}, "a63e6611db437c7150812f817585909c"},
        {counting, "64808c41d854a0c3ad124c9730ca01a0"},
        {{'h', 0, 0}, "081d0f27959476a46efa3095554e9870"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MurmurHash3_x64_128(c.input.data(), c.input.size()).str(), c.digest) << c.input.size();
}

TEST(Hashes, SpookyShortAndLongMessages) {
    struct Case {
        size_t length;
        uint64_t h1, h2;
    };
    // The lengths lie around 16, 32, 96 and 192. SpookyHash works in blocks of 96 bytes and
    // switches from its short to its long form at 192.
    const Case cases[] = {
        {0, 0x232706fc6bf50919, 0x8b72ee65b4e851c7},   {1, 0x4b87fa4c899cff30, 0x81b68b651a1176a5},
        {8, 0x93fa88e896a3c5fd, 0xd5695d769aef7819},   {15, 0x80ff2557a5f3fce9, 0x9f9124303074ed55},
        {16, 0x996b234d7cd0c4ed, 0x8a808f0f205dfad7},  {31, 0xb8cc43d889b92e0c, 0x833b8c390ccc43c5},
        {32, 0xe10b9985690e40f4, 0x28554cf193842d36},  {95, 0x0a04c3f05543399d, 0xbbb50efe8502cfff},
        {96, 0x1f928ec4e1b51a12, 0x5a481a7089a84595},  {191, 0x5a8b556721e70004, 0xbfbe8ba61a7acb43},
        {192, 0x4bd5231fc1b3b9cf, 0xf70d440762d6f476}, {300, 0x5fed2a2acbdfb6a4, 0x11142dfa3d3e2a8c},
        {999, 0x9c30338766f96ac3, 0xfe5a11cdd7bea448},
    };
    // One message serves all cases, each hashing a prefix of it. The bytes run 3, 10, 17 and so
    // on, wrapping from 255 to 6.
    std::vector<uint8_t> message(999);
    for (size_t i = 0; i < message.size(); ++i)
        message[i] = static_cast<uint8_t>((7 * i + 3) % 256);
    for (const Case& c : cases) {
        const Digest d = SpookyHash128(message.data(), c.length);
        EXPECT_EQ(d.words[0], c.h1) << c.length;
        EXPECT_EQ(d.words[1], c.h2) << c.length;
    }
    // A null pointer is accepted with length 0. The text prints each word from its lowest byte:
    // 0x232706fc6bf50919 becomes 1909f56bfc062723.
    EXPECT_EQ(SpookyHash128(nullptr, 0).str(), "1909f56bfc062723c751e8b465ee728b");

    uint64_t h[4] = {1, 2, 3, 4};
    SpookyShortEnd(h[0], h[1], h[2], h[3]);
    EXPECT_EQ(h[0], 0xd05bc6ce4c6b2efeULL);
    EXPECT_EQ(h[1], 0x8616ffe259af1463ULL);
    EXPECT_EQ(h[2], 0xcc8d19644d5efeddULL);
    EXPECT_EQ(h[3], 0x6491d728a1b49620ULL);
}
