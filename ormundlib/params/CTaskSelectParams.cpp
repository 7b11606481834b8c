/*
 * Reads and writes the Select tree by entry name, adding no fields of its own. Readers test for an
 * optional entry first and answer a fallback when it is missing; writers that need an entry the
 * defaults leave out create it before writing. Ids are stored as int and cast back to unsigned, so
 * a stored -1 reads as kNoID, the same as an absent id.
 */
#include "ormundlib/params/CTaskSelectParams.h"
#include "ormundlib/mesh/MeshIDs.h"

namespace NOMD {

namespace {

const char* const kNull = "#Null bool";

} // namespace

CTaskSelectParams::CTaskSelectParams(const std::string& a, const std::string& b, const std::string& c,
                                     const std::string& d)
    : CTaskSelectParams(addDefault) {
    Enable(a);
    for (const std::string* name : {&b, &c, &d})
        if (*name != kNull)
            Enable(*name);
}

PRIMTYPES CTaskSelectParams::GetWorkingSetPrimType() const {
    return Exists("WorkingSetPrimType") ? NameToPrimType(GetString("WorkingSetPrimType")) : PRIM_DEFAULT;
}

// The schema gives this entry no default, so a default-built object lacks it until the first
// write.
void CTaskSelectParams::SetWorkingSetPrimType(PRIMTYPES type) {
    if (!Exists("WorkingSetPrimType"))
        Add("WorkingSetPrimType", CRef(std::string("Default"), addDefault));
    SetString("WorkingSetPrimType") = PrimTypeName(type);
}

unsigned CTaskSelectParams::GetPrimIDNB() const {
    return Enabled("IDs") ? unsigned(GetInts("IDs").size()) : 0;
}

unsigned CTaskSelectParams::GetPrimID(unsigned position) const {
    if (!Enabled("IDs"))
        return kNoID;
    const std::vector<int>& ids = Get("IDs").GetInts();
    return position < ids.size() ? unsigned(ids[position]) : kNoID;
}

std::vector<int> CTaskSelectParams::GetPrimIDs() const {
    return Enabled("IDs") ? GetInts("IDs") : std::vector<int>();
}

unsigned CTaskSelectParams::GetStartID() const {
    return Enabled("#ShortestPath.StartID int") ? unsigned(GetInt("#ShortestPath.StartID int")) : kNoID;
}

unsigned CTaskSelectParams::GetEndID() const {
    return Enabled("#ShortestPath.EndID int") ? unsigned(GetInt("#ShortestPath.EndID int")) : kNoID;
}

void CTaskSelectParams::AddPrim(unsigned id) {
    if (!Enabled("IDs"))
        CreateIDs();
    // Duplicates are kept: adding 7 twice gives two entries.
    SetInts("IDs").push_back(int(id));
}

void CTaskSelectParams::Reset() {
    // Assignment takes the source's owner too; the object stays where it is.
    CVal* const owner = ParentIsSet() ? &SetParent() : nullptr;
    // The temporary holds the defaults alone, so "PrimType" returns to "Default" and the ids go.
    CVal::operator=(CTaskSelectParams());
    SetParent(owner);
}

void CTaskSelectParams::CreateIDs() {
    Add("IDs", CRef(std::vector<int>(), none));
}

} // namespace NOMD
