// The OBJ writers: the whole text is made in memory, then written through a temporary file beside the
// target. Coordinates are written in their shortest form that reads back to the same number.

#include "ormundlib/mesh/MeshIDs.h"
#include "ormundlib/meshio/CMeshIO.h"
#include "ormundlib/meshio/MeshFileText.h"

#include <sstream>

namespace NOMD {

using namespace MeshFile;

namespace {

void AppendVector(std::string& out, const char* keyword, const CVector3& v) {
    out += keyword;
    AppendNumber(out, v.x);
    out += ' ';
    AppendNumber(out, v.y);
    out += ' ';
    AppendNumber(out, v.z);
    out += '\n';
}

void AppendCount(std::string& out, const char* before, std::size_t n, const char* after) {
    out += before;
    AppendNumber(out, (unsigned long long)(n));
    out += after;
    out += '\n';
}

// Stored id + 1; no id as 0.
void AppendID(std::string& out, unsigned id) {
    AppendNumber(out, id == kNoID ? 0ULL : (unsigned long long)(id) + 1);
}

// A face line: per corner the id, "/" and the texture id, "/" (or "//" without texture) and the
// normal id, each corner followed by a blank.
void AppendFace(std::string& out, const CMeshIO::IDs& ids, const CMeshIO::IDs* uv,
                const CMeshIO::IDs* normals) {
    out += "f ";
    for (unsigned k = 0; k < ids.size(); ++k) {
        AppendID(out, ids[k]);
        if (uv) {
            out += '/';
            AppendID(out, (*uv)[k]);
        }
        if (normals) {
            out += uv ? "/" : "//";
            AppendID(out, (*normals)[k]);
        }
        out += ' ';
    }
    out += '\n';
}

// The polygon's corner ids name entries of a list of count entries, one per position corner.
bool Usable(const std::vector<CMeshIO::IDs>& lists, std::size_t p, unsigned corners, std::size_t count) {
    if (p >= lists.size() || lists[p].size() != corners)
        return false;
    for (unsigned k = 0; k < corners; ++k)
        if (lists[p][k] >= count)
            return false;
    return true;
}

// A name and the line's end. A backslash ending the line would join the next line to it: a blank
// follows it then.
void AppendName(std::string& out, const std::string& name) {
    out += name;
    if (!name.empty() && name.back() == '\\')
        out += ' ';
    out += '\n';
}

// The name lines of polygon p, each with its keyword.
void AppendNames(std::string& out, const CMeshIO& io, int p) {
    const std::pair<const std::map<int, std::string>*, const char*> maps[] = {
        {&io.Objects, "o "}, {&io.Materials, "usemtl "}, {&io.Groups, "g "}, {&io.SmoothingGroups, "s "}};
    for (const auto& [map, keyword] : maps) {
        const auto it = map->find(p);
        if (it != map->end() && !it->second.empty()) {
            out += keyword;
            AppendName(out, it->second);
        }
    }
}

// A block of vertex ids, as stored.
void AppendIDBlock(std::string& out, const std::unordered_set<int>& ids, const char* what, const char* line) {
    AppendCount(out, "#begin ", ids.size(), what);
    for (const int id : ids) {
        out += line;
        out += std::to_string(id);
        out += '\n';
    }
    AppendCount(out, "#end ", ids.size(), what);
}

// The banner, the material library and the vertex lines of the points.
void AppendHead(std::string& out, const std::string& materialLib, const std::vector<CVector3>& points) {
    out += Banner();
    out += "\nmtllib ";
    AppendName(out, materialLib);
    out += "#begin vertices\n";
    for (const CVector3& v : points)
        AppendVector(out, "v ", v);
}

// The properties line: the value's text on one line.
std::string PropertiesText(const CVal& props) {
    std::ostringstream os;
    props.WriteTo(os);
    std::string text = os.str();
    if (text.find_first_of("\r\n") != std::string::npos)
        throw CEx("The mesh properties hold a text with a line break, which the file's property line "
                  "cannot carry.");
    return text;
}

} // namespace

std::string CMeshIO::ObjText() const {
    const std::size_t F = PolyXYZIDs.size();
    std::string out;
    out.reserve(40 * (XYZCoords.size() + UVWCoords.size() + NormalCoords.size()) + 40 * F + 1024);
    AppendHead(out, MaterialLib, XYZCoords);
    out += "#end vertices\n\n";
    AppendCount(out, "#begin ", UVWCoords.size(), " textures vertices ");
    for (const CVector3& v : UVWCoords)
        AppendVector(out, "vt ", v);
    AppendCount(out, "#end ", UVWCoords.size(), " textures vertices ");
    out += '\n';
    AppendCount(out, "#begin ", NormalCoords.size(), " normals ");
    for (const CVector3& v : NormalCoords)
        AppendVector(out, "vn ", v);
    AppendCount(out, "#end ", NormalCoords.size(), " normals ");
    out += '\n';

    AppendCount(out, "#begin ", F, " faces");
    // Normal lists shorter than the polygons (faces read before the first normal) do not pair with them.
    const bool normalsPaired = PolyNormalIDs.size() == F;
    for (std::size_t p = 0; p < F; ++p) {
        AppendNames(out, *this, int(p));
        const IDs& xyz = PolyXYZIDs[p];
        // Every polygon keeps its face line, in the richest form its lists allow.
        const bool uv = Usable(PolyUVWIDs, p, xyz.size(), UVWCoords.size());
        const bool n = normalsPaired && Usable(PolyNormalIDs, p, xyz.size(), NormalCoords.size());
        AppendFace(out, xyz, uv ? &PolyUVWIDs[p] : nullptr, n ? &PolyNormalIDs[p] : nullptr);
    }
    AppendCount(out, "#end ", F, " faces");
    out += '\n';

    if (Props.GetType() == VT_TABLE) {
        out += "#begin properties\n#OQDPROPERTIES_00 ";
        out += PropertiesText(Props);
        out += "\n#end properties\n\n";
    }
    AppendIDBlock(out, FatalErrorVerts, " fatal error vertex (that Ormund cannot handle)",
                  "#OQD FatalErrorVertex ID ");
    out += '\n';
    AppendIDBlock(out, ErrorVerts, " error vertex", "#OQD ErrorVertex ID ");
    return out;
}

std::string CMeshIO::LayoutObjText(const std::optional<CBox2D>& frame) const {
    const std::size_t T = UVWCoords.size(), N = NormalCoords.size(), F = PolyXYZIDs.size();
    const bool framed = frame && frame->IsValid();
    std::string out;
    out.reserve(40 * (T + N) + 30 * F + 1024);
    AppendHead(out, MaterialLib, UVWCoords);
    if (framed)
        for (unsigned c = 0; c < 4; ++c) {
            const CVector2 corner = frame->GetCorner(c);
            out += "v ";
            AppendNumber(out, corner.x);
            out += ' ';
            AppendNumber(out, corner.y);
            out += " 0\n";
        }
    out += "#end vertices\n";
    AppendCount(out, "#begin ", N, " normals ");
    for (const CVector3& v : NormalCoords)
        AppendVector(out, "vn ", v);
    // The frame's normal is written only beside others; a face names it only when it is there.
    const bool frameNormal = framed && N > 0;
    if (frameNormal)
        out += "vn 0 0 1\n";
    AppendCount(out, "#end ", N, " normals ");
    out += '\n';

    AppendCount(out, "#begin ", F, "faces");
    const bool normalsPaired = PolyNormalIDs.size() == PolyUVWIDs.size();
    for (std::size_t p = 0; p < F; ++p) {
        AppendNames(out, *this, int(p));
        if (!Usable(PolyUVWIDs, p, PolyXYZIDs[p].size(), T))
            continue;
        const IDs& uv = PolyUVWIDs[p];
        const bool n = normalsPaired && Usable(PolyNormalIDs, p, uv.size(), N);
        AppendFace(out, uv, nullptr, n ? &PolyNormalIDs[p] : nullptr);
    }
    if (framed) {
        out += 'f';
        for (std::size_t c = 1; c <= 4; ++c) {
            out += ' ';
            AppendNumber(out, (unsigned long long)(T + c));
            if (frameNormal) {
                out += "//";
                AppendNumber(out, (unsigned long long)(N + 1));
            }
        }
        out += '\n';
    }
    AppendCount(out, "#end ", F, " faces");
    return out;
}

int CMeshIO::WriteObjFile(const std::string& path) const {
    return WriteWhole(path, ObjText()) ? 0 : kWriteError;
}

int CMeshIO::WriteObjFile(const std::string& path, const std::optional<CBox2D>& frame) const {
    return WriteWhole(path, LayoutObjText(frame)) ? 0 : kWriteError;
}

} // namespace NOMD
