/*
 * Feeds a verifier through an OpenSSL BIO whose read callback lands in ReadSome. The file's part
 * is read in blocks into a buffer and handed out from there; then the extra chunk follows, and 0
 * marks the end. A failed file read is remembered, so later reads fail too and Complete stays
 * false. The CheckedFile is held by reference and must outlive the stream.
 */
#include "scripting/bootguard/content_stream.h"

#include <algorithm>
#include <cstring>

namespace bootguard {
namespace {

// The file is read ahead in larger blocks than the verifier asks for, which keeps system calls few.
constexpr std::size_t kReadAhead = 64 * 1024;

long Control(BIO*, int command, long, void*) {
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

} // namespace

ContentStream::ContentStream(const CheckedFile& file, std::uint64_t length, std::string extra,
                             std::string* copy)
    : file_(file), length_(length), extra_(std::move(extra)), copy_(copy) {
    // One method table serves all streams; it is built once and kept for the life of the process.
    static BIO_METHOD* method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "signed content");
        if (m) {
            BIO_meth_set_read(m, &ContentStream::Read);
            BIO_meth_set_ctrl(m, &Control);
        }
        return m;
    }();
    if (!method)
        return;
    bio_ = BIO_new(method);
    if (bio_) {
        // The BIO points back at this object, so a copied or moved stream would leave it pointing
        // at the wrong one.
        BIO_set_data(bio_, this);
        BIO_set_init(bio_, 1);
    }
    if (copy_) {
        copy_->clear();
        if (length_ <= copy_->max_size())
            copy_->reserve(static_cast<std::size_t>(length_));
    }
}

ContentStream::~ContentStream() {
    BIO_free(bio_);
}

int ContentStream::Read(BIO* bio, char* out, int size) {
    return static_cast<ContentStream*>(BIO_get_data(bio))->ReadSome(out, size);
}

int ContentStream::ReadSome(char* out, int size) {
    if (failed_ || size <= 0)
        return failed_ ? -1 : 0;
    const auto wanted = static_cast<std::size_t>(size);
    if (bufferStart_ == bufferEnd_ && position_ < length_) {
        if (buffer_.empty())
            buffer_.resize(kReadAhead);
        // A length of 70000 arrives as blocks of 65536 and 4464 bytes.
        const auto block = static_cast<std::size_t>(std::min<std::uint64_t>(kReadAhead, length_ - position_));
        if (!file_.ReadAt(position_, buffer_.data(), block)) {
            failed_ = true;
            return -1;
        }
        // The copy gets the whole block before the reader has taken it, so it can run ahead of
        // what was handed out until Complete is true.
        if (copy_)
            copy_->append(buffer_.data(), block);
        bufferStart_ = 0;
        bufferEnd_ = block;
        position_ += block;
    }
    if (bufferStart_ < bufferEnd_) {
        const std::size_t n = std::min(wanted, bufferEnd_ - bufferStart_);
        std::memcpy(out, buffer_.data() + bufferStart_, n);
        bufferStart_ += n;
        return static_cast<int>(n);
    }
    // Reached only when the file's part is used up, so one call does not mix both sources.
    const std::size_t n = std::min(wanted, extra_.size() - extraSent_);
    std::memcpy(out, extra_.data() + extraSent_, n);
    extraSent_ += n;
    return static_cast<int>(n);
}

} // namespace bootguard
