// The channel between this test and a child process at the other end.

#include "platform/ferrow/ferrow.h"
#include "platform/ferrow/tests/child_process.h"
#include "platform/ferrow/tests/pattern.h"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;
using ferrow_test::ChildProcess;

namespace {

const std::string kPeer = ZARN_BINARY_DIR "/bin/ferrow_peer";

std::uint32_t Self() {
    return static_cast<std::uint32_t>(getpid());
}
std::string Narrow(const std::u16string& s) {
    return std::string(s.begin(), s.end());
}

// Reserves a block, fills it with the pattern for seq and posts it. False means that either the
// reservation or the post failed.
bool Send(FerrowHandle w, std::uint32_t size, std::uint64_t seq, bool sync = false) {
    void* block = nullptr;
    std::uint32_t index = SendMemoryBlockPre(w, size, &block);
    if (index == kFerrowNoBlock)
        return false;
    ferrow_test::FillBlock(block, size, seq);
    return sync ? SendMemoryBlockPostSync(w, index) : SendMemoryBlockPost(w, index);
}

} // namespace

TEST(FerrowProcess, SmallBlocksAndAGibibyteBlockArriveInOrder) {
    std::u16string name = MakeChannelName(Self());
    // The child starts first and waits for the channel, as the converter does.
    ChildProcess child({kPeer, "read", Narrow(name), std::to_string(Self())});
    FerrowHandle writer = CreateCommunicationChannel(name, 7, static_cast<std::uint32_t>(child.pid()));
    ASSERT_NE(writer, 0u) << FerrowLastError();
    std::uint64_t seq = 0, bytes = 0;
    // The synchronous post returns once the child has taken this block, so the child is known to
    // be reading before the bulk is sent.
    ASSERT_TRUE(Send(writer, 16, seq++, true)) << FerrowLastError();
    bytes += 16;
    auto small = [&](int count) {
        for (int i = 0; i < count; ++i) {
            // Sizes run from 8 to 104 bytes: seq 96 gives 104 and seq 97 gives 8 again.
            std::uint32_t size = 8 + static_cast<std::uint32_t>(seq % 97);
            // A failed ASSERT leaves the lambda, not the test, so the lines after small() still
            // run.
            ASSERT_TRUE(Send(writer, size, seq++)) << FerrowLastError();
            bytes += size;
        }
    };
    small(5000);
    ASSERT_TRUE(Send(writer, 1u << 30, seq++)) << FerrowLastError();
    bytes += 1u << 30;
    small(5000);
    // Closing has to come before Output(): the child reads until there are no more blocks, and
    // Output() waits for the child's end of the pipe to close.
    CloseCommuChannel(writer);
    // seq is now 1 + 5000 + 1 + 5000 = 10002, which is also the count the child must print.
    EXPECT_EQ(child.Output(),
              "received " + std::to_string(seq) + " blocks, " + std::to_string(bytes) + " bytes\n");
    EXPECT_EQ(child.Wait(), 0);
}

TEST(FerrowProcess, KilledWriterEndsTheReaderInBoundedTime) {
    std::u16string name = MakeChannelName(Self());
    ChildProcess child({kPeer, "write", Narrow(name), std::to_string(Self()), "3"});
    // The child creates the channel itself, so the open allows ten seconds for it to start.
    FerrowHandle reader = OpenCommunicationChannel(name, static_cast<std::uint32_t>(child.pid()), 10s);
    ASSERT_NE(reader, 0u) << FerrowLastError();
    for (std::int64_t i = 0; i < 3; ++i) {
        std::uint64_t size = 0;
        const void* block = nullptr;
        std::uint32_t index = ReceiveMemoryBlockPre(reader, &size, &block);
        ASSERT_NE(index, kFerrowNoBlock);
        EXPECT_EQ(ferrow_test::CheckBlock(block, size), i);
        ReceiveMemoryBlockPost(reader, index);
    }
    std::thread killer([&] {
        // The delay lets the main thread get into its wait for a fourth block before the writer
        // dies.
        std::this_thread::sleep_for(100ms);
        child.Kill();
    });
    auto start = std::chrono::steady_clock::now();
    std::uint64_t size = 0;
    const void* block = nullptr;
    // The killed child is not waited for until its destructor runs, so the reader must notice the
    // death while the child may still be a zombie.
    EXPECT_EQ(ReceiveMemoryBlockPre(reader, &size, &block), kFerrowNoBlock);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_EQ(FerrowLastError(), "no more blocks");
    killer.join();
    CloseCommuChannel(reader);
}

TEST(FerrowProcess, KilledReaderFailsTheWriterInBoundedTime) {
    std::u16string name = MakeChannelName(Self());
    ChildProcess child({kPeer, "read", Narrow(name), std::to_string(Self()), "hold"});
    FerrowHandle writer = CreateCommunicationChannel(name, 7, static_cast<std::uint32_t>(child.pid()));
    ASSERT_NE(writer, 0u);
    // When this returns, the child has taken the block and keeps it, so the kill hits a reader
    // that still holds part of the ring.
    ASSERT_TRUE(Send(writer, 64, 0, true)) << FerrowLastError();
    child.Kill();
    // Reaps the child, so its pid no longer exists when the next post is tried.
    child.Wait();
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Send(writer, 64, 1, true));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    CloseCommuChannel(writer);
}

TEST(FerrowProcess, ReaderThatEndsWithoutOpeningFailsTheSyncPost) {
    ChildProcess child({kPeer, "exit"});
    std::u16string name = MakeChannelName(Self());
    // The pid cannot pass to another process before Wait() below, even if the child has already
    // ended.
    FerrowHandle writer = CreateCommunicationChannel(name, 7, static_cast<std::uint32_t>(child.pid()));
    ASSERT_NE(writer, 0u);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Send(writer, 64, 0, true)); // the child may not even have been waited for yet
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    CloseCommuChannel(writer);
    EXPECT_EQ(child.Wait(), 0);
}
