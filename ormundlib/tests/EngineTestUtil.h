#pragma once
// Helpers of the tests that reach the engine behind the entry object: the engine of an entry object,
// a small undoable task doing what a test asks, and a record of the mesh's state to compare bit for
// bit.

#include "ImportFixtures.h"
#include "ormundlib/api/COrmundAPI.h"
#include "ormundlib/engine/CDataRepport.h"
#include "ormundlib/engine/COrmund.h"
#include "ormundlib/engine/CTask.h"
#include "ormundlib/islands/CMultiMeshUV.h"

#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace NOMD::test {

inline COrmund& EngineOf(COrmundAPI& api) {
    return dynamic_cast<COrmund&>(api.Set("Lib"));
}

// A task whose work is given by the test; undoable unless told otherwise. It records before its work
// and after it as the undoable tasks do.
class CTestTask : public CTask {
public:
    using Work = std::function<void(COrmund&)>;

    CTestTask(int flags, const std::string& name, Work work_ = {}, bool undoable = true)
        : CTask(flags, name, undoable), work(std::move(work_)) {}
    CTestTask* Clone() const override { return std::make_unique<CTestTask>(*this).release(); }
    void Do(COrmund& engine) override {
        CTask::Do(engine);
        if (work)
            work(engine);
        SaveAfter(engine);
        NewResultTable().Add("Runs", CRef(++runs, none));
    }
    // A re-run ends with the after records, as those of the interactive tasks do.
    void Update(COrmund& engine, const CRef& params) override {
        if (update)
            update(engine, params);
        SaveAfter(engine);
        NewResultTable().Add("Runs", CRef(++runs, none));
    }
    // A size the test imposes, when not 0.
    std::uint64_t GetUndoMemSize() const override { return memSize ? memSize : CTask::GetUndoMemSize(); }

    Work work;
    std::function<void(COrmund&, const CRef&)> update;
    std::uint64_t memSize = 0;
    int runs = 0;
};

inline CRef RunTask(COrmund& engine, CTask* task) {
    CDataRepport report;
    return engine.Do(CRef(task), report);
}

inline CRef RunTask(COrmund& engine, int flags, const std::string& name, CTestTask::Work work = {}) {
    return RunTask(engine, std::make_unique<CTestTask>(flags, name, std::move(work)).release());
}

inline CRef ImportInto(COrmundAPI& api, const SArrays& arrays) {
    return api.Do("Import", arrays.Params());
}

// Task parameters whose named members are all true.
inline CRef FlagTable(std::initializer_list<const char*> keys) {
    CRef p(VT_TABLE, none);
    for (const char* key : keys)
        p->Add(key, CRef(true, none));
    return p;
}

// Everything the undo records can touch, in a form compared bit for bit.
struct SMeshState {
    std::vector<double> uvw, xyz;
    std::vector<unsigned> flags; // vertices, edges, triangles, islands
    std::string groups;
    unsigned verts = 0, edges = 0, tris = 0, polys = 0, islands = 0;

    bool operator==(const SMeshState& o) const {
        return uvw.size() == o.uvw.size() && xyz.size() == o.xyz.size() &&
               std::memcmp(uvw.data(), o.uvw.data(), uvw.size() * sizeof(double)) == 0 &&
               std::memcmp(xyz.data(), o.xyz.data(), xyz.size() * sizeof(double)) == 0 && flags == o.flags &&
               groups == o.groups && verts == o.verts && edges == o.edges && tris == o.tris &&
               polys == o.polys && islands == o.islands;
    }
};

// The island-group tree's islands and children, depth first.
inline void GroupText(const CVal& group, std::string& out) {
    out += "[";
    for (const int i : group.GetInts("IslandIDs"))
        out += std::to_string(i) + " ";
    const CTable& children = group.GetTable("Children");
    for (std::size_t c = 0; c < children.Size(); ++c) {
        out += children.GetNameAt(c);
        GroupText(*children.GetAt(c), out);
    }
    out += "]";
}

inline SMeshState StateOf(CMultiMeshUV& m) {
    SMeshState s;
    s.verts = m.GetVertNB(), s.edges = m.GetEdgeNB(), s.tris = m.GetTriNB(), s.polys = m.GetPolyNB();
    s.islands = m.GetIslandNB();
    for (unsigned v = 0; v < m.GetVertNB(); ++v) {
        for (int k = 0; k < 3; ++k) {
            s.uvw.push_back(m.GetVert(v).UVW[unsigned(k)]);
            s.xyz.push_back(m.GetVert(v).XYZ[unsigned(k)]);
        }
        s.flags.push_back(m.GetVert(v).flags);
    }
    for (unsigned e = 0; e < m.GetEdgeNB(); ++e)
        s.flags.push_back(m.GetEdge(e).flags);
    for (unsigned t = 0; t < m.GetTriNB(); ++t)
        s.flags.push_back(m.GetTri(t).flags);
    for (unsigned i = 0; i < m.GetIslandNB(); ++i)
        s.flags.push_back(m.GetIsland(i)->GetFlags());
    GroupText(m.Get("RootGroup"), s.groups);
    return s;
}

} // namespace NOMD::test
