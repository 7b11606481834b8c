/*
 * Loads a regular file into one string, hands writing to ReplaceFileText, and scans numbers from a
 * pointer range that needs no terminating zero. Both scanners advance a local copy of the position
 * and store it back only on success, so after a false the caller can try another reading from the
 * same place.
 */
#include "ormundlib/meshio/MeshFileText.h"

#include "ormundlib/util/FileReplace.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace NOMD::MeshFile {

bool ReadWhole(const std::string& path, std::string& bytes) {
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // Checked on the open descriptor, so the file tested is the one read; a folder can be opened
    // read-only but fails here.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        bytes.resize(std::size_t(st.st_size));
        std::size_t got = 0;
        while (ok && got < bytes.size()) {
            // A read may deliver less than asked, so the loop continues from got until the size
            // found by fstat is reached.
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break; // a file that shrank while read ends where it ends
            got += std::size_t(n);
        }
        bytes.resize(got);
    }
    ::close(fd);
    if (!ok)
        bytes.clear();
    return ok;
}

bool WriteWhole(const std::string& path, std::string_view text) {
    return ReplaceFileText(path, text) == EFileReplace::Done;
}

bool ScanDouble(const char*& p, const char* end, double& v) {
    const char* q = p;
    SkipBlanks(q, end);
    bool negative = false;
    if (q < end && (*q == '+' || *q == '-')) {
        negative = *q == '-';
        ++q;
    }
    // from_chars takes no plus sign and reads a minus itself: the sign is applied here.
    double magnitude = 0;
    const auto r = std::from_chars(q, end, magnitude);
    // One sign has been taken already; from_chars would accept the second one in "+-5", so that is
    // refused here.
    if (r.ec == std::errc::invalid_argument || r.ptr == q || (r.ptr > q && q < end && *q == '-'))
        return false;
    // from_chars leaves magnitude untouched in this case: 1e400 becomes infinity and 1e-400 zero.
    if (r.ec == std::errc::result_out_of_range) {
        // Past the range the exponent is large or small: its sign tells which.
        bool tiny = false;
        for (const char* c = q; c < r.ptr; ++c)
            if ((*c == 'e' || *c == 'E') && c + 1 < r.ptr && c[1] == '-')
                tiny = true;
        magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    v = negative ? -magnitude : magnitude;
    p = r.ptr;
    return true;
}

bool ScanInt(const char*& p, const char* end, long long& v, bool& overflow) {
    const char* q = p;
    bool negative = false;
    if (q < end && (*q == '+' || *q == '-')) {
        negative = *q == '-';
        ++q;
    }
    const char* digits = q;
    long long value = 0;
    overflow = false;
    for (; q < end && *q >= '0' && *q <= '9'; ++q) {
        // Once value exceeds 2147483648 further digits are consumed but not added, so it stays far
        // inside long long and still counts as overflow.
        if (value <= 0x7FFFFFFFLL + 1)
            value = value * 10 + (*q - '0');
    }
    if (q == digits)
        return false;
    v = negative ? -value : value;
    // Tested after the sign is applied: -2147483648 fits, 2147483648 does not.
    overflow = v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min();
    p = q;
    return true;
}

std::string Banner() {
    return std::string("#File written by VUDUZAZER. Compilation :") + __DATE__ + "," + __TIME__;
}

} // namespace NOMD::MeshFile
