/*
 * Works out the frame that the transform tools use for a node and keeps the settings it depends
 * on. The Interface functions at the end read and write the one TransformTools object, and
 * TransformAxis combines its two settings with the node, its parent, the working pivot or the
 * active viewport.
 */
#include "platform/zkernel/transform_tools.h"

#include "platform/zkernel/core.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/viewports.h"

IWorkingPivot::IWorkingPivot()
    : FPStaticInterface(FPInterfaceDeclaration{IWORKINGPIVOT_INTERFACE, u"WorkingPivot", 0, nullptr, FP_CORE, {}, {}, {}}) {}

IWorkingPivot* IWorkingPivot::GetInstance() {
    static IWorkingPivot pivot;
    return &pivot;
}

namespace {

// Registered as the kernel loads, so that the id finds it from the start.
[[maybe_unused]] IWorkingPivot* const g_workingPivot = IWorkingPivot::GetInstance();

// Brings the three axis rows to unit length, so that a node's scale does not reach the tools; the
// translation row stays as it was.
Matrix3 Unscaled(Matrix3 m) {
    for (int i = 0; i < 3; ++i)
        m.SetRow(i, m.GetRow(i).Normalize());
    return m;
}

} // namespace

namespace ZarnSDK {

TransformTools& TransformTools::Get() {
    static TransformTools tools;
    return tools;
}

void TransformTools::Reset() {
    refCoordSys = COORDS_HYBRID;
    coordCenter = ORIGIN_LOCAL;
}

Matrix3 TransformTools::TransformAxis(INode* node) const {
    Interface* core = GetCOREInterface();
    const TimeValue t = core ? core->GetTime() : 0;
    const Matrix3 nodeTM = node ? node->GetNodeTM(t) : Matrix3();
    Matrix3 axes;
    switch (refCoordSys) {
    case COORDS_LOCAL:
    case COORDS_GIMBAL:
        axes = Unscaled(nodeTM);
        break;
    case COORDS_PARENT:
        // A node without a parent keeps the default axes, as does a null node.
        if (node && node->GetParentNode())
            axes = Unscaled(node->GetParentNode()->GetNodeTM(t));
        break;
    case COORDS_WORKINGPIVOT:
        axes = IWorkingPivot::GetInstance()->GetTM();
        break;
    case COORDS_HYBRID:
    case COORDS_SCREEN:
        axes = Viewports::Get().Active().CameraToWorld();
        axes.SetTrans(Point3());
        break;
    default:
        break;
    }
    // The view systems have no origin of their own, so they sit at the node's pivot even with
    // ORIGIN_SYSTEM. Otherwise ORIGIN_SYSTEM keeps the origin chosen above, such as the parent's
    // position.
    if (coordCenter != ORIGIN_SYSTEM || refCoordSys == COORDS_HYBRID || refCoordSys == COORDS_SCREEN)
        axes.SetTrans(nodeTM.GetTrans());
    return axes;
}

} // namespace ZarnSDK

int Interface::GetRefCoordSys() {
    return ZarnSDK::TransformTools::Get().refCoordSys;
}

void Interface::SetRefCoordSys(int system) {
    ZarnSDK::TransformTools::Get().refCoordSys = system;
}

int Interface::GetCoordCenter() {
    return ZarnSDK::TransformTools::Get().coordCenter;
}

void Interface::SetCoordCenter(int centre) {
    ZarnSDK::TransformTools::Get().coordCenter = centre;
}

Matrix3 Interface::GetTransformAxis(INode* node, int, BOOL* local) {
    // Set for COORDS_LOCAL alone, although COORDS_GIMBAL takes the same axes.
    if (local)
        *local = GetRefCoordSys() == COORDS_LOCAL;
    return ZarnSDK::TransformTools::Get().TransformAxis(node);
}
