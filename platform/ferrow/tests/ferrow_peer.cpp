// The far end of the channel tests, run as a separate process.
//   ferrow_peer read <channel> <writer pid> [hold]   takes blocks until there are no more, checks
//                                                     their contents and order; with "hold" it
//                                                     takes one block, keeps it and waits forever
//   ferrow_peer write <channel> <reader pid> <count> posts count blocks, then waits forever
//   ferrow_peer exit                                  ends at once

#include "platform/ferrow/ferrow.h"
#include "platform/ferrow/tests/pattern.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::u16string Wide(const char* s) {
    std::u16string w;
    for (; *s; ++s)
        w += static_cast<char16_t>(*s);
    return w;
}

int Read(const char* name, std::uint32_t writerPid, bool hold) {
    FerrowHandle channel = OpenCommunicationChannel(Wide(name), writerPid);
    if (!channel) {
        std::printf("open failed: %s\n", FerrowLastError().c_str());
        return 1;
    }
    std::uint64_t count = 0, bytes = 0;
    for (;;) {
        std::uint64_t size = 0;
        const void* block = nullptr;
        std::uint32_t index = ReceiveMemoryBlockPre(channel, &size, &block);
        if (index == kFerrowNoBlock)
            break;
        if (ferrow_test::CheckBlock(block, size) != static_cast<std::int64_t>(count)) {
            std::printf("block %llu: wrong contents or order\n", static_cast<unsigned long long>(count));
            return 1;
        }
        if (hold) {
            std::printf("holding\n");
            std::fflush(stdout);
            for (;;)
                pause();
        }
        ReceiveMemoryBlockPost(channel, index);
        ++count;
        bytes += size;
    }
    CloseCommuChannel(channel);
    std::printf("received %llu blocks, %llu bytes\n", static_cast<unsigned long long>(count),
                static_cast<unsigned long long>(bytes));
    return 0;
}

int Write(const char* name, std::uint32_t readerPid, std::uint64_t count) {
    FerrowHandle channel = CreateCommunicationChannel(Wide(name), 7, readerPid);
    if (!channel) {
        std::printf("create failed: %s\n", FerrowLastError().c_str());
        return 1;
    }
    for (std::uint64_t seq = 0; seq < count; ++seq) {
        void* block = nullptr;
        std::uint32_t index = SendMemoryBlockPre(channel, 64, &block);
        if (index == kFerrowNoBlock)
            return 1;
        ferrow_test::FillBlock(block, 64, seq);
        SendMemoryBlockPost(channel, index);
    }
    std::printf("posted\n");
    std::fflush(stdout);
    for (;;)
        pause();
}

} // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "read" && argc >= 4)
        return Read(argv[2], static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10)),
                    argc > 4 && std::string(argv[4]) == "hold");
    if (mode == "write" && argc == 5)
        return Write(argv[2], static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10)),
                     std::strtoull(argv[4], nullptr, 10));
    if (mode == "exit")
        return 0;
    std::printf("usage: ferrow_peer read|write|exit ...\n");
    return 2;
}
