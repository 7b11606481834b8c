// The bytes of the link protocol, and the frame decoder over every way a stream can be cut.

#include <gtest/gtest.h>

#include "halvex/hub/src/link/wireFormat.h"
#include "halvex/tests/linkTestSupport.h"

#include <cstring>

using namespace Corvane::wire;
using halvex_test::hexBytes;

namespace {

// Building from iterators keeps zero bytes inside the frame, so comparisons below cover its full
// length.
std::string text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A frame starts with two 32-bit numbers, low byte first: the type, then the payload size. An
// event frame carries the event number in the second place and has no payload.
TEST(WireFormat, GoldenBytes) {
    // 12 + 1 + 7 + 1 + 4 + 1 + 1 = 27 bytes. The length is spelled out because a string built from
    // the bare literal would stop before the final zero.
    EXPECT_EQ(text(makeHandshake("Painter", 4242)), std::string("HvxProto/1.0\tPainter\t4242\n\0", 27));
    EXPECT_EQ(hexBytes(text(*makeFrame(kDataFrame, "", 0))), "01 00 00 00 00 00 00 00");
    const auto event = makeEventFrame(3);
    EXPECT_EQ(hexBytes(std::string(event.begin(), event.end())), "02 00 00 00 03 00 00 00");
    // Size 6 counts the zero after "hello", so the terminator travels as part of the payload.
    EXPECT_EQ(hexBytes(text(*makeFrame(kFeedbackFrame, "hello", 6))),
              "03 00 00 00 06 00 00 00 68 65 6c 6c 6f 00");
    const std::string payload(300, 'x');
    // 300 is 1 * 256 + 44, hence 2c 01 in the size field. Only the eight header bytes are
    // compared.
    EXPECT_EQ(hexBytes(text(*makeFrame(kDataFrame, payload.data(), payload.size())).substr(0, 8)),
              "01 00 00 00 2c 01 00 00");
}

// Fields are split at tabs and anything after the third is dropped. The name is optional so that a
// line without a tab (nullopt) differs from one with an empty name (""); a missing and an empty
// process id both come out as "".
TEST(WireFormat, HandshakeTokens) {
    struct Case {
        std::string line;
        std::string protocol;
        std::optional<std::string> name;
        std::string pid;
    };
    const Case cases[] = {
        {"HvxProto/1.0\tPainter\t4242", "HvxProto/1.0", "Painter", "4242"},
        {"HvxProto/1.0\tPainter\t4242\textra", "HvxProto/1.0", "Painter", "4242"},
        {"HvxProto/1.0\tPainter\t", "HvxProto/1.0", "Painter", ""},
        {"HvxProto/1.0\tPainter", "HvxProto/1.0", "Painter", ""},
        {"HvxProto/1.0\t\t7", "HvxProto/1.0", "", "7"},
        {"HvxProto/1.0", "HvxProto/1.0", std::nullopt, ""},
        {"", "", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const Handshake split = splitHandshakeLine(c.line);
        EXPECT_EQ(split.protocolId, c.protocol) << c.line;
        EXPECT_EQ(split.appName, c.name) << c.line;
        EXPECT_EQ(split.processIdText, c.pid) << c.line;
    }
}

// The whole text must be one decimal number that fits int32_t, with an optional sign. Spaces on
// either side, a lone sign or trailing characters give nullopt, and 2147483648, one past the
// maximum, is refused rather than wrapped.
TEST(WireFormat, ProcessIdText) {
    const std::pair<const char*, std::optional<int32_t>> cases[] = {
        {"4242", 4242},
        {"+17", 17},
        {"-2", -2},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {" 12", std::nullopt},
        {"12 ", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"1e3", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(parseProcessId(input), expected) << '"' << input << '"';
}

// The text ends at the first zero or just before the last byte, whichever comes first: "ab\0cd\0"
// gives "ab". An empty payload has no last byte to drop and gives "".
TEST(WireFormat, FeedbackPayloadToText) {
    const std::pair<std::string, std::string> cases[] = {
        {std::string("hello\0", 6), "hello"},
        {"hello", "hell"}, // the last byte always counts as the
                           // terminator
        {std::string("ab\0cd\0", 6), "ab"},
        {std::string(1, '\0'), ""},
        {"", ""},
    };
    for (const auto& [payload, expected] : cases)
        EXPECT_EQ(feedbackText(Bytes(payload.begin(), payload.end())), expected) << hexBytes(payload);
}

// Turns each callback into one line of text, so a single vector comparison checks the kind,
// content and order of what was decoded.
struct Collected : FrameDecoder::Sink {
    std::vector<std::string> items;
    void onEvent(int32_t event) override { items.push_back("event " + std::to_string(event)); }
    void onUnknownEvent(int32_t event) override { items.push_back("unknown " + std::to_string(event)); }
    void onMessage(int32_t type, std::shared_ptr<ByteBlock> body) override {
        const std::string bytes(body->begin(), body->end());
        // Shows the size and the first four bytes in hex. Bodies above 1048576 bytes also show
        // their last four bytes as text, which reveals whether the end landed in the right place.
        items.push_back((type == kDataFrame ? "data " : "feedback ") + std::to_string(body->size()) + " " +
                        hexBytes(bytes.substr(0, 4)) +
                        (bytes.size() > (1 << 20) ? " " + bytes.substr(bytes.size() - 4) : ""));
    }
};

// Feeds the stream in pieces of the given size, as socket reads would deliver it.
bool decodeInPieces(FrameDecoder& decoder, const std::string& stream, size_t piece, Collected& sink) {
    for (size_t at = 0; at < stream.size();) {
        // The decoder chooses where the next bytes go, so the space has to be asked for again
        // before each commit.
        const boost::asio::mutable_buffer space = decoder.prepare();
        // The offered space can be smaller than the piece, so copying a full piece could overrun
        // it. The space must not be empty, or the loop would stop advancing.
        const size_t n = std::min({piece, space.size(), stream.size() - at});
        std::memcpy(space.data(), stream.data() + at, n);
        at += n;
        if (!decoder.commit(n, sink))
            return false;
    }
    return true;
}

TEST(FrameDecoder, SameFramesWhateverTheReadSizes) {
    using halvex_test::eventBytes;
    using halvex_test::frameBytes;
    const std::string big(300 * 1024 + 7, 'b');
    // Larger than a body that gets its whole block at once: its block grows as the bytes come.
    std::string huge((3 << 20) / 2, 'h');
    // Replaces four bytes with four, so the size stays 1572864 and the last bytes can be told from
    // the filler.
    huge.replace(huge.size() - 4, 4, "tail");
    const std::string stream = frameBytes(1, "") + eventBytes(3) + frameBytes(3, std::string("hi\0", 3)) +
                               frameBytes(1, big) + eventBytes(4) + eventBytes(-1) + eventBytes(0) +
                               frameBytes(1, huge) + frameBytes(1, "abcd");
    // "data 0 " ends in a space because an empty body has no hex digits to follow it. Events 4 and
    // -1 must arrive as unknown without stopping the decoder, while 0 is a known event.
    const std::vector<std::string> expected = {
        "data 0 ",    "event 3", "feedback 3 68 69 00",           "data 307207 62 62 62 62", "unknown 4",
        "unknown -1", "event 0", "data 1572864 68 68 68 68 tail", "data 4 61 62 63 64"};
    // Pieces of one byte cut every header at each possible place. The last size hands over as much
    // as the decoder will take at a time.
    for (const size_t piece : {size_t{1}, size_t{3}, size_t{7}, size_t{4096}, stream.size()}) {
        FrameDecoder decoder(1 << 30);
        Collected sink;
        ASSERT_TRUE(decodeInPieces(decoder, stream, piece, sink)) << decoder.error();
        EXPECT_EQ(sink.items, expected) << "pieces of " << piece;
    }
}

// The first two cases send only the four type bytes, so a bad type must be refused before any size
// arrives. The others send no payload, so a bad size is refused from the header alone; 1025 is the
// first size above the limit of 1024.
TEST(FrameDecoder, StreamsThatCannotBeReadOn) {
    using halvex_test::int32Bytes;
    const std::pair<std::string, std::string> cases[] = {
        {int32Bytes(7), "Received unknown message type: 7"},
        {int32Bytes(0), "Received unknown message type: 0"},
        {int32Bytes(1) + int32Bytes(-1), "Received a negative message size: -1"},
        {int32Bytes(3) + int32Bytes(INT32_MIN), "Received a negative message size: -2147483648"},
        {int32Bytes(1) + int32Bytes(INT32_MAX),
         "Received message size 2147483647 above the limit of 1024 bytes."},
        {int32Bytes(3) + int32Bytes(1025), "Received message size 1025 above the limit of 1024 bytes."},
    };
    for (const auto& [stream, error] : cases) {
        FrameDecoder decoder(1024);
        Collected sink;
        EXPECT_FALSE(decodeInPieces(decoder, halvex_test::frameBytes(1, "ok") + stream, 5, sink));
        EXPECT_EQ(decoder.error(), error);
        EXPECT_EQ(sink.items, std::vector<std::string>{"data 2 6f 6b"}); // what came before still counts
    }
}

TEST(FrameDecoder, LargeBodyGrowsWithTheBytesThatArrived) {
    FrameDecoder decoder(1 << 30);
    Collected sink;
    // The announced size equals the limit, which is still accepted.
    ASSERT_TRUE(
        decodeInPieces(decoder, halvex_test::int32Bytes(1) + halvex_test::int32Bytes(1 << 30), 8, sink));
    // A peer that announces a gigabyte and sends a little makes the decoder hold about that little,
    // and no read is offered more than a bounded piece of it.
    const boost::asio::mutable_buffer space = decoder.prepare();
    EXPECT_LE(space.size(), FrameDecoder::kMaxRead);
    // The header is complete, but a message is delivered only once its whole body is in.
    EXPECT_TRUE(sink.items.empty());
}

// What waits after the socket took the first bytes of a frame: exactly the frame's remaining bytes,
// wherever the cut falls (in the header, at its end, in the payload, before the last byte).
TEST(PendingFrame, HoldsTheRestOfTheFrameWhereverItWasCut) {
    for (const size_t payloadSize : {size_t{0}, size_t{5}, size_t{70000}}) {
        std::string payload(payloadSize, '\0');
        // Cycling letters make a copy that starts at the wrong offset differ from the expected
        // bytes.
        for (size_t k = 0; k < payloadSize; ++k)
            payload[k] = static_cast<char>('a' + k % 26);
        const auto header = makeHeader(kFeedbackFrame, static_cast<int32_t>(payloadSize));
        const std::string frame = std::string(header.begin(), header.end()) + payload;
        // The cut is the number of bytes already sent. With the eight-byte header, 8 leaves just
        // the payload and 9 falls inside it. A frame without payload is 8 bytes long, so those two
        // cuts are skipped for it.
        for (const size_t cut : {size_t{0}, size_t{3}, size_t{7}, size_t{8}, size_t{9}, frame.size() - 1}) {
            if (cut >= frame.size())
                continue;
            const PendingFrame rest = PendingFrame::from(header, payload.data(), payload.size(), cut);
            // Only the first headSize bytes of head belong to the rest; what lies behind them is
            // not to be sent.
            const std::string bytes = std::string(rest.head.begin(), rest.head.begin() + rest.headSize) +
                                      std::string(rest.body.begin(), rest.body.end());
            EXPECT_EQ(rest.type, kFeedbackFrame);
            EXPECT_EQ(rest.size(), frame.size() - cut) << payloadSize << " cut at " << cut;
            // Compared inside EXPECT_TRUE, so a mismatch does not print both strings of up to
            // 70008 bytes.
            EXPECT_TRUE(bytes == frame.substr(cut)) << payloadSize << " cut at " << cut;
        }
    }
}

} // namespace
