#pragma once
// One set of certificates for a test program, made once: the trusted root (in the machine's roots
// folder) with its intermediate and signers, and a root the machine does not trust with its signer.

#include "scripting/bootguard/tests/test_pki.h"

#include <gtest/gtest.h>

namespace bootguard::testing {

struct Pki {
    std::filesystem::path folder;
    Identity root, intermediate, signer, expired, server, noExtensions, otherRoot, otherSigner, selfSigned;
};

// Made on first use; the trust store folder points at its own.
const Pki& TestPki();

// The last host log entry's text and title, or empty when nothing was logged since `mark`.
std::string LastLogSince(std::size_t mark);
std::size_t LogMark();

} // namespace bootguard::testing
