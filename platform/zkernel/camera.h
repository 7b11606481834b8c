#pragma once
// Cameras: an object that a node shows as a camera. Evaluating its camera state gives its lens and
// clipping at a time; the host's keyed camera holds each value as one value or keys.

#include "platform/zkernel/object.h"
#include "platform/zkernel/track.h"
#include "platform/zkernel/zkernel_export.h"

#include <cstdint>

// The state of a camera at one time; its first word holds its own size.
struct CameraState {
    std::uint32_t size = sizeof(CameraState);
    BOOL isOrtho = FALSE;
    float fov = 0.0f; // radians, along the field-of-view direction
    float tdist = 0.0f;
    BOOL horzLine = FALSE;
    BOOL manualClip = FALSE;
    float hither = 0.0f;
    float yon = 0.0f;
    float nearRange = 0.0f;
    float farRange = 0.0f;
};
static_assert(sizeof(CameraState) == 40, "the camera state is the host's 40-byte record");

// Which way a camera's field of view is measured.
inline constexpr int FOV_W = 0;
inline constexpr int FOV_H = 1;
inline constexpr int FOV_D = 2;

class ZKERNEL_EXPORT CameraObject : public Object {
public:
    SClass_ID SuperClassID() override { return CAMERA_CLASS_ID; }
    // Fills `cs` with the state at `t` and narrows `valid` to the times it holds.
    virtual RefResult EvalCameraState(TimeValue t, Interval& valid, CameraState* cs) = 0;
    virtual int GetFOVType() = 0;
    // The f-stop of the depth of field at `t`.
    virtual float GetDOFFStop(TimeValue t, Interval& valid) = 0;
};

// The host's free camera, every value of which may be keyed.
class ZKERNEL_EXPORT KeyedCamera : public CameraObject {
public:
    Class_ID ClassID() override { return Class_ID(0x1001, 0); }
    ReferenceTarget* Clone() override;
    Interval ObjectValidity(TimeValue t) override;
    RefResult EvalCameraState(TimeValue t, Interval& valid, CameraState* cs) override;
    int GetFOVType() override { return fovType; }
    float GetDOFFStop(TimeValue t, Interval& valid) override { return fStop.Get(t, &valid); }

    Track<float> fov{0.785398163f}; // 45 degrees
    Track<float> targetDistance{160.0f};
    Track<float> hither{1.0f};
    Track<float> yon{1000.0f};
    Track<float> nearRange{0.0f};
    Track<float> farRange{1000.0f};
    Track<float> fStop{8.0f};
    bool ortho = false;
    bool manualClip = false;
    bool horizonLine = false;
    int fovType = FOV_W;
};
