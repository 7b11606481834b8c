#pragma once
// The Select task: changes the selected and highlighted flags of one primitive type of the mesh
// (vertices, edges, triangles, islands or island groups) over the working set of the request, with
// the derived marks (mirrors, paired frontier edges), and undoes them with the last edge ids.

#include "ormundlib/engine/CTask.h"
#include "ormundlib/islands/CDataSelect.h"

#include <string>
#include <vector>

namespace NOMD {

class CTaskSelectParams;

class CTaskSelect : public CTask {
public:
    explicit CTaskSelect(const CRef& params);
    CTaskSelect(const CTaskSelect& other);
    ~CTaskSelect() override;
    CTaskSelect* Clone() const override;

    void Do(COrmund& engine) override;
    void Undo(COrmund& engine) override;

    // The finders' warnings are appended to warnings when given.
    static void Select(COrmund& engine, CTaskSelectParams& params, CDataSelect& dataSelect,
                       std::vector<std::string>* warnings = nullptr);

private:
    CDataSelect saved;
};

// "TopoStable.Selected" of an island or island group set; the twin of SetIslandDeselected.
void SetIslandSelected(CVal& value);

} // namespace NOMD
