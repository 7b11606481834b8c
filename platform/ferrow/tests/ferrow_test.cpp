// The channel within one process: both ends in threads of the test.

#include "platform/ferrow/endpoints.h"
#include "platform/ferrow/ferrow.h"
#include "platform/ferrow/tests/pattern.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using ferrow_test::CheckBlock;
using ferrow_test::FillBlock;

namespace {

std::uint32_t Self() {
    return static_cast<std::uint32_t>(getpid());
}

// On Linux shm_open objects appear as files under /dev/shm, so the tests can look at one with
// stat. The prefix must match the one in ObjectName.
std::string ObjectPath(const std::u16string& name) {
    return "/dev/shm/ferrow-" + std::string(name.begin(), name.end());
}

bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// Both steps can fail: the reservation when there is no usable reader or room, the post when the
// peer is lost. The error text is left for the caller to print.
bool Send(FerrowHandle w, std::uint32_t size, std::uint64_t seq, bool sync = false) {
    void* block = nullptr;
    std::uint32_t index = SendMemoryBlockPre(w, size, &block);
    if (index == kFerrowNoBlock)
        return false;
    FillBlock(block, size, seq);
    return sync ? SendMemoryBlockPostSync(w, index) : SendMemoryBlockPost(w, index);
}

// The sequence number of the next block, -1 for bad contents, -2 for no block.
std::int64_t Take(FerrowHandle r, std::uint64_t* sizeOut = nullptr) {
    std::uint64_t size = 0;
    const void* block = nullptr;
    std::uint32_t index = ReceiveMemoryBlockPre(r, &size, &block);
    if (index == kFerrowNoBlock)
        return -2;
    std::int64_t seq = CheckBlock(block, size);
    // The block goes back even when its contents were wrong, so a failed check does not also hold
    // up the ring. The size is written only when a block came.
    ReceiveMemoryBlockPost(r, index);
    if (sizeOut)
        *sizeOut = size;
    return seq;
}

// Both ends of one channel in one process. Members are initialised in the order declared, so the
// name exists before the writer and the writer before the reader opens it; reordering them would
// break that.
struct Pair {
    std::u16string name = MakeChannelName(Self());
    FerrowHandle writer = CreateCommunicationChannel(name, 7, Self());
    FerrowHandle reader = OpenCommunicationChannel(name, Self(), 1s);
    ~Pair() {
        CloseCommuChannel(reader);
        CloseCommuChannel(writer);
    }
};

} // namespace

TEST(FerrowChannel, BlocksArriveInPostingOrderWithTheirSizes) {
    Pair p;
    ASSERT_NE(p.writer, 0u) << FerrowLastError();
    ASSERT_NE(p.reader, 0u) << FerrowLastError();
    // The sizes sit on and around 64 and 4096, where rounding mistakes would show, and end with 1
    // MiB and 3 MiB + 5 bytes.
    const std::uint32_t sizes[] = {8, 9, 63, 64, 65, 4095, 4096, 4097, 1u << 20, (3u << 20) + 5};
    // All ten blocks, 4206806 bytes together, are posted before one is taken. With a single thread
    // nobody could free room in between, so the ring must hold them all.
    for (std::uint64_t i = 0; i < std::size(sizes); ++i)
        ASSERT_TRUE(Send(p.writer, sizes[i], i)) << FerrowLastError();
    for (std::uint64_t i = 0; i < std::size(sizes); ++i) {
        std::uint64_t size = 0;
        EXPECT_EQ(Take(p.reader, &size), static_cast<std::int64_t>(i));
        EXPECT_EQ(size, sizes[i]);
    }
}

TEST(FerrowChannel, SyncPostWaitsForTheReaderToTakeTheBlock) {
    Pair p;
    ASSERT_NE(p.reader, 0u) << FerrowLastError();
    std::thread reader([&] {
        // The delay makes the post measurable: a post that did not wait would return long before
        // 140 ms.
        std::this_thread::sleep_for(150ms);
        EXPECT_EQ(Take(p.reader), 0);
    });
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(Send(p.writer, 16, 0, true)) << FerrowLastError();
    // The clock starts after the thread does, so a little of the 150 ms may already have passed;
    // 10 ms of slack covers that.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 140ms);
    reader.join();
}

TEST(FerrowChannel, ObjectIsOwnerOnlyExclusiveAndRemovedByTheWriter) {
    std::u16string name = MakeChannelName(Self());
    std::string path = ObjectPath(name);
    mode_t old = umask(0); // a permissive umask must not widen the mode
    FerrowHandle writer = CreateCommunicationChannel(name, 7, Self());
    // The umask belongs to the whole process, so it is put back before an assertion can leave the
    // test.
    umask(old);
    ASSERT_NE(writer, 0u) << FerrowLastError();
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, geteuid());

    // A second create under a live name must fail and leave the first channel working, which the
    // open and the post below confirm.
    EXPECT_EQ(CreateCommunicationChannel(name, 7, Self()), 0u);
    EXPECT_NE(FerrowLastError().find("already in use"), std::string::npos);

    FerrowHandle reader = OpenCommunicationChannel(name, Self(), 1s);
    ASSERT_NE(reader, 0u) << FerrowLastError();
    // This post is the first writer call since the reader opened. The name may be removed as late
    // as this call and still pass the check that follows.
    ASSERT_TRUE(Send(writer, 8, 0));
    EXPECT_FALSE(Exists(path)) << "the name outlived the reader's arrival";
    CloseCommuChannel(writer);
    CloseCommuChannel(reader);

    // Without a reader the name goes when the writer closes, after its wait for one.
    std::u16string lonely = MakeChannelName(Self());
    // No reader is named and none comes, so the 50 ms bound keeps the close short.
    writer = CreateCommunicationChannel(lonely, 7, 0, 50ms);
    ASSERT_NE(writer, 0u);
    CloseCommuChannel(writer);
    EXPECT_FALSE(Exists(ObjectPath(lonely)));
}

TEST(FerrowChannel, NamesAreUnguessableAndChecked) {
    std::u16string a = MakeChannelName(4242), b = MakeChannelName(4242);
    EXPECT_NE(a, b);
    // The pid and the dash take 5 characters, and 32 more make the name differ between two calls
    // with the same pid.
    ASSERT_EQ(a.size(), 5u + 32u);
    EXPECT_EQ(a.substr(0, 5), u"4242-");
    // stol stops at the dash, so the creator's pid can be read back from the front of the name.
    EXPECT_EQ(std::stol(std::string(a.begin(), a.end())), 4242);

    // The cases are an empty name, a slash, a path upwards, a space, a letter outside ASCII, and
    // 201 characters, one above the limit.
    const std::u16string bad[] = {u"",          u"a/b",       u"../x",
                                  u"two words", u"caf\u00e9", std::u16string(201, u'x')};
    for (const std::u16string& name : bad) {
        EXPECT_EQ(CreateCommunicationChannel(name, 7, 0), 0u);
        EXPECT_NE(FerrowLastError().find("channel name"), std::string::npos);
        EXPECT_EQ(OpenCommunicationChannel(name, 0, 10ms), 0u);
    }
}

TEST(FerrowChannel, OpenWaitsForTheChannelToAppearWithinItsBound) {
    std::u16string name = MakeChannelName(Self());
    std::thread writer([&] {
        // The reader below begins to look for the name while it does not exist yet.
        std::this_thread::sleep_for(100ms);
        FerrowHandle w = CreateCommunicationChannel(name, 7, Self());
        EXPECT_TRUE(Send(w, 32, 0));
        CloseCommuChannel(w);
    });
    FerrowHandle reader = OpenCommunicationChannel(name, Self(), 5s);
    ASSERT_NE(reader, 0u) << FerrowLastError();
    EXPECT_EQ(Take(reader), 0);
    // The writer may not have closed yet when this starts; the call then has to wait until the
    // close tells it that no block will follow.
    EXPECT_EQ(Take(reader), -2);
    writer.join();
    CloseCommuChannel(reader);

    auto start = std::chrono::steady_clock::now();
    // Nobody creates this fresh name, so the open must give up by itself. The 2 s limit is loose
    // to allow for a busy machine.
    EXPECT_EQ(OpenCommunicationChannel(MakeChannelName(Self()), Self(), 200ms), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_NE(FerrowLastError().find("did not appear"), std::string::npos);
}

TEST(FerrowChannel, PeersAndObjectsAreChecked) {
    std::u16string name = MakeChannelName(Self());
    FerrowHandle writer = CreateCommunicationChannel(name, 7, Self());
    ASSERT_NE(writer, 0u);
    // Process 1 is not the creator, so the open is refused. The next open, with the right pid,
    // shows that the refusal did not use up the reader's place.
    EXPECT_EQ(OpenCommunicationChannel(name, 1, 100ms), 0u);
    EXPECT_NE(FerrowLastError().find("expected writer"), std::string::npos);
    FerrowHandle reader = OpenCommunicationChannel(name, Self(), 100ms);
    ASSERT_NE(reader, 0u);
    CloseCommuChannel(reader);
    CloseCommuChannel(writer);

    // A reader other than the one the writer named, a second reader.
    name = MakeChannelName(Self());
    // The writer expects process 1, so this process is turned away. With no reader ever accepted,
    // the 50 ms bound limits the close.
    writer = CreateCommunicationChannel(name, 7, 1, 50ms);
    EXPECT_EQ(OpenCommunicationChannel(name, Self(), 100ms), 0u);
    EXPECT_NE(FerrowLastError().find("another process"), std::string::npos);
    CloseCommuChannel(writer);
    name = MakeChannelName(Self());
    // A reader pid of 0 names nobody in particular: the first to open is accepted and the second
    // is refused.
    writer = CreateCommunicationChannel(name, 7, 0);
    reader = OpenCommunicationChannel(name, Self(), 100ms);
    ASSERT_NE(reader, 0u);
    EXPECT_EQ(OpenCommunicationChannel(name, Self(), 100ms), 0u);
    EXPECT_NE(FerrowLastError().find("already has a reader"), std::string::npos);
    CloseCommuChannel(reader);
    CloseCommuChannel(writer);

    // An object that others may open is not trusted.
    name = MakeChannelName(Self());
    std::string object = "/ferrow-" + std::string(name.begin(), name.end());
    int fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    // The mode passed to shm_open is cut by the umask, but fchmod sets it exactly, so the object
    // is readable by others under any umask.
    fchmod(fd, 0644);
    EXPECT_EQ(OpenCommunicationChannel(name, 0, 100ms), 0u);
    EXPECT_NE(FerrowLastError().find("open to other users"), std::string::npos);
    close(fd);
    // No writer owns this object, so the test has to remove the name itself.
    shm_unlink(object.c_str());
}

TEST(FerrowChannel, WriterGivesUpOnAReaderThatNeverComes) {
    FerrowHandle writer = CreateCommunicationChannel(MakeChannelName(Self()), 7, 0, 200ms);
    ASSERT_NE(writer, 0u);
    void* block = nullptr;
    std::uint32_t index = SendMemoryBlockPre(writer, 16, &block);
    // Reserving works without a reader; it is the synchronous post that waits for one.
    ASSERT_NE(index, kFerrowNoBlock);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(SendMemoryBlockPostSync(writer, index));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_NE(FerrowLastError().find("never came"), std::string::npos);
    // The failure lasts: after giving up, the writer refuses further reservations too.
    EXPECT_EQ(SendMemoryBlockPre(writer, 16, &block), kFerrowNoBlock);
    CloseCommuChannel(writer);
}

TEST(FerrowChannel, SynchronousPostGivesUpOnAReaderThatDoesNotTake) {
    std::u16string name = MakeChannelName(Self());
    FerrowHandle writer = CreateCommunicationChannel(name, 7, Self(), 200ms);
    FerrowHandle reader = OpenCommunicationChannel(name, Self(), 1s);
    // This reader is open but never asks for a block. The error must therefore differ from that of
    // a reader that never came.
    ASSERT_NE(reader, 0u) << FerrowLastError();
    void* block = nullptr;
    std::uint32_t index = SendMemoryBlockPre(writer, 16, &block);
    ASSERT_NE(index, kFerrowNoBlock);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(SendMemoryBlockPostSync(writer, index));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_NE(FerrowLastError().find("did not take the block in time"), std::string::npos);
    CloseCommuChannel(reader);
    CloseCommuChannel(writer);
}

TEST(FerrowChannel, ReaderDrainsWhatTheWriterPostedBeforeClosing) {
    // Closed after the reader came, and closed before it came.
    for (bool readerFirst : {true, false}) {
        std::u16string name = MakeChannelName(Self());
        FerrowHandle reader = 0;
        FerrowHandle writer = CreateCommunicationChannel(name, 7, Self());
        if (readerFirst)
            reader = OpenCommunicationChannel(name, Self(), 1s);
        for (std::uint64_t i = 0; i < 3; ++i)
            ASSERT_TRUE(Send(writer, 100, i));
        // Closing without a reader waits for one, and this thread is the one that opens it, so the
        // close needs a thread of its own.
        std::thread closer([&] { CloseCommuChannel(writer); });
        if (!readerFirst) {
            // Gives the close time to begin, so that the reader arrives at a channel already being
            // closed.
            std::this_thread::sleep_for(50ms);
            reader = OpenCommunicationChannel(name, Self(), 1s);
        }
        ASSERT_NE(reader, 0u) << FerrowLastError();
        // The join comes before any block is taken, so the close must not wait for the ring to be
        // drained; the blocks stay readable after the writer has gone.
        closer.join();
        for (std::int64_t i = 0; i < 3; ++i)
            EXPECT_EQ(Take(reader), i);
        EXPECT_EQ(Take(reader), -2);
        EXPECT_EQ(FerrowLastError(), "no more blocks");
        CloseCommuChannel(reader);
    }
}

TEST(FerrowChannel, WriterStopsOnceTheReaderHasClosed) {
    Pair p;
    ASSERT_TRUE(Send(p.writer, 16, 0));
    CloseCommuChannel(p.reader);
    // Zero stops the destructor of Pair from closing the same handle a second time.
    p.reader = 0;
    // Either step inside Send may notice that the reader has gone; the test accepts both.
    EXPECT_FALSE(Send(p.writer, 16, 1));
    EXPECT_NE(FerrowLastError().find("reader has gone"), std::string::npos);
}

TEST(FerrowChannel, BadHandlesSizesAndIndicesFailCleanly) {
    Pair p;
    // A pointer that is not null shows that a refused reservation sets it to null instead of
    // leaving it alone.
    void* block = reinterpret_cast<void*>(1);
    EXPECT_EQ(SendMemoryBlockPre(p.writer, 0, &block), kFerrowNoBlock);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(SendMemoryBlockPre(p.writer, 16, nullptr), kFerrowNoBlock);
    // Index 5 was never handed out, so there is nothing to post under it.
    EXPECT_FALSE(SendMemoryBlockPost(p.writer, 5));
    EXPECT_FALSE(SendMemoryBlockPost(p.writer, kFerrowNoBlock));
    std::uint32_t index = SendMemoryBlockPre(p.writer, 16, &block);
    FillBlock(block, 16, 0);
    EXPECT_TRUE(SendMemoryBlockPost(p.writer, index));
    EXPECT_FALSE(SendMemoryBlockPost(p.writer, index)) << "posted twice";

    // Each side's operations refuse the other side's handle and unknown handles.
    EXPECT_EQ(SendMemoryBlockPre(p.reader, 16, &block), kFerrowNoBlock);
    EXPECT_NE(FerrowLastError().find("not an open channel handle"), std::string::npos);
    std::uint64_t size = 0;
    const void* bytes = nullptr;
    EXPECT_EQ(ReceiveMemoryBlockPre(p.writer, &size, &bytes), kFerrowNoBlock);
    EXPECT_EQ(ReceiveMemoryBlockPre(12345, &size, &bytes), kFerrowNoBlock);
    EXPECT_EQ(ReceiveMemoryBlockPre(p.reader, nullptr, &bytes), kFerrowNoBlock);
    ReceiveMemoryBlockPost(p.reader, 77); // not taken: ignored
    EXPECT_NE(FerrowLastError().find("not a block taken"), std::string::npos);
    // After all the refused calls the one valid block is still there, unharmed and first in line.
    EXPECT_EQ(Take(p.reader), 0);
    CloseCommuChannel(12345);
}

TEST(FerrowChannel, RingWrapsAndReusesWhatTheReaderHandsBack) {
    // A 1 MiB ring carries 48 MiB in blocks of uneven sizes. The reader keeps one block while it
    // takes the next, so the ring never empties and blocks keep wrapping to its start.
    std::u16string name = MakeChannelName(Self());
    auto writer = ferrow::Writer::Create(name, 7, Self(), 1s, 1u << 20);
    ASSERT_TRUE(writer) << ferrow::LastError();
    void* block = nullptr;
    // A block as large as the whole ring does not fit even when the ring is empty, so this fails
    // instead of waiting for room.
    EXPECT_EQ(writer->Pre(1u << 20, &block), kFerrowNoBlock);
    EXPECT_NE(ferrow::LastError().find("larger than the channel"), std::string::npos);

    auto reader = ferrow::Reader::Open(name, Self(), 1s);
    ASSERT_TRUE(reader) << ferrow::LastError();
    constexpr std::uint64_t kBlocks = 400;
    // Sizes lie between 8 and 250007 bytes: i = 0 gives 8, i = 1 gives 7927, and i = 32 gives
    // 253408 % 250000 + 8 = 3416. Both threads work them out alike, so the reader can check them.
    auto sizeOf = [](std::uint64_t i) { return static_cast<std::uint32_t>(8 + (i * 7919) % 250000); };
    std::thread consumer([&] {
        std::uint32_t held = kFerrowNoBlock;
        for (std::uint64_t i = 0; i < kBlocks; ++i) {
            std::uint64_t size = 0;
            const void* bytes = nullptr;
            std::uint32_t index = reader->Pre(&size, &bytes);
            ASSERT_NE(index, kFerrowNoBlock) << ferrow::LastError();
            EXPECT_EQ(size, sizeOf(i));
            EXPECT_EQ(CheckBlock(bytes, size), static_cast<std::int64_t>(i));
            // The previous block goes back only after the next has arrived, so at least one is out
            // at any time after the first.
            if (held != kFerrowNoBlock)
                reader->Post(held);
            held = index;
        }
        // The loop leaves the last block held, and it is handed back here.
        reader->Post(held);
    });
    int wraps = 0;
    void* previous = nullptr;
    for (std::uint64_t i = 0; i < kBlocks; ++i) {
        // The 400 blocks are far more than the ring holds, so this call has to wait for the reader
        // to hand back room.
        std::uint32_t index = writer->Pre(sizeOf(i), &block);
        ASSERT_NE(index, kFerrowNoBlock) << ferrow::LastError();
        // An address below the previous one means that the block was placed at the start again.
        // The first comparison is with null and counts nothing.
        wraps += block < previous;
        previous = block;
        FillBlock(block, sizeOf(i), i);
        ASSERT_TRUE(writer->Post(index));
    }
    consumer.join();
    // About 48 MiB through 1 MiB makes some 48 passes, so 20 leaves a wide margin.
    EXPECT_GT(wraps, 20);
}

namespace {

// How many of the pages of a range are in memory.
std::size_t ResidentPages(const void* data, std::size_t size) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // One byte per page, rounded up: with 4096-byte pages, 4097 bytes need two entries. The range
    // must begin on a page boundary, or mincore fails and the result is 0.
    std::vector<unsigned char> in((size + page - 1) / page);
    if (mincore(const_cast<void*>(data), size, in.data()) != 0)
        return 0;
    std::size_t count = 0;
    for (const unsigned char c : in)
        count += c & 1;
    return count;
}

} // namespace

TEST(FerrowChannel, TheLargestBlocksPagesStayForTheNextBlocks) {
    // A 64 MiB ring: the pages of a 24 MiB block at its start stay once it is handed back, beyond the
    // quarter of the ring that is always kept, and the next block begins on them again.
    std::u16string name = MakeChannelName(Self());
    auto writer = ferrow::Writer::Create(name, 7, Self(), 1s, 64u << 20);
    ASSERT_TRUE(writer) << ferrow::LastError();
    auto reader = ferrow::Reader::Open(name, Self(), 1s);
    ASSERT_TRUE(reader) << ferrow::LastError();
    constexpr std::uint32_t kLarge = 24u << 20;
    // With 4096-byte pages this is 6144. The block's 24 MiB exceed the 16 MiB that a quarter of
    // the ring makes.
    const std::size_t pages = kLarge / static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* first = nullptr;
    // The small block in the middle is the real test: it needs one page, yet all the pages of the
    // large block before it must still be there.
    for (const std::uint32_t size : {kLarge, 4096u, kLarge}) {
        void* block = nullptr;
        const std::uint32_t index = writer->Pre(size, &block);
        ASSERT_NE(index, kFerrowNoBlock) << ferrow::LastError();
        if (!first)
            first = block;
        // The ring is empty again at every reservation, and blocks then start at the same address.
        EXPECT_EQ(block, first);
        // Counted before the fill, so in the first round the pages must have been brought in by
        // the reservation itself, not by writing to them.
        EXPECT_EQ(ResidentPages(first, kLarge), pages);
        // The size doubles as the sequence number, and CheckBlock must return it below.
        FillBlock(block, size, size);
        ASSERT_TRUE(writer->Post(index));
        std::uint64_t got = 0;
        const void* bytes = nullptr;
        const std::uint32_t taken = reader->Pre(&got, &bytes);
        ASSERT_NE(taken, kFerrowNoBlock) << ferrow::LastError();
        EXPECT_EQ(CheckBlock(bytes, got), static_cast<std::int64_t>(size));
        reader->Post(taken);
    }
}

// The channel's object is a file: under a file-size limit (ulimit -f) it is sized within the limit, so
// that a program with the default signal dispositions is not ended by SIGXFSZ, and a limit that leaves
// no room for a ring is an error.
TEST(FerrowChannel, AFileSizeLimitSizesTheChannelWithinIt) {
    // Runs one channel in a forked child, because the limit and the signal setting would otherwise
    // stay with the whole test program. Returns the child's exit code, or 128 plus the signal
    // number.
    const auto underLimit = [](rlim_t bytes) {
        // Empties the output buffers first, so the child does not start with a copy of unwritten
        // text.
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            // With the default action, growing the object past the limit ends the child, which
            // shows up as a code above 128 instead of a quiet error.
            signal(SIGXFSZ, SIG_DFL);
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            // Lowers the soft limit and keeps the hard one, which needs no privilege.
            limit.rlim_cur = bytes;
            setrlimit(RLIMIT_FSIZE, &limit);
            const std::u16string name = MakeChannelName(Self());
            const FerrowHandle writer = CreateCommunicationChannel(name, 7, Self());
            // The child reports by exit code: 3 for the expected refusal, 4 for a failure with
            // another text, 5 for a channel that is too large or carries nothing, 0 for success.
            if (writer == 0)
                _exit(FerrowLastError().find("file-size limit") != std::string::npos ? 3 : 4);
            struct stat st {};
            // The size is taken before the reader opens, since the name may be gone once a reader
            // has arrived.
            const bool within = stat(ObjectPath(name).c_str(), &st) == 0 && rlim_t(st.st_size) <= bytes;
            const FerrowHandle reader = OpenCommunicationChannel(name, Self(), 1s);
            const bool carried = reader != 0 && Send(writer, 1 << 20, 0) && Take(reader) == 0;
            CloseCommuChannel(reader);
            CloseCommuChannel(writer);
            // _exit skips the exit handlers and the rest of the test program, which belong to the
            // parent.
            _exit(within && carried ? 0 : 5);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    };
    // 64 MiB leaves room for a ring that carries a 1 MiB block; 512 KiB does not leave enough for
    // any ring, so creating the channel must fail.
    EXPECT_EQ(underLimit(64ull << 20), 0);
    EXPECT_EQ(underLimit(512ull << 10), 3);
}
