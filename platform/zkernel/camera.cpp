/*
 * Copies a keyed camera and evaluates it at a given time. One interval is handed through every
 * keyed value read, so ObjectValidity gets its answer by running the same evaluation from FOREVER
 * and dropping the state.
 */
#include "platform/zkernel/camera.h"

ReferenceTarget* KeyedCamera::Clone() {
    auto* copy = new KeyedCamera;
    copy->fov = fov;
    copy->targetDistance = targetDistance;
    copy->hither = hither;
    copy->yon = yon;
    copy->nearRange = nearRange;
    copy->farRange = farRange;
    copy->fStop = fStop;
    copy->ortho = ortho;
    copy->manualClip = manualClip;
    copy->horizonLine = horizonLine;
    copy->fovType = fovType;
    return copy;
}

Interval KeyedCamera::ObjectValidity(TimeValue t) {
    Interval valid = FOREVER;
    CameraState cs;
    EvalCameraState(t, valid, &cs);
    // The camera state has no f-stop here, so it is read separately for its interval.
    fStop.Get(t, &valid);
    return valid;
}

RefResult KeyedCamera::EvalCameraState(TimeValue t, Interval& valid, CameraState* cs) {
    // A null state fails before the interval is touched.
    if (!cs)
        return REF_FAIL;
    *cs = CameraState();
    cs->isOrtho = ortho ? TRUE : FALSE;
    cs->fov = fov.Get(t, &valid);
    cs->tdist = targetDistance.Get(t, &valid);
    cs->horzLine = horizonLine ? TRUE : FALSE;
    cs->manualClip = manualClip ? TRUE : FALSE;
    cs->hither = hither.Get(t, &valid);
    cs->yon = yon.Get(t, &valid);
    cs->nearRange = nearRange.Get(t, &valid);
    cs->farRange = farRange.Get(t, &valid);
    return REF_SUCCEED;
}
