#pragma once
// The signed data as the verifier reads it: the first bytes of a checked file, streamed in small pieces
// instead of read whole, then an optional chunk of bytes of our own. What it hands out of the file can
// be kept as it goes, so that a caller runs exactly what was verified.

#include "scripting/bootguard/checked_file.h"

#include <openssl/bio.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bootguard {

class ContentStream {
public:
    // `copy`, when given, receives the file's bytes as they are read.
    ContentStream(const CheckedFile& file, std::uint64_t length, std::string extra, std::string* copy);
    ContentStream(const ContentStream&) = delete;
    ContentStream& operator=(const ContentStream&) = delete;
    ~ContentStream();

    // A source the stream owns; null when it could not be made.
    BIO* Bio() const { return bio_; }
    // Whether every byte of the file's part and the extra chunk was handed out.
    bool Complete() const {
        return !failed_ && position_ == length_ && bufferStart_ == bufferEnd_ && extraSent_ == extra_.size();
    }

private:
    static int Read(BIO* bio, char* out, int size);
    int ReadSome(char* out, int size);

    const CheckedFile& file_;
    std::uint64_t length_;
    std::uint64_t position_ = 0;
    std::string extra_;
    std::size_t extraSent_ = 0;
    std::string* copy_;
    std::vector<char> buffer_;
    std::size_t bufferStart_ = 0;
    std::size_t bufferEnd_ = 0;
    bool failed_ = false;
    BIO* bio_ = nullptr;
};

} // namespace bootguard
