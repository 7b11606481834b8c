// The function dispatcher: published parameters, in published order, onto the members' own order.
// By-reference parameters reach the members as the caller's storage.

#include "meshtools/voxeltool/vdb_interface.h"

#include "platform/zarnutil/exceptions.h"

// An id without a definition or without a case gives FPS_NO_SUCH_FUNCTION and leaves `result`
// unchanged. Otherwise the status is FPS_OK even if the member returned false; that bool travels
// in `result`, so a caller has to look at both.
FPStatus VDBInterface::Dispatch(FunctionID fid, TimeValue, FPValue& result, FPParams* p) {
    const FPFunctionDef* def = GetFnDef(fid);
    if (!def)
        return FPS_NO_SUCH_FUNCTION;
    // One check, before the call, against the highest index the function reads.
    FPParams none;
    // A null parameter list is replaced by an empty one, declared outside this expression so that
    // the reference stays valid for the whole call.
    FPParams& params = p ? *p : none;
    // A function without parameters skips this, because size() - 1 names no element of an empty
    // list.
    if (!def->params.empty())
        (void)params.params[def->params.size() - 1];
    // Returns a reference into the caller's list rather than a copy. The indices used below are
    // published positions, whatever order the member wants.
    auto at = [&](size_t i) -> const FPValue& { return params.params[i]; };
    bool ok = false;
    switch (fid) {
    case 0:
        ok = PrepareVolume(*at(0).IntRef(), at(1).AsFloat(), at(2).AsFloat());
        break;
    case 1:
        ok = CloneVolume(at(0).AsInt(), *at(1).IntRef());
        break;
    case 2:
        ok = VolumeFileInfo(at(0).AsString(), *at(1).IntRef(), *at(2).IntTabRef());
        break;
    case 3:
        ok = LoadVolume(at(0).AsInt(), at(1).AsString(), at(2).AsInt());
        break;
    case 4:
        ok = SaveVolume(at(0).AsInt(), at(1).AsString(), at(2).AsString());
        break;
    case 5:
        ok = DisposeVolume(at(0).AsInt());
        break;
    case 6:
        ok = VolumeBoolean(at(0).AsInt(), at(1).AsInt(), at(2).AsInt());
        break;
    case 7:
        ok = DilateVolume(at(0).AsInt(), at(1).AsFloat(), at(2).AsInt());
        break;
    case 8:
        ok = ErodeVolume(at(0).AsInt(), at(1).AsFloat(), at(2).AsInt());
        break;
    case 9:
        // All four arguments are integers, so the compiler would not notice two of them changing
        // places.
        ok = FilterVolume(at(0).AsInt(), at(1).AsInt(), at(2).AsInt(), at(3).AsInt());
        break;
    case 10:
        ok = CreateMask(at(0).AsInt(), at(1).AsFloat(), *at(2).Matrix3Ref(), at(3).AsFloat(),
                        at(4).AsTexmap(), at(5).AsInt(), at(6).AsInt());
        break;
    case 11:
        ok = ClearVolume(at(0).AsInt());
        break;
    case 12:
        ok = VolumeToMesh(at(0).AsInt(), *at(1).MeshRef(), *at(2).Matrix3Ref(), at(3).AsFloat(),
                          at(4).AsBool());
        break;
    case 13:
        // The published order is points, float, integer, float, while the member takes both floats
        // before the integer; hence index 3 comes before index 2.
        ok = PointsSRToVolume(*at(0).Point3TabRef(), at(1).AsFloat(), at(3).AsFloat(), at(2).AsInt());
        break;
    case 14:
        ok = PointsMRToVolume(*at(0).Point3TabRef(), *at(1).FloatTabRef(), at(3).AsFloat(), at(2).AsInt());
        break;
    case 15:
        // The member wants the float at index 2 ahead of the integer at index 1.
        ok = MeshToVolume(*at(0).MeshRef(), at(2).AsFloat(), at(1).AsInt(), *at(3).Matrix3Ref());
        break;
    case 16:
        // The mesh is published at index 2 but follows the second float in the member's list.
        // Indices 1, 3 and 4 are all floats, so a mix-up among them would still compile.
        ok = MeshPointsSingleRadius(*at(0).Point3TabRef(), at(1).AsFloat(), at(3).AsFloat(), *at(2).MeshRef(),
                                    at(4).AsFloat(), at(5).AsBool());
        break;
    case 17:
        ok = MeshPointsMultiRadius(*at(0).Point3TabRef(), *at(1).FloatTabRef(), at(3).AsFloat(),
                                   *at(2).MeshRef(), at(4).AsFloat(), at(5).AsBool());
        break;
    case 18:
        // Two meshes are passed by reference, at 0 and 1, with the float at 2 between them in the
        // member's order.
        ok = MeshToVolumeToMesh(*at(0).MeshRef(), at(2).AsFloat(), *at(1).MeshRef(), at(3).AsFloat(),
                                at(4).AsBool());
        break;
    case 19:
        // The member is handed the caller's bool and also returns one; only the returned one goes
        // into `result`.
        ok = TestPointInsideLevelSet(at(0).AsInt(), at(1).AsPoint3(), *at(2).BoolRef());
        break;
    case 20:
        ok = TestPointsInsideLevelSet(at(0).AsInt(), *at(1).Point3TabRef(), *at(2).BitArrayRef());
        break;
    default:
        return FPS_NO_SUCH_FUNCTION;
    }
    result = FPValue::Bool(ok);
    return FPS_OK;
}
