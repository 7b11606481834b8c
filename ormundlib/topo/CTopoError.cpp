/*
 * Builds one topology defect as a table of named values and renders it to text on demand. The
 * public constructors that take a code hand over to one private constructor, which files ids,
 * code, severity, primitive type and custom text under fixed keys that the getters read back. The
 * message entry starts out empty: its update function goes up to the parent defect and rebuilds
 * the text from the other entries, so points added later still show up in it.
 */
#include "ormundlib/topo/CTopoError.h"

#include <memory>
#include <string>
#include <utility>

namespace NOMD {

namespace {

std::vector<int> ToInts(const std::vector<unsigned>& ids) {
    return std::vector<int>(ids.begin(), ids.end());
}

} // namespace

CTopoError::CTopoError(TOPO_ERRORS code, const std::string& customMsg, std::vector<int> ids, PRIMTYPES type,
                       bool fatal)
    : CVal(VT_TABLE, none) {
    Add("VertIDs", CRef(ids, none));
    Add("ImportedVertIDs", CRef(std::vector<int>(), none));
    Add("Code", CRef(int(code), none));
    Add("Fatal", CRef(fatal, none));
    Add("PrimType", CRef(int(type), none));
    Add("CustomMsg", CRef(customMsg, none));
    CRef msg(std::string(), alwaysUpdate);
    msg->SetUpdateFunction(&CTopoError::UpdateMsg);
    // The update function is given just the message entry and finds the defect through this link,
    // so the parent must be set before the message is first read.
    msg->SetParent(this);
    Add("Msg", msg);
}

CTopoError::CTopoError(TOPO_ERRORS code, const std::string& customMsg, int a, int b, int c, bool fatal)
    : CTopoError(code, customMsg, std::vector<int>{a, b, c}, PRIM_TRIANGLE, fatal) {}

CTopoError::CTopoError(TOPO_ERRORS code, const std::string& customMsg, int a, int b, bool fatal)
    : CTopoError(code, customMsg, std::vector<int>{a, b}, PRIM_EDGE, fatal) {}

CTopoError::CTopoError(TOPO_ERRORS code, const std::string& customMsg, int a, bool fatal)
    : CTopoError(code, customMsg, std::vector<int>{a}, PRIM_VERTEX, fatal) {}

CTopoError::CTopoError(TOPO_ERRORS code, const std::string& customMsg, const std::vector<unsigned>& ids,
                       bool fatal)
    : CTopoError(code, customMsg, ToInts(ids), PRIM_POLYGON, fatal) {}

CTopoError::CTopoError(TOPO_ERRORS code, const std::string& customMsg, PRIMTYPES type, bool fatal)
    : CTopoError(code, customMsg, std::vector<int>(), type, fatal) {}

CTopoError::CTopoError(const CTopoError& other) = default;

CTopoError& CTopoError::operator=(const CTopoError& other) {
    CVal::operator=(other);
    return *this;
}

CTopoError::~CTopoError() = default;

// The caller receives a raw pointer that it owns.
CTopoError* CTopoError::Clone() const {
    return std::make_unique<CTopoError>(*this).release();
}

CTopoError::TOPO_ERRORS CTopoError::GetType() const {
    return TOPO_ERRORS(GetInt("Code"));
}

std::vector<int> CTopoError::GetVertIDs() const {
    return GetInts("VertIDs");
}

std::vector<int> CTopoError::GetImportedVertIDs() const {
    return GetInts("ImportedVertIDs");
}

std::string CTopoError::Msg() const {
    return GetString("Msg");
}

void CTopoError::AddCoord(const CVector3& p) {
    if (!Exists("Verts"))
        Add("Verts", CRef(VT_TABLE, none));
    // The size before the insertion is the next free index: the first point goes to "Verts.0", the
    // third to "Verts.2".
    const std::size_t n = GetTable("Verts").Size();
    Add("Verts." + std::to_string(n), CRef(p, none));
}

void CTopoError::UpdateMsg(CVal* msg) {
    const CVal& error = msg->SetParent();
    std::string text = error.GetBool("Fatal")
                           ? "UNREPAIRABLE MESH TOPOLOGY ERROR. The Model needs to be cleaned externally.\n"
                           : "Topology warning: ";
    text += error.GetString("CustomMsg") + "\n";
    const CVal& imported = error.Get("ImportedVertIDs");
    // A fresh defect has an empty list here and the line is then left out, whereas the corrected
    // ids are printed even when there are none.
    if (!imported.GetInts().empty())
        text += "Involved vertex ID(s) of the imported  polygons topology (0-based): " + imported.ToString() +
                "\n";
    text += "Involved vertex ID(s) of the corrected polygons topology (0-based): " +
            error.Get("VertIDs").ToString() + "\n";
    // Points are optional: the key is missing until AddCoord has been called.
    if (error.Exists("Verts"))
        text += "Involved coordinates: " + error.Get("Verts").ToString() + "\n";
    text += "\n";
    msg->SetString() = std::move(text);
}

} // namespace NOMD
