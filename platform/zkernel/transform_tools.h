#pragma once
// The host's transform tools: the reference coordinate system the move, rotate and scale tools work
// in, the centre they work about, and the working pivot, a frame of the user's that can be both (the
// core interface IWorkingPivot). The core interface's GetRefCoordSys and the like reach the same state.

#include "geometry/matrix3.h"
#include "platform/zkernel/fpinterface.h"
#include "platform/zkernel/zkernel_export.h"

class INode;

// Reference coordinate systems.
inline constexpr int COORDS_HYBRID = 0; // the view's
inline constexpr int COORDS_SCREEN = 1;
inline constexpr int COORDS_WORLD = 2;
inline constexpr int COORDS_PARENT = 3;
inline constexpr int COORDS_LOCAL = 4;
inline constexpr int COORDS_OBJECT = 5;
inline constexpr int COORDS_GIMBAL = 6;
inline constexpr int COORDS_WORKINGPIVOT = 7;

// Transform centres.
inline constexpr int ORIGIN_LOCAL = 0;     // each node's pivot
inline constexpr int ORIGIN_SELECTION = 1; // the selection's centre
inline constexpr int ORIGIN_SYSTEM = 2;    // the coordinate system's origin

inline constexpr Interface_ID IWORKINGPIVOT_INTERFACE(0x6EA64179, 0x233915FD);

class ZKERNEL_EXPORT IWorkingPivot : public FPStaticInterface {
public:
    IWorkingPivot();
    static IWorkingPivot* GetInstance();
    Matrix3 GetTM() const { return tm_; }
    // Every change is counted, so that tests can tell a refused change from an unchanged frame.
    void SetTM(const Matrix3& tm) {
        tm_ = tm;
        ++changes_;
    }
    int Changes() const { return changes_; }
    void Reset() { tm_.IdentityMatrix(), changes_ = 0; }

private:
    Matrix3 tm_;
    int changes_ = 0;
};

namespace ZarnSDK {

// The state behind the core interface's transform-tool calls.
struct ZKERNEL_EXPORT TransformTools {
    static TransformTools& Get();
    int refCoordSys = COORDS_HYBRID;
    int coordCenter = ORIGIN_LOCAL;
    // The frame the tools work in for the node at the host's current time: its axes from the
    // reference system, its origin from the centre.
    Matrix3 TransformAxis(INode* node) const;
    void Reset();
};

} // namespace ZarnSDK
