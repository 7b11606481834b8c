/*
 * Sets up the engine as a table with two entries, the mesh and the task queue, and gives access to
 * the mesh. Mesh calls look the entry up again each time, so a mesh put in by SetMesh is used from
 * the next call on. Progress, debug data and the stop question are passed to whichever callbacks
 * are registered. The owner search at the end walks up the parent chain to find the engine a value
 * belongs to.
 */
#include "ormundlib/engine/COrmund.h"

#include "ormundlib/engine/CTask.h"
#include "ormundlib/islands/CMultiMeshUV.h"

#include <memory>

namespace NOMD {

COrmund::COrmund() : CVal(VT_TABLE, none), root(this) {
    CRef mesh(std::make_unique<CMultiMeshUV>(this).release());
    Add("Mesh", mesh);
    CRef queue(VT_TABLE, none);
    queue->SetParent(this);
    Add("TaskQueue", queue);
}

COrmund::COrmund(const COrmund& other)
    : CVal(other), IProgressSink(), IDebugDataSink(), runState(other.runState), root(this),
      meshIO(other.meshIO), currentIndex(other.currentIndex), taskCounter(other.taskCounter),
      debugCallback(other.debugCallback), progressCallback(other.progressCallback),
      stopCallback(other.stopCallback) {
    // The root range is built on this engine and only then takes over the other's state, so a
    // copied engine's range is not tied to the one it came from.
    root.CopyState(other.root);
}

COrmund::~COrmund() = default;

COrmund* COrmund::Clone() const {
    return std::make_unique<COrmund>(*this).release();
}

bool COrmund::ShouldStop() const {
    // A registered callback decides alone; the run state is not consulted then.
    return stopCallback ? stopCallback() : runState == kStopRequested;
}

void COrmund::ReportProgress(double progress) {
    if (progressCallback)
        progressCallback(progress);
}

void COrmund::CallDebugCallback(const std::string& name, const CRef& data) {
    if (debugCallback)
        debugCallback(name, data);
}

CMultiMeshUV& COrmund::GetMesh() {
    return dynamic_cast<CMultiMeshUV&>(Set("Mesh"));
}

const CMultiMeshUV& COrmund::GetMesh() const {
    return dynamic_cast<const CMultiMeshUV&>(*GetTableRaw()->Get("Mesh"));
}

CMultiMeshUV& COrmund::GetUpdatedMesh() {
    UpdateIfNeeded();
    return GetMesh();
}

void COrmund::SetMesh(const CRef& mesh) {
    // A null mesh fails this cast too. The test comes before the parent is set, so a refused value
    // stays unchanged.
    if (!dynamic_cast<CMultiMeshUV*>(mesh.GetPtr()))
        throw CEx("The engine's mesh must be a mesh with islands.");
    mesh->SetParent(this);
    Add("Mesh", mesh);
}

unsigned COrmund::GetIslandNB() const {
    return GetMesh().GetIslandNB();
}

CSubMesh* COrmund::GetIsland(unsigned i) {
    return GetMesh().GetIsland(i);
}

const COrmund* FindOwnerOrmund(const CVal& val) {
    // The search starts at the parent, so an engine passed in is not its own answer.
    for (const CVal* node = &val; node->ParentIsSet();) {
        node = &node->GetParent();
        if (const auto* engine = dynamic_cast<const COrmund*>(node))
            return engine;
    }
    return nullptr;
}

COrmund& CVal::GetOwnerOrmund() const {
    GetParent(); // a value with no owner at all raises the parent's own text
    if (const COrmund* engine = FindOwnerOrmund(*this))
        return const_cast<COrmund&>(*engine);
    throw CEx("Parent of given type not found while walking up CVal Tree.");
}

} // namespace NOMD
