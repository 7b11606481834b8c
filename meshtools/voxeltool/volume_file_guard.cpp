#include "meshtools/voxeltool/volume_file_guard.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <vector>

namespace voxeltool {
namespace {

constexpr std::int64_t kMagic = 0x56444220;
// File versions that changed what the header and grid records hold.
constexpr std::uint32_t kLibraryVersion = 211, kGridOffsets = 212, kInstancing = 216, kUuidText = 218,
                        kGridCompression = 222;

struct Truncated {};
struct Damaged {
    std::string why;
};

class Reader {
public:
    Reader(std::ifstream& in, std::uint64_t size) : in_(in), size_(size) {}

    std::uint64_t Position() { return std::uint64_t(in_.tellg()); }
    std::uint64_t Size() const { return size_; }
    void Seek(std::uint64_t at) {
        if (at > size_)
            throw Damaged{"a grid lies past the end of the file"};
        in_.seekg(std::streamoff(at));
    }
    template <class T>
    T Read() {
        T value{};
        if (!in_.read(reinterpret_cast<char*>(&value), sizeof value))
            throw Truncated{};
        return value;
    }
    // Skips `n` bytes that a length declared; the length must fit before `end`.
    void Skip(std::uint64_t n, std::uint64_t end, const char* what) {
        const std::uint64_t at = Position();
        if (n > end || at > end - n)
            throw Damaged{std::string("the file declares a ") + what + " longer than the file"};
        in_.seekg(std::streamoff(at + n));
    }
    void SkipString(std::uint64_t end, const char* what) { Skip(Read<std::uint32_t>(), end, what); }

private:
    std::ifstream& in_;
    std::uint64_t size_;
};

void CheckMetaMap(Reader& r, std::uint64_t end) {
    const auto count = r.Read<std::int32_t>();
    if (count < 0)
        throw Damaged{"the file declares a negative number of metadata entries"};
    for (std::int32_t i = 0; i < count; ++i) {
        r.SkipString(end, "metadata name");
        r.SkipString(end, "metadata type name");
        r.Skip(r.Read<std::uint32_t>(), end, "metadata value");
    }
}

} // namespace

bool DeclaredSizesFit(const std::string& path, std::string& why) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return true; // the library reports the file it cannot open
    const auto size = std::uint64_t(in.tellg());
    in.seekg(0);
    Reader r(in, size);
    try {
        if (r.Read<std::int64_t>() != kMagic)
            return true;
        const auto version = r.Read<std::uint32_t>();
        if (version >= kLibraryVersion) {
            r.Read<std::uint32_t>();
            r.Read<std::uint32_t>();
        }
        const bool offsets = version >= kGridOffsets ? r.Read<char>() != 0 : false;
        r.Skip(version >= kUuidText ? 36 : 16, size, "file identifier");
        CheckMetaMap(r, size);
        const auto grids = r.Read<std::int32_t>();
        if (grids < 0)
            throw Damaged{"the file declares a negative number of grids"};
        struct Span {
            std::uint64_t grid, block, end;
        };
        std::vector<Span> spans;
        // Each grid follows its record; with offsets the record says where the next record starts, a
        // streamed file's next record can only be found by reading the tree, so only its first is looked at.
        for (std::int32_t i = 0; i < (offsets ? grids : std::min(grids, 1)); ++i) {
            r.SkipString(size, "grid name");
            r.SkipString(size, "grid type name");
            if (version >= kInstancing)
                r.SkipString(size, "grid instance name");
            const auto grid = r.Read<std::int64_t>(), block = r.Read<std::int64_t>(),
                       end = r.Read<std::int64_t>();
            if (!offsets) {
                spans.push_back({r.Position(), size, size});
                break;
            }
            if (grid < 0 || block < grid || end < block || std::uint64_t(end) > size)
                throw Damaged{"a grid lies past the end of the file"};
            spans.push_back({std::uint64_t(grid), std::uint64_t(block), std::uint64_t(end)});
            r.Seek(std::uint64_t(end));
        }
        // Each grid's own metadata lies before its data.
        for (const Span& s : spans) {
            r.Seek(s.grid);
            if (version >= kGridCompression)
                r.Read<std::uint32_t>();
            CheckMetaMap(r, s.block);
        }
        return true;
    } catch (const Truncated&) {
        return true; // a short file: the library's reader reports it
    } catch (const Damaged& d) {
        why = d.why;
        return false;
    }
}

} // namespace voxeltool
