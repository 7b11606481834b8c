// The test reader refuses damaged archives with a clear error and never crashes on them.

#include "platform/alembic/reader/archive_reader.h"
#include "platform/alembic/tests/test_support.h"

#include <Alembic/Abc/All.h>
#include <Alembic/AbcCoreHDF5/All.h>

#include <cmath>

namespace {

// Loads an archive kept as hex text in the test data directory and returns its raw bytes.
std::vector<uint8_t> Fixture(const char* iName) {
    return abctest::ReadHexFixture(std::string(ZARN_TEST_DATA) + "/" + iName);
}

// Overwrites sizeof(T) bytes in the machine's byte order. Copying with memcpy allows odd offsets
// such as 0x2bf. Nothing checks the range, so the offset and the size of T must fit the buffer.
template <class T>
void Poke(std::vector<uint8_t>& ioBytes, size_t iOffset, T iValue) {
    std::memcpy(ioBytes.data() + iOffset, &iValue, sizeof(T));
}

// Reads the archive and also verifies its hashes, so damage to sample contents can be found too.
// Just the reader's own error type is caught, and anything else fails the test.
std::string ReadError(const std::string& iFile) {
    try {
        abcread::Archive archive(iFile);
        archive.verify();
    } catch (const abcread::Error& e) {
        return e.what();
    }
    return "(read fine)";
}

} // namespace

TEST(Reader, DamagedArchivesGiveClearErrors) {
    struct Case {
        const char* fragment;
        void (*damage)(std::vector<uint8_t>&);
    };
    // The offsets fit the bytes of ex1.hex alone and must be worked out again if that fixture
    // changes. A group starts at 0x2bf, which is 703: cutting the file to 700 bytes loses its
    // size, and writing 1 << 60 there makes it claim that many children. At 0x41 lies the size of
    // a data block, which includes a 16-byte key, so 32 leaves a sample of 16. Small fields share
    // a byte: 0xF1 gives type 15 and 0x90 gives index 9 from the upper four bits.
    const Case cases[] = {
        {"Could not open as Ogawa file", [](std::vector<uint8_t>& b) { b.resize(10); }},
        {"Could not open as Ogawa file", [](std::vector<uint8_t>& b) { b[0] = 'X'; }},
        {"Could not open as Ogawa file", [](std::vector<uint8_t>& b) { b[7] = 2; }},
        {"Ogawa file not cleanly closed while being written", [](std::vector<uint8_t>& b) { b[5] = 0; }},
        {"Ogawa file not cleanly closed while being written", [](std::vector<uint8_t>& b) { b[5] = 1; }},
        {"Unsupported file version detected: 1", [](std::vector<uint8_t>& b) { Poke<int32_t>(b, 0x18, 1); }},
        {"Unsupported Alembic version detected: 9998",
         [](std::vector<uint8_t>& b) { Poke<int32_t>(b, 0x24, 9998); }},
        {"Truncated archive: group size at offset 703", [](std::vector<uint8_t>& b) { b.resize(700); }},
        {"Invalid Alembic file.", [](std::vector<uint8_t>& b) { Poke<uint64_t>(b, 8, 0x10); }},
        {"claims 1152921504606846976 children",
         [](std::vector<uint8_t>& b) { Poke<uint64_t>(b, 0x2bf, 1ULL << 60); }},
        {"claims 4294967296 bytes", [](std::vector<uint8_t>& b) { Poke<uint64_t>(b, 0x41, 1ULL << 32); }},
        {"Scalar property .vals has a sample of 16 bytes",
         [](std::vector<uint8_t>& b) { Poke<uint64_t>(b, 0x41, 32); }},
        {"Read invalid POD type 15", [](std::vector<uint8_t>& b) { b[0xd2] = 0xF1; }},
        {"Metadata index 9 beyond the table", [](std::vector<uint8_t>& b) { b[0x173] = 0x90; }},
        {"Group at offset 475 is used twice",
         [](std::vector<uint8_t>& b) { Poke<uint64_t>(b, 0x1eb, 0x1db); }},
        {"Expected data at offset", [](std::vector<uint8_t>& b) { Poke<uint64_t>(b, 0x1a4, 0x141); }},
        {"has an invalid time per cycle",
         [](std::vector<uint8_t>& b) { Poke<double>(b, 0x24c, std::nan("")); }},
        {"claims 1000 stored times", [](std::vector<uint8_t>& b) { Poke<uint32_t>(b, 0x254, 1000); }},
        {"Truncated child object headers", [](std::vector<uint8_t>& b) { Poke<uint32_t>(b, 0x1b4, 200); }},
    };
    abctest::ScratchDir scratch;
    const std::string file = scratch.file("damaged.abc");
    const std::vector<uint8_t> good = Fixture("ex1.hex");
    abctest::WriteBytes(file, good);
    // The untouched fixture has to read well first, or the errors below would prove nothing about
    // the damage.
    EXPECT_EQ(ReadError(file), "(read fine)");
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so the changes do not add up.
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        abctest::WriteBytes(file, bytes);
        const std::string error = ReadError(file);
        EXPECT_NE(error.find(c.fragment), std::string::npos)
            << "expected \"" << c.fragment << "\", got: " << error;
    }
}

TEST(Reader, EveryDamagedByteIsHandled) {
    abctest::ScratchDir scratch;
    const std::string file = scratch.file("flipped.abc");
    for (const char* fixture : {"ex1.hex", "ex2.hex"}) {
        const std::vector<uint8_t> good = Fixture(fixture);
        for (size_t i = 0; i < good.size(); ++i) {
            // Three values are tried per byte: all bits clear, all bits set, and the top bit
            // flipped. Some coincide with the original or with each other, for example 0x80
            // flipped gives 0x00.
            for (uint8_t value : {uint8_t(0x00), uint8_t(0xFF), uint8_t(good[i] ^ 0x80)}) {
                std::vector<uint8_t> bytes = good;
                bytes[i] = value;
                abctest::WriteBytes(file, bytes);
                // The text is ignored because some changes leave the file as it was. The test
                // fails on a crash or on an exception that is not the reader's.
                ReadError(file); // must answer, either way
            }
        }
    }
}

TEST(Reader, TruncatedHdf5ArchiveGivesAnError) {
    abctest::ScratchDir scratch;
    const std::string file = scratch.file("cut.abc");
    {
        Alembic::Abc::OArchive archive(Alembic::AbcCoreHDF5::WriteArchive(), file);
        Alembic::Abc::OInt32Property(archive.getTop().getProperties(), "p").set(1);
    }
    std::vector<uint8_t> bytes = abctest::ReadBytes(file);
    // Stops here if the whole archive cannot be read, since the cut would then not be the cause of
    // the error.
    ASSERT_EQ(ReadError(file), "(read fine)");
    // Half of the file is gone, so HDF5 itself refuses to open it, and the reader has to turn that
    // into its own error.
    bytes.resize(bytes.size() / 2);
    abctest::WriteBytes(file, bytes);
    EXPECT_NE(ReadError(file).find("HDF5 archive: could not open"), std::string::npos) << ReadError(file);
}
