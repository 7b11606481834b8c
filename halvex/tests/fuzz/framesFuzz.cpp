// Frames as a link socket delivers them: any bytes decode without harm and within the message size
// limit, and the frames and the verdict are the same whether the stream arrives whole or in pieces of
// any size read into the decoder's own space. The first input byte picks the piece size.

#include "cmake/fuzz/fuzz_support.h"
#include "halvex/hub/src/link/wireFormat.h"

#include <algorithm>
#include <cstring>

using namespace Corvane::wire;

namespace {

constexpr int64_t kMaxMessage = 1 << 20;

struct Collected final : FrameDecoder::Sink {
    std::vector<std::string> items;
    void onEvent(int32_t event) override { items.push_back("event " + std::to_string(event)); }
    void onUnknownEvent(int32_t event) override { items.push_back("unknown " + std::to_string(event)); }
    void onMessage(int32_t type, std::shared_ptr<ByteBlock> body) override {
        ZARN_FUZZ_CHECK(body && static_cast<int64_t>(body->size()) <= kMaxMessage, "a body within the limit");
        items.push_back("message " + std::to_string(type) + " " + std::string(body->begin(), body->end()));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const size_t piece = 1 + data[0] % 64;
    const uint8_t* stream = data + 1;
    const size_t length = size - 1;

    FrameDecoder whole(kMaxMessage);
    Collected wholeFrames;
    const bool wholeOk = whole.consume(stream, length, wholeFrames);

    FrameDecoder pieces(kMaxMessage);
    Collected pieceFrames;
    bool piecesOk = true;
    for (size_t at = 0; piecesOk && at < length;) {
        const boost::asio::mutable_buffer space = pieces.prepare();
        ZARN_FUZZ_CHECK(space.size() > 0, "the decoder always has room for the next read");
        const size_t n = std::min({piece, space.size(), length - at});
        std::memcpy(space.data(), stream + at, n);
        at += n;
        piecesOk = pieces.commit(n, pieceFrames);
    }
    pieces.releaseStaging();

    ZARN_FUZZ_CHECK(wholeOk == piecesOk, "the same verdict whole and in pieces of " + std::to_string(piece) +
                                             ": " + whole.error() + " / " + pieces.error());
    ZARN_FUZZ_CHECK(wholeFrames.items == pieceFrames.items, "the same frames whole and in pieces");
    ZARN_FUZZ_CHECK(wholeOk || !whole.error().empty(), "a stream that cannot be read on says why");
    if (wholeOk)
        ZARN_FUZZ_CHECK(whole.phase() == pieces.phase(), "both stop in the same place");
    return 0;
}
