/*
 * Builds and takes apart the bytes of a link: the handshake line, frame headers, whole frames and
 * the unsent rest of a frame. Incoming bytes go through FrameDecoder, which moves from phase to
 * phase and hands finished events and messages to the caller's Sink. Bytes read elsewhere enter by
 * consume; otherwise each prepare is followed by one read and one commit, which relies on the
 * choice prepare made of where the bytes go. Once a call returns false the position in the stream
 * is lost, and decoding cannot go on.
 */
#include "halvex/hub/src/link/wireFormat.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace Corvane::wire {

namespace {

constexpr size_t kStagingSize = 64 * 1024;
// prepare hands out the whole staging block, so its size must keep to the limit for one read.
static_assert(kStagingSize <= FrameDecoder::kMaxRead);
// Bodies at least this much short are read into their block directly.
constexpr size_t kDirectReadThreshold = 16 * 1024;
// Bodies up to this size get their whole block at once; larger ones grow with what arrives.
constexpr size_t kWholeBody = 1 << 20;

// Shifting the unsigned value gives the same bytes on any machine: 258 becomes 02 01 00 00, and -1
// becomes four FF bytes.
void putInt32(uint8_t* out, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int k = 0; k < 4; ++k)
        out[k] = static_cast<uint8_t>(bits >> (8 * k));
}

int32_t getInt32(const uint8_t* in) {
    uint32_t bits = 0;
    for (int k = 0; k < 4; ++k)
        bits |= static_cast<uint32_t>(in[k]) << (8 * k);
    return static_cast<int32_t>(bits);
}

} // namespace

// Nothing is escaped, so a TAB in the name would shift the tokens the other side reads. Name
// "demo" and id 42 give the protocol id, TAB, "demo", TAB, "42", LF, NUL.
Bytes makeHandshake(std::string_view appName, uint32_t processId) {
    std::string text(kProtocolId);
    text += '\t';
    text += appName;
    text += '\t';
    text += std::to_string(processId);
    text += '\n';
    Bytes bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// An empty token between two TABs is kept: "a", TAB, TAB, "c" gives three tokens, the second
// empty. Tokens after the third are ignored, and an empty line leaves every field unset or empty.
Handshake splitHandshakeLine(std::string_view line) {
    std::vector<std::string_view> tokens;
    size_t start = 0;
    while (start < line.size()) {
        const size_t tab = line.find('\t', start);
        const size_t end = tab == std::string_view::npos ? line.size() : tab;
        tokens.push_back(line.substr(start, end - start));
        if (tab == std::string_view::npos)
            break;
        start = tab + 1;
        if (start == line.size())
            break; // a final TAB adds no empty token
    }
    Handshake handshake;
    if (!tokens.empty())
        handshake.protocolId = tokens[0];
    if (tokens.size() >= 2)
        handshake.appName = std::string(tokens[1]);
    if (tokens.size() >= 3)
        handshake.processIdText = tokens[2];
    return handshake;
}

std::optional<int32_t> parseProcessId(std::string_view text) {
    std::string_view digits = text;
    // The sign is taken off by hand because from_chars does not accept a plus.
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-'))
        digits.remove_prefix(1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    const bool negative = text[0] == '-';
    // 64 bits wide, since the magnitude of -2147483648 does not fit in 32 signed bits. Digits too
    // many even for this make from_chars report an error.
    int64_t magnitude = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    const int64_t value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

// The size travels as a signed 32-bit number, so it must not exceed INT32_MAX. With size 0 the
// payload is not touched and may be null.
std::shared_ptr<const Bytes> makeFrame(int32_t type, const void* payload, size_t size) {
    auto frame = std::make_shared<Bytes>(kHeaderSize + size);
    const auto header = makeHeader(type, static_cast<int32_t>(size));
    std::memcpy(frame->data(), header.data(), header.size());
    if (size)
        std::memcpy(frame->data() + kHeaderSize, payload, size);
    return frame;
}

std::array<uint8_t, kHeaderSize> makeHeader(int32_t type, int32_t size) {
    std::array<uint8_t, kHeaderSize> header;
    putInt32(header.data(), type);
    putInt32(header.data() + 4, size);
    return header;
}

// An event frame is no longer than a header: the code stands where other frames have their size,
// and no payload follows.
std::array<uint8_t, kHeaderSize> makeEventFrame(int32_t event) {
    return makeHeader(kEventFrame, event);
}

// The offset counts from the start of the header. With a 10-byte payload, offset 3 leaves 5 header
// bytes and the whole payload; offset 12 leaves no header and the last 6 payload bytes.
PendingFrame PendingFrame::from(const std::array<uint8_t, kHeaderSize>& header, const void* payload,
                                size_t size, size_t offset) {
    PendingFrame rest;
    // Taken from the full header, so the type stays known even when its bytes have already been
    // sent.
    std::memcpy(&rest.type, header.data(), sizeof rest.type);
    if (offset < header.size()) {
        rest.headSize = static_cast<uint8_t>(header.size() - offset);
        std::memcpy(rest.head.data(), header.data() + offset, rest.headSize);
        offset = header.size();
    }
    // Cannot wrap: an offset inside the header was raised to the header's size above.
    const size_t skipped = offset - header.size();
    if (size > skipped) {
        rest.body = ByteBlock(size - skipped);
        std::memcpy(rest.body.data(), static_cast<const uint8_t*>(payload) + skipped, size - skipped);
    }
    return rest;
}

std::string feedbackText(const uint8_t* payload, size_t size) {
    if (size == 0)
        return {};
    // The last byte is dropped whatever it is: "ok" with a NUL gives "ok", but "abc" without one
    // gives "ab". The empty case is handled first because size - 1 would wrap.
    const uint8_t* last = payload + size - 1;
    return std::string(payload, std::find(payload, last, uint8_t{0}));
}

FrameDecoder::FrameDecoder(int64_t maxMessageSize) : m_maxMessageSize(maxMessageSize) {}

void FrameDecoder::growBody(size_t wanted) {
    // At least doubles, so that many small reads do not each resize the block, but never goes past
    // the announced size. A 1 MiB block that needs 64 KiB more becomes 2 MiB if the body is that
    // large.
    if (wanted > m_body->size())
        m_body->resize(std::min(m_bodySize, std::max(wanted, m_body->size() * 2)));
}

// A shorter remainder goes through staging, where the same read can also pick up the frames that
// follow.
bool FrameDecoder::wantsBodyRead() const {
    return m_phase == Phase::Body && m_bodySize - m_bodyHave >= kDirectReadThreshold;
}

boost::asio::mutable_buffer FrameDecoder::prepare() {
    // Kept for commit, which must know where the bytes of this read went.
    m_readingIntoBody = wantsBodyRead();
    if (m_readingIntoBody) {
        const size_t wanted = std::min(m_bodySize - m_bodyHave, kMaxRead);
        // The block must have the room before its address is handed out.
        growBody(m_bodyHave + wanted);
        return boost::asio::buffer(m_body->data() + m_bodyHave, wanted);
    }
    if (m_staging.empty())
        m_staging = ByteBlock(kStagingSize);
    return boost::asio::buffer(m_staging.data(), m_staging.size());
}

bool FrameDecoder::commit(size_t n, Sink& sink) {
    if (!m_readingIntoBody)
        return consume(m_staging.data(), n, sink);
    m_bodyHave += n;
    // The read was given no more room than the body lacked, so it cannot contain bytes of the next
    // frame.
    return m_bodyHave < m_bodySize || finishBody(sink);
}

// Not to be called between prepare and commit, as the pending read may be writing to this block.
void FrameDecoder::releaseStaging() {
    m_staging = ByteBlock();
}

bool FrameDecoder::fail(std::string text) {
    m_error = std::move(text);
    return false;
}

bool FrameDecoder::finishBody(Sink& sink) {
    // Reset before the sink is called, so the decoder already stands at the start of the next
    // frame when the message is delivered.
    m_phase = Phase::Type;
#ifdef ZARN_FUZZ_PLANTED_FAULT
    // Test-only build: a read past the body of a data frame that starts with 'Z', for the fuzz target
    // to find.
    if (m_body && !m_body->empty() && m_body->data()[0] == 'Z') {
        const Bytes copy(m_body->begin(), m_body->end());
        [[maybe_unused]] volatile uint8_t past = copy.data()[copy.size()];
    }
#endif
    // The block passes to the sink; the next size field creates a new one.
    sink.onMessage(m_type, std::move(m_body));
    return true;
}

bool FrameDecoder::consume(const uint8_t* data, size_t n, Sink& sink) {
    // The second condition finishes an empty body, which needs no more bytes. Without it, a
    // message of size 0 at the end of a read would be held back until the next read.
    while (n > 0 || (m_phase == Phase::Body && m_bodyHave == m_bodySize)) {
        if (m_phase == Phase::Body) {
            const size_t taken = std::min(n, m_bodySize - m_bodyHave);
            if (taken) {
                growBody(m_bodyHave + taken);
                std::memcpy(m_body->data() + m_bodyHave, data, taken);
                m_bodyHave += taken;
                data += taken;
                n -= taken;
            }
            if (m_bodyHave < m_bodySize)
                return true;
            finishBody(sink);
            continue;
        }
        // A 4-byte field, perhaps cut between reads.
        int32_t value;
        if (m_fieldHave == 0 && n >= 4) {
            value = getInt32(data);
            data += 4;
            n -= 4;
        } else {
            // Takes only what the field still lacks. If a read ends 2 bytes into a field, those 2
            // are kept and the next read supplies the other 2.
            const size_t taken = std::min(n, 4 - m_fieldHave);
            std::memcpy(m_fieldBytes.data() + m_fieldHave, data, taken);
            m_fieldHave += taken;
            data += taken;
            n -= taken;
            if (m_fieldHave < 4)
                return true;
            m_fieldHave = 0;
            value = getInt32(m_fieldBytes.data());
        }
        if (!field(value, sink))
            return false;
    }
    return true;
}

bool FrameDecoder::field(int32_t value, Sink& sink) {
    switch (m_phase) {
    case Phase::Type:
        if (value == kDataFrame || value == kFeedbackFrame) {
            m_type = value;
            m_phase = Phase::Size;
        } else if (value == kEventFrame) {
            m_phase = Phase::EventCode;
        } else {
            // Without a known type the length of what follows is unknown, so the stream ends here.
            // An unknown event code is only reported, because its frame has a fixed length.
            return fail("Received unknown message type: " + std::to_string(value));
        }
        return true;
    case Phase::EventCode:
        // The state-changed event (4) is raised by each side for itself, never taken from a peer.
        if (static_cast<uint32_t>(value) > 3)
            sink.onUnknownEvent(value);
        else
            sink.onEvent(value);
        m_phase = Phase::Type;
        return true;
    case Phase::Size:
        if (value < 0)
            return fail("Received a negative message size: " + std::to_string(value));
        // Checked before the block is created. A size equal to the limit is accepted.
        if (value > m_maxMessageSize)
            return fail("Received message size " + std::to_string(value) + " above the limit of " +
                        std::to_string(m_maxMessageSize) + " bytes.");
        m_bodySize = static_cast<size_t>(value);
        m_bodyHave = 0;
        m_body = std::make_shared<ByteBlock>(m_bodySize <= kWholeBody ? ByteBlock(m_bodySize)
                                                                      : ByteBlock::growable(kWholeBody));
        m_phase = Phase::Body;
        return true;
    // Not reached from consume, which handles body bytes itself and calls this only for 4-byte
    // fields.
    case Phase::Body:
        break;
    }
    return true;
}

} // namespace Corvane::wire
