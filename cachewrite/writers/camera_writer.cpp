/*
 * Turns the camera object of a node into one Alembic camera sample per call. BeginSample supplies
 * the object; then either WriteCameraSample fills and writes sample_, or Repeat stands in, so the
 * schema gains a sample either way. sample_ lives as long as the writer, which lets a value that
 * cannot be used fall back on the last one.
 */
#include "cachewrite/writers/camera_writer.h"

#include "cachewrite/node_entry.h"
#include "cachewrite/object_attributes.h"
#include "cachewrite/run_state.h"
#include "platform/zkernel/camera.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/inode.h"

#include <cmath>

namespace cachewrite {

using namespace Alembic::AbcGeom;

ZarnCameraWriter::ZarnCameraWriter(ZarnAlembicNode& entry, INode* node, const std::string& name)
    : transformProperties_(entry.GetTransformProperties()), node_(node),
      camera_(entry.GetParentObject(), name, CurrentRun().timeSamplingIndex), schema_(camera_.getSchema()),
      log_(node) {
    WriteLayerNameProperty(transformProperties_, node_);
}

void ZarnCameraWriter::Write(TimeValue t) {
    Interval valid;
    Object* object = BeginSample(node_, t, schema_.getUserProperties(), transformProperties_, attributes_, last_, valid);
    if (!object) {
        Repeat();
        return;
    }
    // last_ takes the new interval only after a camera sample was written, so a repeated sample is
    // not recorded as the camera's state over it.
    if (WriteCameraSample(t, object))
        last_ = valid;
    else
        Repeat();
}

void ZarnCameraWriter::Repeat() {
    // setFromPrevious needs a sample to copy; before the first one, sample_ still has its defaults
    // and is written instead.
    if (schema_.getNumSamples() > 0)
        schema_.setFromPrevious();
    else
        schema_.set(sample_);
}

bool ZarnCameraWriter::WriteCameraSample(TimeValue t, Object* object) {
    auto* camera = dynamic_cast<CameraObject*>(object);
    if (!camera)
        return false;
    CameraState cs;
    Interval forever = FOREVER;
    camera->EvalCameraState(t, forever, &cs);

    double squeeze = 1.0;
    double h = 3.5999999046325684;
    double v = 2.4000000953674316;
    if (Interface* core = GetCOREInterface()) {
        squeeze = core->GetRendApect();
        // The factor 0.1 gives the centimetres Alembic uses for apertures: a width of 36 with an
        // aspect of 1.5 yields h = 3.6 and v = 2.4.
        h = double(core->GetRendApertureWidth()) * 0.1;
        double aspect = core->GetRendImageAspect();
        if (aspect <= 0)
            aspect = double(0.001f);
        v = h / aspect;
    }
    const double fovDeg = double(cs.fov) * 57.29577951308232;
    // Worked out in the apertures' centimetres and multiplied by 10 below, because Alembic takes
    // millimetres. A zero angle skips the division by tan(0) and leaves 0.
    double f = 0.0;
    if (fovDeg != 0) {
        const double l = std::tan(fovDeg * 0.017453292519943295 * 0.5);
        f = camera->GetFOVType() == FOV_H ? v / l * 0.5 : h * squeeze * 0.5 / l;
    }
    Interval none(0, 0);
    const double fStop = camera->GetDOFFStop(t, none);

    // A value that is not a finite number keeps the one written before.
    const auto set = [&](void (CameraSample::*setter)(double), double value, const char* what) {
        if (std::isfinite(value))
            (sample_.*setter)(value);
        else
            log_.Warn(std::string("the camera's ") + what + " is not a finite number; the previous one is kept");
    };
    set(&CameraSample::setLensSqueezeRatio, squeeze, "lens squeeze");
    set(&CameraSample::setHorizontalAperture, h, "horizontal aperture");
    set(&CameraSample::setVerticalAperture, v, "vertical aperture");
    set(&CameraSample::setFocalLength, f * 10.0, "focal length");
    set(&CameraSample::setNearClippingPlane, cs.nearRange, "near range");
    set(&CameraSample::setFarClippingPlane, cs.farRange, "far range");
    set(&CameraSample::setFStop, fStop, "f-stop");
    set(&CameraSample::setFocusDistance, cs.tdist, "target distance");
    schema_.set(sample_);
    return true;
}

} // namespace cachewrite
