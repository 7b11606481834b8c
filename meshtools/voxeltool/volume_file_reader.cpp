#include "meshtools/voxeltool/volume_file_reader.h"

#include <openvdb/io/Stream.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <istream>
#include <set>
#include <streambuf>

namespace voxeltool {
namespace {

constexpr std::int64_t kMagic = 0x56444220;
// From per-grid compression with node masks (the library's second major version) to the current format.
constexpr std::uint32_t kOldestVersion = 222, kNewestVersion = 224;
constexpr std::uint32_t kZip = 0x1, kActiveMask = 0x2, kBlosc = 0x4;
constexpr const char* kHalfSuffix = "_HalfFloat";
constexpr std::size_t kBloscHeader = 16;

struct Damaged {
    std::string why;
};

// The file through a window, so that the walk's many small reads stay cheap.
class FileBytes {
public:
    explicit FileBytes(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        struct stat st {};
        if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
            size_ = std::uint64_t(st.st_size);
        } else if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~FileBytes() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    std::uint64_t Size() const { return size_; }
    // Copies n bytes from `at`, which the caller has checked lie in the file.
    void Read(std::uint64_t at, char* to, std::size_t n) {
        if (n > kWindow) {
            Fill(at, to, n);
            return;
        }
        if (at < windowAt_ || at + n > windowAt_ + window_.size()) {
            window_.resize(std::size_t(std::min<std::uint64_t>(kWindow, size_ - at)));
            Fill(at, window_.data(), window_.size());
            windowAt_ = at;
        }
        std::memcpy(to, window_.data() + (at - windowAt_), n);
    }

private:
    static constexpr std::size_t kWindow = std::size_t(1) << 16;
    void Fill(std::uint64_t at, char* to, std::size_t n) {
        while (n > 0) {
            const ssize_t got = ::pread(fd_, to, n, off_t(at));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                throw Damaged{"the file could not be read to its end"};
            to += got;
            at += std::uint64_t(got);
            n -= std::size_t(got);
        }
    }

    int fd_;
    std::uint64_t size_ = 0;
    std::vector<char> window_;
    std::uint64_t windowAt_ = 0;
};

// A place in the file and the end of the part being read; nothing is read past that end.
class Cursor {
public:
    Cursor(FileBytes& file, std::uint64_t at, std::uint64_t end) : file_(file), at_(at), end_(end) {}

    std::uint64_t At() const { return at_; }
    std::uint64_t Left() const { return end_ - at_; }
    void Reset(std::uint64_t at, std::uint64_t end) {
        at_ = at;
        end_ = end;
    }
    void Need(std::uint64_t n, const char* what) const {
        if (n > Left())
            throw Damaged{std::string("the file breaks off in ") + what};
    }
    // `count` items of at least `each` bytes must fit in what is left.
    void NeedItems(std::uint64_t count, std::uint64_t each, const char* what) const {
        if (count > Left() / each)
            throw Damaged{std::string("the file declares more ") + what + " than it holds"};
    }
    void Take(void* to, std::size_t n, const char* what) {
        Need(n, what);
        file_.Read(at_, static_cast<char*>(to), n);
        at_ += n;
    }
    template <class T>
    T Get(const char* what) {
        T value;
        Take(&value, sizeof value, what);
        return value;
    }
    std::string Bytes(std::uint64_t n, const char* what) {
        Need(n, what);
        std::string bytes(std::size_t(n), '\0');
        Take(bytes.data(), bytes.size(), what);
        return bytes;
    }
    void Skip(std::uint64_t n, const char* what) {
        Need(n, what);
        at_ += n;
    }
    // A length and that many bytes; the length must fit in the file and below `limit`.
    std::string String(const char* what, std::uint64_t limit = UINT64_MAX) {
        const auto n = Get<std::uint32_t>(what);
        if (n > Left() || n > limit)
            throw Damaged{std::string("the file declares a ") + what + " longer than " +
                          (n > Left() ? "the file" : "any the format knows")};
        return Bytes(n, what);
    }

private:
    FileBytes& file_;
    std::uint64_t at_, end_;
};

// The value types of the trees the walk takes apart: their size and, for real values, the size stored
// when the grid keeps half floats.
struct ValueKind {
    std::size_t size = 0, halfSize = 0;
};

const ValueKind* KindOfTree(const std::string& type) {
    static const std::pair<const char*, ValueKind> kKinds[] = {
        {"Tree_float_5_4_3", {4, 2}},  {"Tree_double_5_4_3", {8, 2}}, {"Tree_int32_5_4_3", {4, 0}},
        {"Tree_int64_5_4_3", {8, 0}},  {"Tree_vec3s_5_4_3", {12, 6}}, {"Tree_vec3d_5_4_3", {24, 6}},
        {"Tree_vec3i_5_4_3", {12, 0}},
    };
    for (const auto& [name, kind] : kKinds)
        if (type == name)
            return &kind;
    return nullptr;
}

// The bytes the library reads for a transform of each kind; the frustum holds a second transform.
std::size_t FixedMapSize(const std::string& type) {
    static const std::pair<const char*, std::size_t> kSizes[] = {
        {"AffineMap", 128},
        {"UnitaryMap", 128},
        {"ScaleMap", 120},
        {"UniformScaleMap", 120},
        {"TranslationMap", 24},
        {"ScaleTranslateMap", 144},
        {"UniformScaleTranslateMap", 144},
    };
    for (const auto& [name, size] : kSizes)
        if (type == name)
            return size;
    return 0;
}

// The metadata types of fixed size the library reads whole into a value of that size.
std::size_t FixedMetaSize(const std::string& type) {
    static const std::pair<const char*, std::size_t> kSizes[] = {
        {"bool", 1},   {"float", 4},  {"double", 8}, {"int32", 4},   {"int64", 8},  {"vec2i", 8},
        {"vec2s", 8},  {"vec2d", 16}, {"vec3i", 12}, {"vec3s", 12},  {"vec3d", 24}, {"vec4i", 16},
        {"vec4s", 16}, {"vec4d", 32}, {"mat4s", 64}, {"mat4d", 128},
    };
    for (const auto& [name, size] : kSizes)
        if (type == name)
            return size;
    return 0;
}

// The names the library keeps its own metadata under, with their types: a grid whose entry has
// another type cannot be named, classed or written again.
const char* ReservedMetaType(const std::string& name) {
    using G = openvdb::GridBase;
    static const std::pair<std::string, const char*> kReserved[] = {
        {G::META_GRID_CLASS, "string"},       {G::META_GRID_CREATOR, "string"},
        {G::META_GRID_NAME, "string"},        {G::META_SAVE_HALF_FLOAT, "bool"},
        {G::META_IS_LOCAL_SPACE, "bool"},     {G::META_VECTOR_TYPE, "string"},
        {G::META_FILE_BBOX_MIN, "vec3i"},     {G::META_FILE_BBOX_MAX, "vec3i"},
        {G::META_FILE_COMPRESSION, "string"}, {G::META_FILE_MEM_BYTES, "int64"},
        {G::META_FILE_VOXEL_COUNT, "int64"},  {G::META_FILE_DELAYED_LOAD, "__delayedload"},
    };
    for (const auto& [reserved, type] : kReserved)
        if (name == reserved)
            return type;
    return nullptr;
}

struct MetaEntry {
    std::string name, type, value;
};

void PutBytes(std::string& out, const void* bytes, std::size_t n) {
    out.append(static_cast<const char*>(bytes), n);
}
template <class T>
void Put(std::string& out, T value) {
    PutBytes(out, &value, sizeof value);
}
void PutString(std::string& out, const std::string& s) {
    Put(out, std::uint32_t(s.size()));
    out += s;
}

struct GridEntry {
    std::string type;   // without the half-float suffix
    std::string parent; // the grid whose tree this one shares, by the file's unique name
    std::string uniqueName;
    std::uint64_t gridAt = 0, blockAt = 0, endAt = 0; // as a file with offsets declares them
    std::uint32_t compression = 0;
    std::vector<MetaEntry> meta; // what the library is given: checked entries only
    bool half = false;
    openvdb::GridClass gridClass = openvdb::GRID_UNKNOWN;
    std::uint64_t transformAt = 0, treeAt = 0, treeEnd = 0;
    bool treeChecked = false;
};

// The grid's metadata: every entry's lengths within the file, fixed-size values of their size, bools
// 0 or 1, and the library's own entries of their types.
void ReadGridMeta(Cursor& c, GridEntry& grid) {
    const auto count = c.Get<std::uint32_t>("the grid's metadata");
    c.NeedItems(count, 12, "metadata entries");
    std::vector<MetaEntry> entries;
    for (std::uint32_t i = 0; i < count; ++i) {
        MetaEntry e;
        e.name = c.String("metadata name");
        e.type = c.String("metadata type name");
        e.value = c.String("metadata value");
        if (e.name.empty())
            throw Damaged{"a metadata entry has no name"};
        if (const char* reserved = ReservedMetaType(e.name); reserved && e.type != reserved)
            throw Damaged{"the metadata entry \"" + e.name + "\" is of type " + e.type + ", not " + reserved};
        if (const std::size_t size = FixedMetaSize(e.type)) {
            if (e.value.size() != size)
                throw Damaged{"the metadata value \"" + e.name + "\" is not of its type's size"};
            if (e.type == "bool" && static_cast<unsigned char>(e.value[0]) > 1)
                throw Damaged{"the metadata value \"" + e.name + "\" is neither true nor false"};
        } else if (e.type == "__delayedload") {
            continue; // only for reading on demand, which this reader does not do
        } else if (e.type != "string" && openvdb::Metadata::isRegisteredType(e.type)) {
            throw Damaged{"the metadata entry \"" + e.name + "\" is of type " + e.type +
                          ", which this reader does not check"};
        } else if (e.type != "string" && e.name.starts_with("__")) {
            continue; // the library drops entries of unknown types under such names
        }
        if (e.name == openvdb::GridBase::META_SAVE_HALF_FLOAT)
            grid.half = e.value[0] != 0;
        else if (e.name == openvdb::GridBase::META_GRID_CLASS)
            grid.gridClass = openvdb::GridBase::stringToGridClass(e.value);
        entries.push_back(std::move(e));
    }
    grid.meta = std::move(entries);
}

void SkipMetaMap(Cursor& c) {
    const auto count = c.Get<std::uint32_t>("the file's metadata");
    c.NeedItems(count, 12, "metadata entries");
    for (std::uint32_t i = 0; i < count; ++i) {
        c.Skip(c.Get<std::uint32_t>("metadata name"), "metadata name");
        c.Skip(c.Get<std::uint32_t>("metadata type name"), "metadata type name");
        const auto n = c.Get<std::uint32_t>("metadata value");
        if (n > c.Left())
            throw Damaged{"the file declares a metadata value longer than the file"};
        c.Skip(n, "metadata value");
    }
}

constexpr std::uint64_t kLongestMapName = 64;

void SkipTransform(Cursor& c) {
    const std::string type = c.String("transform type", kLongestMapName);
    if (const std::size_t size = FixedMapSize(type)) {
        c.Skip(size, "the transform");
    } else if (type == "NonlinearFrustumMap") {
        c.Skip(48 + 8 + 8, "the transform"); // the box, taper and depth
        const std::string second = c.String("transform type", kLongestMapName);
        const std::size_t size = FixedMapSize(second);
        if (!size)
            throw Damaged{"the frustum's second transform is of a kind the library does not take: " + second};
        c.Skip(size, "the transform");
    } else {
        throw Damaged{"a transform of a kind the library does not know: " + type};
    }
}

// A grid's tree as the library reads it: the root's tiles and children, the internal nodes' masks
// and values, the leaves' masks, then each leaf's values.
class TreeWalk {
public:
    TreeWalk(Cursor& c, const ValueKind& kind, const GridEntry& grid)
        : c_(c), kind_(kind), compression_(grid.compression), half_(grid.half && kind.halfSize) {}

    void Topology() {
        if (c_.Get<std::int32_t>("the tree") != 1)
            throw Damaged{"a tree declares other than one buffer"};
        c_.Skip(kind_.size, "the tree's background");
        const auto tiles = c_.Get<std::uint32_t>("the tree's root");
        const auto children = c_.Get<std::uint32_t>("the tree's root");
        c_.NeedItems(tiles, 12 + kind_.size + 1, "root tiles");
        c_.NeedItems(children, 12 + 2 * kMaskBytes[2] + 9, "root children");
        std::set<Coord> taken;
        for (std::uint32_t i = 0; i < tiles; ++i) {
            Place(taken);
            c_.Skip(kind_.size, "a root tile");
            if (c_.Get<std::uint8_t>("a root tile") > 1)
                throw Damaged{"a root tile is neither active nor inactive"};
        }
        // The library reads the values of the root's children in the order of their places.
        Coord last{};
        for (std::uint32_t i = 0; i < children; ++i) {
            const Coord at = Place(taken);
            if (i > 0 && !(last < at))
                throw Damaged{"the root's children are out of order"};
            last = at;
            Internal(2);
        }
    }

    void Values() {
        for (const LeafMask& topology : leaves_) {
            LeafMask mask;
            c_.Take(mask.data(), sizeof mask, "a leaf's values");
            if (mask != topology)
                throw Damaged{"a leaf's mask differs between the tree and the leaf's values"};
            NodeValues(512, Count(mask.data(), mask.size()), kMaskBytes[0]);
        }
    }

private:
    using Coord = std::array<std::int32_t, 3>;
    using LeafMask = std::array<std::uint64_t, 8>;
    // Mask bytes of a leaf, a lower and an upper internal node.
    static constexpr std::size_t kMaskBytes[3] = {64, 512, 4096};
    static constexpr std::int32_t kRootChildSide = 4096;

    static std::uint64_t Count(const std::uint64_t* words, std::size_t n) {
        std::uint64_t on = 0;
        for (std::size_t i = 0; i < n; ++i)
            on += std::uint64_t(std::popcount(words[i]));
        return on;
    }

    Coord Place(std::set<Coord>& taken) {
        Coord at;
        c_.Take(at.data(), sizeof at, "the tree's root");
        for (const std::int32_t v : at)
            if (v % kRootChildSide != 0)
                throw Damaged{"a root entry lies off the root's grid"};
        if (!taken.insert(at).second)
            throw Damaged{"two root entries lie at one place"};
        return at;
    }

    // An internal node of `level` (2 upper, 1 lower): child and value masks, its values, its children.
    void Internal(int level) {
        const std::size_t words = kMaskBytes[level] / 8;
        std::vector<std::uint64_t> children(words), active(words);
        c_.Take(children.data(), kMaskBytes[level], "an internal node");
        c_.Take(active.data(), kMaskBytes[level], "an internal node");
        for (std::size_t w = 0; w < words; ++w)
            if (children[w] & active[w])
                throw Damaged{"an internal node holds a child and a value at one place"};
        NodeValues(kMaskBytes[level] * 8, Count(active.data(), words), kMaskBytes[level]);
        for (std::size_t w = 0; w < words; ++w)
            for (std::uint64_t bits = children[w]; bits; bits &= bits - 1) {
                if (level == 2) {
                    Internal(1);
                } else {
                    LeafMask mask;
                    c_.Take(mask.data(), sizeof mask, "a leaf");
                    leaves_.push_back(mask);
                }
            }
    }

    // The values of a node of `count` places, `active` of them on: the flag that says what else is
    // stored, the inactive values and selection mask it asks for, then the values as a block.
    void NodeValues(std::uint64_t count, std::uint64_t active, std::size_t maskBytes) {
        const auto stored = c_.Get<std::int8_t>("a node's values");
        if (stored < 0 || stored > 6)
            throw Damaged{"a node's values carry a flag the format does not know"};
        if (stored == 2 || stored == 4 || stored == 5)
            c_.Skip(kind_.size * (stored == 5 ? 2 : 1), "a node's inactive values");
        if (stored == 3 || stored == 4 || stored == 5)
            c_.Skip(maskBytes, "a node's selection mask");
        const std::uint64_t values = (compression_ & kActiveMask) && stored != 6 ? active : count;
        if (half_ && values == 0)
            return; // the library reads nothing for no half values
        Block(values * (half_ ? kind_.halfSize : kind_.size));
    }

    // A block of values: raw, or behind a length, zipped or compressed by blosc. A negative length says
    // the block is stored raw, and the library reads that many bytes into a buffer of the node's size.
    void Block(std::uint64_t bytes) {
        if (!(compression_ & (kZip | kBlosc))) {
            c_.Skip(bytes, "a node's values");
            return;
        }
        const auto length = c_.Get<std::int64_t>("a node's values");
        if (length <= 0) {
            if (length != -std::int64_t(bytes))
                throw Damaged{"a node's uncompressed values are not as many as the node holds"};
            c_.Skip(bytes, "a node's values");
            return;
        }
        c_.Need(std::uint64_t(length), "a node's compressed values");
        if (compression_ & kBlosc) {
            // The decompressor reads as far as the block's header says.
            if (std::uint64_t(length) < kBloscHeader)
                throw Damaged{"a compressed block is shorter than its header"};
            std::array<std::uint32_t, 4> header;
            c_.Take(header.data(), sizeof header, "a node's compressed values");
            if (header[3] != std::uint64_t(length) || header[1] != bytes)
                throw Damaged{"a compressed block's header does not match its length or its node"};
            c_.Skip(std::uint64_t(length) - kBloscHeader, "a node's compressed values");
        } else {
            c_.Skip(std::uint64_t(length), "a node's compressed values");
        }
    }

    Cursor& c_;
    const ValueKind& kind_;
    std::uint32_t compression_;
    bool half_;
    std::vector<LeafMask> leaves_;
};

// The file's parts before the library sees them, read into a stream piece by piece.
class SplicedBuffer : public std::streambuf {
public:
    explicit SplicedBuffer(FileBytes& file) : file_(file) {}
    void AddBytes(std::string bytes) { pieces_.push_back({std::move(bytes), 0, 0, false}); }
    void AddFile(std::uint64_t at, std::uint64_t end) {
        if (end > at)
            pieces_.push_back({{}, at, end - at, true});
    }

protected:
    int_type underflow() override {
        while (piece_ < pieces_.size() && offset_ == Size(pieces_[piece_])) {
            ++piece_;
            offset_ = 0;
        }
        if (piece_ == pieces_.size())
            return traits_type::eof();
        const Piece& p = pieces_[piece_];
        const std::size_t n = std::size_t(std::min<std::uint64_t>(buffer_.size(), Size(p) - offset_));
        try {
            if (p.inFile)
                file_.Read(p.at + offset_, buffer_.data(), n);
            else
                std::memcpy(buffer_.data(), p.bytes.data() + offset_, n);
        } catch (const Damaged&) {
            return traits_type::eof(); // the file changed since it was checked
        }
        offset_ += n;
        consumed_ += n;
        setg(buffer_.data(), buffer_.data(), buffer_.data() + n);
        return traits_type::to_int_type(buffer_[0]);
    }
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override {
        if (off == 0 && dir == std::ios_base::cur)
            return pos_type(off_type(consumed_) - off_type(egptr() - gptr()));
        return pos_type(off_type(-1));
    }

private:
    struct Piece {
        std::string bytes;
        std::uint64_t at, size;
        bool inFile;
    };
    static std::uint64_t Size(const Piece& p) { return p.inFile ? p.size : p.bytes.size(); }

    FileBytes& file_;
    std::vector<Piece> pieces_;
    std::size_t piece_ = 0;
    std::uint64_t offset_ = 0, consumed_ = 0;
    std::array<char, 1 << 16> buffer_;
};

} // namespace

struct VolumeFile::Impl {
    std::unique_ptr<FileBytes> file;
    std::uint32_t version = 0, libraryMajor = 0, libraryMinor = 0;
    std::string uuid;
    bool offsets = false;
    std::vector<GridEntry> grids;

    void ReadHeader(Cursor& c) {
        if (c.Left() < 8 || c.Get<std::int64_t>("the header") != kMagic)
            throw Damaged{"not a volume file"};
        version = c.Get<std::uint32_t>("the header");
        if (version < kOldestVersion || version > kNewestVersion)
            throw Damaged{"a volume file of format " + std::to_string(version) + ", not one of " +
                          std::to_string(kOldestVersion) + " to " + std::to_string(kNewestVersion)};
        libraryMajor = c.Get<std::uint32_t>("the header");
        libraryMinor = c.Get<std::uint32_t>("the header");
        offsets = c.Get<char>("the header") != 0;
        uuid = c.Bytes(36, "the header");
        SkipMetaMap(c);
    }

    // The grid's compression, metadata and transform; the tree comes after.
    static void ReadGridHead(Cursor& c, GridEntry& grid) {
        grid.compression = c.Get<std::uint32_t>("the grid's compression");
        ReadGridMeta(c, grid);
        grid.transformAt = c.At();
        SkipTransform(c);
        grid.treeAt = c.At();
    }

    void ReadGrids(Cursor& c) {
        const auto count = c.Get<std::int32_t>("the grid count");
        if (count < 0)
            throw Damaged{"the file declares a negative number of grids"};
        c.NeedItems(std::uint64_t(count), 12 + 24, "grids");
        for (std::int32_t i = 0; i < count; ++i) {
            GridEntry grid;
            grid.uniqueName = c.String("grid name");
            grid.type = c.String("grid type name");
            grid.parent = c.String("grid instance name");
            const auto gridAt = c.Get<std::int64_t>("a grid record");
            auto blockAt = c.Get<std::int64_t>("a grid record");
            const auto endAt = c.Get<std::int64_t>("a grid record");
            if (!grid.parent.empty())
                blockAt = endAt; // an instance has no tree of its own, and its record no place for one
            if (grid.type.ends_with(kHalfSuffix))
                grid.type.resize(grid.type.size() - std::strlen(kHalfSuffix));
            if (!openvdb::GridBase::isRegistered(grid.type))
                throw Damaged{"a grid of a type the library does not know: " + grid.type};
            if (offsets) {
                if (gridAt < std::int64_t(c.At()) || blockAt < gridAt || endAt < blockAt ||
                    std::uint64_t(endAt) > file->Size())
                    throw Damaged{"a grid lies past the end of the file"};
                grid.gridAt = std::uint64_t(gridAt);
                grid.blockAt = std::uint64_t(blockAt);
                grid.endAt = std::uint64_t(endAt);
                Cursor inside(*file, grid.gridAt, grid.blockAt);
                ReadGridHead(inside, grid);
                c.Reset(grid.endAt, file->Size());
            } else {
                // Without offsets the next record comes after the grid's tree.
                ReadGridHead(c, grid);
                if (grid.parent.empty()) {
                    const ValueKind* kind = KindOfTree(grid.type);
                    if (!kind)
                        throw Damaged{"the file streams a grid of type " + grid.type +
                                      ", which this reader does not take apart"};
                    TreeWalk walk(c, *kind, grid);
                    walk.Topology();
                    walk.Values();
                }
                grid.treeEnd = c.At();
                grid.treeChecked = true;
            }
            grids.push_back(std::move(grid));
        }
    }

    // Checks the tree of a grid of a file with offsets: its values start and end where the record says.
    void CheckTree(GridEntry& grid) {
        if (grid.treeChecked)
            return;
        const ValueKind* kind = KindOfTree(grid.type);
        if (!kind)
            throw Damaged{"a grid of type " + grid.type + ", which this reader does not take apart"};
        Cursor c(*file, grid.treeAt, grid.blockAt);
        TreeWalk walk(c, *kind, grid);
        walk.Topology();
        if (c.At() != grid.blockAt)
            throw Damaged{"a grid's values do not start where its record says"};
        c.Reset(grid.blockAt, grid.endAt);
        walk.Values();
        if (c.At() != grid.endAt)
            throw Damaged{"a grid's values do not end where its record says"};
        grid.treeEnd = grid.endAt;
        grid.treeChecked = true;
    }

    // A grid as a streamed file's record and bytes, its metadata made of the checked entries; the
    // stored half-float flag is the one the tree was checked with.
    void AddGrid(SplicedBuffer& stream, const GridEntry& grid, const std::string& name,
                 const std::string& parent) const {
        std::string record;
        PutString(record, name);
        PutString(record, grid.type + (grid.half ? kHalfSuffix : ""));
        PutString(record, parent);
        for (int i = 0; i < 3; ++i)
            Put(record, std::int64_t(0));
        Put(record, grid.compression);
        std::vector<const MetaEntry*> kept;
        for (const MetaEntry& e : grid.meta)
            if (e.name != openvdb::GridBase::META_SAVE_HALF_FLOAT)
                kept.push_back(&e);
        const MetaEntry half{openvdb::GridBase::META_SAVE_HALF_FLOAT, "bool", "\1"};
        if (grid.half)
            kept.push_back(&half);
        Put(record, std::uint32_t(kept.size()));
        for (const MetaEntry* e : kept) {
            PutString(record, e->name);
            PutString(record, e->type);
            PutString(record, e->value);
        }
        stream.AddBytes(std::move(record));
        stream.AddFile(grid.transformAt, grid.treeAt);
        if (parent.empty())
            stream.AddFile(grid.treeAt, grid.treeEnd);
    }

    openvdb::GridBase::Ptr Read(int index) {
        GridEntry& grid = grids[std::size_t(index)];
        GridEntry* owner = nullptr;
        if (!grid.parent.empty()) {
            for (GridEntry& g : grids)
                if (g.uniqueName == grid.parent) {
                    owner = &g;
                    break;
                }
            if (!owner || !owner->parent.empty() || owner->type != grid.type)
                throw Damaged{"the grid shares the tree of a grid the file does not hold"};
        }
        CheckTree(owner ? *owner : grid);

        SplicedBuffer buffer(*file);
        std::string head;
        Put(head, kMagic);
        Put(head, version);
        Put(head, libraryMajor);
        Put(head, libraryMinor);
        Put(head, char(0)); // streamed: no offsets
        head += uuid;
        Put(head, std::uint32_t(0)); // no file metadata
        Put(head, std::int32_t(owner ? 2 : 1));
        buffer.AddBytes(std::move(head));
        if (owner) {
            AddGrid(buffer, *owner, "tree", "");
            AddGrid(buffer, grid, "instance", "tree");
        } else {
            AddGrid(buffer, grid, "grid", "");
        }
        std::istream in(&buffer);
        openvdb::io::Stream stream(in, /*delayLoad=*/false);
        const openvdb::GridPtrVecPtr read = stream.getGrids();
        if (!read || read->empty() || !read->back())
            throw Damaged{"the library read no grid"};
        return read->back();
    }
};

VolumeFile::VolumeFile() : impl_(std::make_unique<Impl>()) {}
VolumeFile::~VolumeFile() = default;

bool VolumeFile::Open(const std::string& path, std::string& why) {
    openvdb::initialize();
    impl_ = std::make_unique<Impl>();
    impl_->file = std::make_unique<FileBytes>(path);
    if (!impl_->file->IsOpen()) {
        why = "the file cannot be opened";
        return false;
    }
    try {
        Cursor c(*impl_->file, 0, impl_->file->Size());
        impl_->ReadHeader(c);
        impl_->ReadGrids(c);
        return true;
    } catch (const Damaged& d) {
        why = d.why;
    } catch (const std::exception& e) {
        why = e.what();
    }
    impl_->grids.clear();
    return false;
}

int VolumeFile::GridCount() const {
    return int(impl_->grids.size());
}

const std::string& VolumeFile::GridType(int index) const {
    return impl_->grids.at(std::size_t(index)).type;
}

openvdb::GridClass VolumeFile::GridClass(int index) const {
    return impl_->grids.at(std::size_t(index)).gridClass;
}

openvdb::GridBase::Ptr VolumeFile::ReadGrid(int index, std::string& why) {
    if (index < 0 || index >= GridCount()) {
        why = "the file holds no grid " + std::to_string(index);
        return nullptr;
    }
    try {
        return impl_->Read(index);
    } catch (const Damaged& d) {
        why = d.why;
    } catch (const std::exception& e) {
        why = e.what();
    }
    return nullptr;
}

} // namespace voxeltool
