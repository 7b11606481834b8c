/*
 * Publishes the module's settings to scripts: a declaration names one function and two properties,
 * and Dispatch maps their ids to reads and writes of the single Settings object. Code that calls
 * TheSettings sees a changed value at once, since no copy is kept here.
 */
#include "meshtools/anchorset/anchorset_interface.h"

#include "meshtools/anchorset/anchorset_settings.h"
#include "platform/zarnutil/exceptions.h"

#include <cmath>

namespace anchorset {

namespace {

FPInterfaceDeclaration Declaration() {
    FPInterfaceDeclaration d;
    d.id = ANCHORSET_INTERFACE;
    d.internal_name = u"Anchorset";
    d.flags = FP_CORE;
    FPFunctionDef marker;
    marker.ID = AnchorsetFunctionPublish::kBoundsMarker;
    marker.internal_name = u"BoundsMarker";
    marker.result_type = TYPE_VOID;
    marker.flags = 1;
    marker.params = {FPParamDef{u"location", 0, TYPE_INT, -1}, FPParamDef{u"type", 0, TYPE_INT, -1}};
    d.functions = {marker};
    // Each property pairs a getter id with a setter id, and both must have a case in Dispatch. The
    // types declared here match the values the getters return.
    d.props = {FPPropDef{AnchorsetFunctionPublish::kGetHitSize, AnchorsetFunctionPublish::kSetHitSize,
                         u"HitSize", 0, TYPE_INT, -1},
               FPPropDef{AnchorsetFunctionPublish::kGetGizmoSize, AnchorsetFunctionPublish::kSetGizmoSize,
                         u"GizmoSize", 0, TYPE_FLOAT, -1}};
    return d;
}

// Throws when there is no parameter block at all. The index is not compared with the parameter
// count, so callers must ask only for arguments that were declared.
const FPValue& Argument(FPParams* p, int i) {
    if (!p)
        throw ZarnSDK::Util::OutOfRangeException();
    return p->params[static_cast<size_t>(i)];
}

} // namespace

Settings& TheSettings() {
    static Settings settings;
    return settings;
}

AnchorsetFunctionPublish::AnchorsetFunctionPublish() : FPStaticInterface(Declaration()) {}

FPStatus AnchorsetFunctionPublish::Dispatch(FunctionID fid, TimeValue, FPValue& result, FPParams* p) {
    Settings& s = TheSettings();
    switch (fid) {
    case kGetHitSize:
        result = FPValue::Int(s.hitSize);
        return FPS_OK;
    case kGetGizmoSize:
        result = FPValue::Float(s.gizmoSize);
        return FPS_OK;
    case kSetHitSize: {
        const FPValue& v = Argument(p, 0);
        // A size that is not a number would make every hit region meaningless: refused.
        if (v.type == TYPE_FLOAT && !std::isfinite(v.AsFloat()))
            return FPS_OK;
        s.hitSize = v.AsInt();
        return FPS_OK;
    }
    case kSetGizmoSize: {
        const float size = Argument(p, 0).AsFloat();
        if (std::isfinite(size))
            s.gizmoSize = size;
        return FPS_OK;
    }
    case kBoundsMarker: {
        const int location = Argument(p, 0).AsInt();
        const int type = Argument(p, 1).AsInt();
        // Location 0 sets the corner marker, 1 the edge and 2 the face: (1, 6) makes edgeMarker 6.
        // Any other location changes nothing and still returns FPS_OK.
        if (location == 0)
            s.cornerMarker = type;
        else if (location == 1)
            s.edgeMarker = type;
        else if (location == 2)
            s.faceMarker = type;
        return FPS_OK;
    }
    default:
        return FPS_NO_SUCH_FUNCTION;
    }
}

AnchorsetFunctionPublish& TheInterface() {
    static AnchorsetFunctionPublish fpi;
    return fpi;
}

} // namespace anchorset
