/*
 * Reads an OBJ text file line by line into a mesh description. The first word of a line selects
 * the case: coordinates go to growing lists, "usemtl" and "s" set a current state, and "f" builds
 * a polygon that takes that state along. Face indices are resolved at once against the lists read
 * so far, so a face must come after the elements it names. The result is built in a local and
 * moved to the caller's mesh at the end, which leaves that mesh untouched on failure.
 */
#include "platform/zarnhost/objreader.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <map>

namespace zarnhost {

namespace {

// Cuts the next word off the front of rest, so repeated calls walk the line. An empty result means
// that the line has no more words. The returned view points into the caller's line buffer and
// lasts only until the next line is read.
std::string_view NextWord(std::string_view& rest) {
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
        rest.remove_prefix(1);
    size_t end = 0;
    while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t')
        ++end;
    const auto word = rest.substr(0, end);
    rest.remove_prefix(end);
    return word;
}

// The whole word must be consumed, so "1.5x" is refused, and the finite test turns away "inf" and
// "nan", which from_chars accepts.
bool ParseFloat(std::string_view text, float& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

bool ParseInt(std::string_view text, int& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// An OBJ index: 1-based, or negative counting back from the last element read so far.
bool Resolve(std::string_view text, size_t count, int& out) {
    int i = 0;
    if (!ParseInt(text, i) || i == 0)
        return false;
    // With 8 elements read, 1 gives 0, 8 gives 7, -1 gives 7 and -8 gives 0, while 9 and -9 fall
    // outside. The sum is done in long long so that a large negative index cannot overflow.
    const long long index = i > 0 ? static_cast<long long>(i) - 1 : static_cast<long long>(count) + i;
    if (index < 0 || index >= static_cast<long long>(count))
        return false;
    out = static_cast<int>(index);
    return true;
}

} // namespace

bool ReadObj(const std::filesystem::path& file, MeshDescription& mesh, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be opened";
        return false;
    }
    MeshDescription result;
    std::vector<Point3> uvs;
    // Runs parallel to the polygon list, with an empty entry for a face without texture indices.
    std::vector<std::vector<int>> uvFaces;
    bool anyUv = false;
    std::map<std::string, MtlID, std::less<>> materials;
    MtlID material = 0;
    DWORD smoothing = 0;
    std::string line;
    int number = 0;
    // Returns false so that a caller can report and leave in one statement; number is the line
    // last read, counted from 1.
    const auto fail = [&](const std::string& what) {
        error = file.string() + ":" + std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        // Files with CR LF line ends keep the CR after getline, and it would otherwise stick to
        // the last word.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string_view rest(line);
        const std::string_view keyword = NextWord(rest);
        if (keyword == "v" || keyword == "vn" || keyword == "vt") {
            float c[3] = {0, 0, 0};
            int n = 0;
            for (std::string_view word = NextWord(rest); !word.empty(); word = NextWord(rest)) {
                if (n == 3) {
                    if (keyword == "v")
                        continue; // vertex colours after the position are not read
                    return fail("too many coordinates");
                }
                if (!ParseFloat(word, c[n]))
                    return fail("not a finite number: " + std::string(word));
                ++n;
            }
            // A texture coordinate may have a single component; the missing ones stay 0 from the
            // initialiser.
            if (n < (keyword == "vt" ? 1 : 3))
                return fail("too few coordinates");
            const Point3 p(c[0], c[1], c[2]);
            (keyword == "v" ? result.verts : keyword == "vn" ? result.normals : uvs).push_back(p);
        } else if (keyword == "f") {
            MeshDescription::Polygon polygon;
            std::vector<int> uvFace;
            for (std::string_view word = NextWord(rest); !word.empty(); word = NextWord(rest)) {
                std::string_view parts[3];
                int count = 0;
                // Splits a corner at its slashes: "7" gives one part, "7/2" two, and "7//3" gives
                // "7", an empty part and "3". The empty part is how a corner says that it has a
                // normal but no texture index.
                for (size_t start = 0; count < 3;) {
                    const size_t slash = word.find('/', start);
                    parts[count++] =
                        word.substr(start, slash == std::string_view::npos ? word.npos : slash - start);
                    if (slash == std::string_view::npos)
                        break;
                    start = slash + 1;
                }
                int v = 0, t = 0, n = 0;
                if (!Resolve(parts[0], result.verts.size(), v))
                    return fail("vertex index " + std::string(parts[0]) + " is out of range");
                polygon.v.push_back(v);
                if (count > 1 && !parts[1].empty()) {
                    if (!Resolve(parts[1], uvs.size(), t))
                        return fail("texture index " + std::string(parts[1]) + " is out of range");
                    uvFace.push_back(t);
                }
                if (count > 2 && !parts[2].empty()) {
                    if (!Resolve(parts[2], result.normals.size(), n))
                        return fail("normal index " + std::string(parts[2]) + " is out of range");
                    polygon.normal.push_back(n);
                }
            }
            if (polygon.v.size() < 3)
                return fail("a face needs at least 3 corners");
            // Corners without an index add nothing to these lists, so a size between zero and the
            // corner count means that only some corners had one.
            if (!uvFace.empty() && uvFace.size() != polygon.v.size())
                return fail("texture indices on some corners only");
            if (!polygon.normal.empty() && polygon.normal.size() != polygon.v.size())
                return fail("normal indices on some corners only");
            anyUv = anyUv || !uvFace.empty();
            polygon.matId = material;
            polygon.smGroup = smoothing;
            result.polygons.push_back(std::move(polygon));
            uvFaces.push_back(std::move(uvFace));
        } else if (keyword == "usemtl") {
            const std::string name(NextWord(rest));
            // The map's size is taken before the insertion, so new names get 0, 1, 2 and so on,
            // and a known name keeps its id because emplace does not overwrite. Faces ahead of the
            // first "usemtl" also have id 0.
            const auto [it, added] = materials.emplace(name, static_cast<MtlID>(materials.size()));
            material = it->second;
        } else if (keyword == "s") {
            const std::string_view group = NextWord(rest);
            int g = 0;
            if (group == "off" || group.empty())
                smoothing = 0;
            else if (ParseInt(group, g) && g >= 0)
                smoothing = g == 0 ? 0 : DWORD(1) << ((g - 1) % 32);
            else
                return fail("bad smoothing group: " + std::string(group));
        }
    }
    // The loop also ends at a normal end of file; only a real read error sets the bad state.
    if (in.bad())
        return fail("read error");
    // Normals and texture coordinates count only when every face has them.
    bool allNormals = !result.polygons.empty();
    for (const auto& p : result.polygons)
        allNormals = allNormals && !p.normal.empty();
    if (!allNormals) {
        // Keeping normals on some faces only would fail MeshDescription::Check, which wants them
        // on all faces or on none.
        for (auto& p : result.polygons)
            p.normal.clear();
        result.normals.clear();
    }
    // Without this guard, a file with no faces would pass the test below and get an empty channel
    // 1.
    if (anyUv) {
        bool allUv = true;
        for (const auto& f : uvFaces)
            allUv = allUv && !f.empty();
        if (allUv)
            result.channels[1] = {uvs, std::move(uvFaces)};
    }
    mesh = std::move(result);
    return true;
}

} // namespace zarnhost
