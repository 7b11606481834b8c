#pragma once
// An entry object with a cut mesh imported, for the solver tasks' tests: the import's result, the
// engine's mesh, tasks run with their errors reported, and the mesh's UVWs.

#include "EngineTestUtil.h"
#include "UnfoldTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace NOMD::test {

struct SEngine {
    COrmundAPI api;
    CRef imported;
    explicit SEngine(const SCutMesh& m) {
        CRef init(VT_TABLE, none);
        init->Add("UndoHistorySize", CRef(10, none));
        api.Do("Init", init);
        imported = api.Do("Import", m.Arrays().Params());
    }
    COrmund& engine() { return EngineOf(api); }
    CMultiMeshUV& mesh() { return engine().GetUpdatedMesh(); }
    CRef Run(const std::string& task, const CRef& params) {
        const CRef r = api.Do(task, params);
        EXPECT_FALSE(COrmundAPI::HasError(r)) << COrmundAPI::GetErrorString(r);
        return r;
    }
    std::vector<CVector3> UVW() {
        std::vector<CVector3> out;
        for (unsigned v = 0; v < mesh().GetVertNB(); ++v)
            out.push_back(mesh().GetVert(v).GetUVW());
        return out;
    }
};

} // namespace NOMD::test
