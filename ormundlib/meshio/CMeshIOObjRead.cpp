// The OBJ reader: the file is read whole and parsed from memory line by line, each line classified by
// its first characters before any number is converted.

#include "ormundlib/mesh/MeshIDs.h"
#include "ormundlib/meshio/CMeshIO.h"
#include "ormundlib/meshio/MeshFileText.h"

#include <cmath>
#include <exception>
#include <sstream>
#include <string_view>
#include <unordered_map>

namespace NOMD {

using namespace MeshFile;

namespace {

constexpr std::string_view kPropertiesPrefix = "#OQDPROPERTIES_00 ";

enum class EFaceForm { kV, kVT, kVTN, kVN };

bool StartsWith(std::string_view line, std::string_view prefix) {
    return line.substr(0, prefix.size()) == prefix;
}

// Up to n numbers after the keyword, as far as they read; returns how many did, and whether all
// of those are finite.
int ScanNumbers(std::string_view rest, double* out, int n, bool& finite) {
    const char* p = rest.data();
    const char* end = p + rest.size();
    int read = 0;
    finite = true;
    while (read < n && ScanDouble(p, end, out[read])) {
        finite = finite && std::isfinite(out[read]);
        ++read;
    }
    return read;
}

// The form of a face from its first corner token: 0 slashes "v", one "v/t", two "v/t/n", "//" "v//n";
// false for more slashes, or a face without corners.
bool FaceForm(std::string_view rest, EFaceForm& form) {
    std::size_t i = 0;
    const std::string_view token = NextToken(rest, i);
    if (token.empty() || token[0] == '#')
        return false;
    const std::size_t first = token.find('/');
    if (first != std::string_view::npos && first + 1 < token.size() && token[first + 1] == '/') {
        form = EFaceForm::kVN;
        return true;
    }
    int slashes = 0;
    for (const char c : token)
        slashes += c == '/';
    if (slashes > 2)
        return false;
    form = slashes == 0 ? EFaceForm::kV : slashes == 1 ? EFaceForm::kVT : EFaceForm::kVTN;
    return true;
}

// One index of a corner token, as written; absent when the token does not supply it.
struct SIndex {
    long long value = 0;
    bool present = false;
    bool overflow = false;
};

bool ReadIndex(const char*& p, const char* end, SIndex& index) {
    index.present = ScanInt(p, end, index.value, index.overflow);
    return index.present;
}

bool Expect(const char*& p, const char* end, char c) {
    if (p < end && *p == c) {
        ++p;
        return true;
    }
    return false;
}

// The indices of a corner token read in the face's form, as far as they match.
void ReadCorner(std::string_view token, EFaceForm form, SIndex& v, SIndex& t, SIndex& n) {
    const char* p = token.data();
    const char* end = p + token.size();
    if (!ReadIndex(p, end, v) || form == EFaceForm::kV)
        return;
    if (form == EFaceForm::kVN) {
        if (Expect(p, end, '/') && Expect(p, end, '/'))
            ReadIndex(p, end, n);
        return;
    }
    if (!Expect(p, end, '/') || !ReadIndex(p, end, t) || form == EFaceForm::kVT)
        return;
    if (Expect(p, end, '/'))
        ReadIndex(p, end, n);
}

// An index as written to an id of a list of count entries read so far: 1-based, negative counting
// back from the end. False for an index outside the list (0, past the end, before the start, or
// outside the int range).
bool ResolveIndex(const SIndex& index, std::size_t count, unsigned& id) {
    if (!index.present) {
        id = kNoID;
        return true;
    }
    long long v = index.value;
    if (index.overflow || v == 0)
        return false;
    if (v < 0)
        v += (long long)(count) + 1;
    if (v < 1 || (unsigned long long)(v) > count)
        return false;
    id = unsigned(v - 1);
    return true;
}

class CObjParser {
public:
    explicit CObjParser(CMeshIO& io_) : io(io_) {}

    int Line(std::string_view line) {
        if (line.size() >= 2 && line[0] == 'v') {
            if (IsBlank(line[1]))
                return Vertex(line.substr(2), io.XYZCoords, CMeshIO::kPolygonListError, "position");
            if (line[1] == 't')
                return Texture(line.substr(2));
            if (line[1] == 'n') {
                normalsSeen = true;
                return Vertex(line.substr(2), io.NormalCoords, CMeshIO::kNormalListError, "normal");
            }
        }
        if (line.size() >= 2 && line[0] == 'f' && IsBlank(line[1]))
            return Face(line.substr(2));
        if (StartsWith(line, kPropertiesPrefix))
            return Properties(line.substr(kPropertiesPrefix.size()));
        Names(line);
        return 0;
    }

    // Every corner without a texture id takes the one its position got, or a new one after the
    // coordinates read, which is a copy of the position.
    void FillMissingUVW() {
        std::unordered_map<unsigned, unsigned> byPosition;
        const std::size_t first = io.UVWCoords.size();
        std::vector<unsigned> added;
        for (std::size_t p = 0; p < io.PolyUVWIDs.size(); ++p) {
            CMeshIO::IDs& uv = io.PolyUVWIDs[p];
            const CMeshIO::IDs& xyz = io.PolyXYZIDs[p];
            for (unsigned k = 0; k < uv.size(); ++k) {
                if (uv[k] != kNoID)
                    continue;
                const auto [it, isNew] = byPosition.try_emplace(xyz[k], unsigned(first + added.size()));
                if (isNew)
                    added.push_back(xyz[k]);
                uv[k] = it->second;
            }
        }
        io.UVWCoords.reserve(first + added.size());
        for (const unsigned x : added)
            io.UVWCoords.push_back(io.XYZCoords[x]);
    }

private:
    int Vertex(std::string_view rest, std::vector<CVector3>& to, int badCode, const char* what) {
        double c[3] = {0, 0, 0};
        bool finite = true;
        ScanNumbers(rest, c, 3, finite);
        const CVector3 v(c[0], c[1], c[2]);
        // Normals are directions: only their finiteness matters.
        problem = badCode == CMeshIO::kNormalListError && finite
                      ? std::string()
                      : CMeshIO::CoordinateProblem(what, to.size() + 1, v);
        if (!problem.empty())
            return badCode;
        to.push_back(v);
        return 0;
    }

    int Texture(std::string_view rest) {
        double c[3] = {0, 0, 0};
        bool finite = true;
        const int n = ScanNumbers(rest, c, 3, finite);
        if (n < 2)
            c[0] = c[1] = c[2] = 0;
        problem = CMeshIO::CoordinateProblem("texture coordinate", io.UVWCoords.size() + 1,
                                             CVector3(c[0], c[1], c[2]));
        if (!problem.empty())
            return CMeshIO::kTextureListError;
        io.UVWCoords.emplace_back(c[0], c[1], c[2]);
        return 0;
    }

    int Face(std::string_view rest) {
        EFaceForm form;
        if (!FaceForm(rest, form))
            return CMeshIO::kFaceFormError;
        CMeshIO::IDs& xyz = io.PolyXYZIDs.emplace_back();
        CMeshIO::IDs& uvw = io.PolyUVWIDs.emplace_back();
        CMeshIO::IDs* normals = normalsSeen ? &io.PolyNormalIDs.emplace_back() : nullptr;
        std::size_t i = 0;
        for (std::string_view token; !(token = NextToken(rest, i)).empty();) {
            if (token[0] == '#') // a comment after the corners
                break;
            SIndex v, t, n;
            ReadCorner(token, form, v, t, n);
            unsigned id;
            // A corner needs a position; its texture and normal may be absent.
            if (!v.present || !ResolveIndex(v, io.XYZCoords.size(), id))
                return Refuse(CMeshIO::kPolygonListError, "position", token, io.XYZCoords.size());
            xyz.push_back(id);
            if (!ResolveIndex(t, io.UVWCoords.size(), id))
                return Refuse(CMeshIO::kTextureListError, "texture coordinate", token, io.UVWCoords.size());
            uvw.push_back(id);
            if (normals) {
                if (!ResolveIndex(n, io.NormalCoords.size(), id))
                    return Refuse(CMeshIO::kNormalListError, "normal", token, io.NormalCoords.size());
                normals->push_back(id);
            }
        }
        return 0;
    }

    int Refuse(int code, const char* what, std::string_view corner, std::size_t count) {
        problem = "the face corner " + std::string(corner) + " names a " + what +
                  " the file does not hold (" + std::to_string(count) + " so far)";
        return code;
    }

    int Properties(std::string_view text) {
        std::istringstream is{std::string(text)};
        try {
            CVal read(is);
            if (read.GetType() != VT_TABLE)
                return CMeshIO::kPropertyLineError;
            io.Props = read;
        } catch (const std::exception&) {
            return CMeshIO::kPropertyLineError;
        }
        return 0;
    }

    // The name lines; anything else (comments, empty lines, other keywords) is passed over.
    void Names(std::string_view line) {
        const int n = int(io.PolyXYZIDs.size());
        const auto after = [&](std::size_t at) {
            return std::string(line.substr(std::min(at, line.size())));
        };
        if (StartsWith(line, "mtllib"))
            io.MaterialLib = after(7);
        else if (StartsWith(line, "usemtl"))
            io.Materials[n] = after(7);
        else if (StartsWith(line, "o "))
            io.Objects[n] = after(2);
        else if (StartsWith(line, "s "))
            io.SmoothingGroups[n] = after(2);
        else if (StartsWith(line, "g "))
            io.Groups[n] = after(2);
    }

public:
    std::string problem; // the words for the line that failed

private:
    CMeshIO& io;
    bool normalsSeen = false;
};

} // namespace

int CMeshIO::ReadObjFile(const std::string& path) {
    std::string text;
    const bool read = ReadWhole(path, text);
    // A file that cannot be read leaves the data cleared, as an empty text does.
    const int code = ReadObjText(text);
    return read ? code : kFileNotFound;
}

int CMeshIO::ReadObjText(const std::string& text) {
    Clear();
    CObjParser parser(*this);
    std::string joined;
    std::size_t lineNumber = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t thisLine = ++lineNumber;
        std::string_view line = NextLine(text, at);
        // A backslash ending a line joins the next one to it, once.
        if (!line.empty() && line.back() == '\\' && at < text.size()) {
            joined.assign(line.substr(0, line.size() - 1));
            joined.append(NextLine(text, at));
            // Carriage returns before the backslash end the joined line as they end any other.
            while (!joined.empty() && joined.back() == '\r')
                joined.pop_back();
            line = joined;
            ++lineNumber;
        }
        if (const int code = parser.Line(line)) {
            if (!parser.problem.empty())
                ReadProblem = "line " + std::to_string(thisLine) + ": " + parser.problem;
            return code;
        }
    }
    parser.FillMissingUVW();
    return 0;
}

} // namespace NOMD
