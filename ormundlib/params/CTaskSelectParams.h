#pragma once
// Parameters of the Select task, with readers and writers of the primitive types, the ids and the
// shortest-path ends.

#include "ormundlib/params/ParamClass.h"

#include <string>
#include <vector>

namespace NOMD {

class UVSOLVE_EXPORT CTaskSelectParams : public CVal {
    NOMD_PARAMETER_CLASS(CTaskSelectParams)
    // The defaults with a, b, c and d enabled (CVal::Enable); b, c and d are skipped when they are
    // "#Null bool", a never is.
    CTaskSelectParams(const std::string& a, const std::string& b, const std::string& c, const std::string& d);
    static CRef Definition();

    // "PrimType" read as a primitive type: Default for any text but the six names.
    PRIMTYPES GetPrimType() const;
    // The type's name written into the existing "PrimType".
    void SetPrimType(PRIMTYPES type);
    // "WorkingSetPrimType" read the same way; Default when absent.
    PRIMTYPES GetWorkingSetPrimType() const;
    // Adds "WorkingSetPrimType" (a defaulted string) when absent, then writes the type's name.
    void SetWorkingSetPrimType(PRIMTYPES type);
    // The ids of "IDs": none while it is not enabled. GetPrimID answers 0xFFFFFFFF past the end.
    unsigned GetPrimIDNB() const;
    unsigned GetPrimID(unsigned position) const;
    std::vector<int> GetPrimIDs() const;
    // "ShortestPath.StartID" and "ShortestPath.EndID" when enabled, else 0xFFFFFFFF.
    unsigned GetStartID() const;
    unsigned GetEndID() const;
    // Appends the id to "IDs", made anew (an empty int list) while it is not enabled.
    void AddPrim(unsigned id);
    // Back to the defaults alone.
    void Reset();

private:
    void CreateIDs();
};

} // namespace NOMD
