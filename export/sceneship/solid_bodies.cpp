/*
 * Turns gathered solid bodies into placed world-space copies and passes them on as files.
 * PrepareSolidBodies fetches each body from its object, splits the node's transform with
 * DecomposeTransform, then mirrors, converts and transforms a copy; a body that fails is skipped
 * and the rest go on. SendSolidBodies writes and announces the copies in the same order and,
 * unlike the preparation, stops at the first failure.
 */
#include "export/sceneship/solid_bodies.h"

#include "export/sceneship/converter_launch.h"
#include "platform/zkernel/core.h"
#include "platform/zsolidtools/brep_object.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace sceneship {

namespace {

using Triple = std::array<double, 3>;

double Length(const Triple& v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// A zero vector stays as it is, which avoids a division by zero when an axis is scaled to nothing.
void MakeUnit(Triple& v) {
    const double length = Length(v);
    if (length > 0)
        for (double& c : v)
            c /= length;
}

Triple Cross(const Triple& a, const Triple& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double Dot(const Triple& a, const Triple& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

IwVector3d Vector(const Triple& v) {
    return {v[0], v[1], v[2]};
}

// The tolerance is relative for large scales and about 1e-12 near zero, because of the added 1.
bool SameScales(const IwVector3d& s) {
    return std::fabs(s.x() - s.y()) < (std::fabs(s.x()) + 1) * 1e-12 &&
           std::fabs(s.y() - s.z()) < (std::fabs(s.y()) + 1) * 1e-12;
}

void LogLeftOut(const FRW::ZarnNodeData& node) {
    if (Interface* core = GetCOREInterface())
        core->Log()->LogEntry(SYSLOG_ERROR, 0, u"Scene export",
                              u"The solid body of node \"%s\" cannot be placed in the scene; it is left out.",
                              WStr(node.name).data());
}

} // namespace

void DecomposeTransform(const Matrix3& transform, IwAxis2Placement& placement, IwVector3d& scale) {
    auto row = [&](int i) {
        const Point3 p = transform.GetRow(i);
        return Triple{p.x, p.y, p.z};
    };
    Triple origin = row(3);
    // Coordinates tiny beside the largest one are rounding noise: with an origin of (1000,
    // 0.00005, 0) the limit is 0.0001, so the second becomes 0.
    const double e = 1e-7 * std::max({std::fabs(origin[0]), std::fabs(origin[1]), std::fabs(origin[2])});
    for (double& c : origin)
        if (std::fabs(c) < e)
            c = 0;
    std::array<Triple, 3> axes = {row(0), row(1), row(2)};
    Triple s{};
    for (int i = 0; i < 3; ++i) {
        // The rows' lengths are the scales, so they are taken before the rows are made unit.
        s[i] = Length(axes[i]);
        for (double& c : axes[i])
            if (std::fabs(c) < 1e-6 * s[i])
                c = 0;
    }
    MakeUnit(axes[0]);
    MakeUnit(axes[1]);
    for (double& v : s)
        if (std::fabs(v - 1) < 1e-6)
            v = 1;
    MakeUnit(axes[0]);
    MakeUnit(axes[2]);
    // Y is rebuilt at right angles to X within the plane of the first two rows, so a sheared
    // transform still gives a proper placement. Rows (1,0,0), (0,1,0), (0,0,-2) give c = (0,0,1);
    // the third row points against it, so the Z scale becomes -2.
    const Triple c = Cross(axes[0], axes[1]);
    Triple y = Cross(c, axes[0]);
    MakeUnit(y);
    if (Dot(axes[2], c) < 0)
        s[2] = -s[2]; // left-handed
    placement.SetCanonical({origin[0], origin[1], origin[2]}, Vector(axes[0]), Vector(y));
    scale = Vector(s);
}

std::vector<PreparedBody> PrepareSolidBodies(const SolidBodyList& bodies, TimeValue time) {
    std::vector<PreparedBody> prepared;
    unsigned long number = 0;
    for (const GatheredSolidBody& entry : bodies) {
        ++number; // every entry counts, delivered or not
        Interval validity(TIME_NegInfinity, TIME_NegInfinity);
        int owner = 0;
        IwBrep* delivered = nullptr;
        if (VantorObject::GetBrepFromObject(time, entry.object.get(), number, validity, 0, owner, delivered,
                                            nullptr, nullptr, 1) != VantorObject::kBodyDelivered ||
            !delivered)
            continue;
        // A body the host made for this call is handed over; its own stays with the object.
        const std::unique_ptr<IwBrep> handedOver(owner ? delivered : nullptr);
        // Placing changes the body, and the delivered one may still belong to the object, so only
        // a copy is altered.
        auto copy = std::make_unique<IwBrep>(delivered->GetContext(), *delivered);

        IwAxis2Placement placement;
        IwVector3d scale(0, 0, 0);
        DecomposeTransform(entry.node->transform, placement, scale);
        IwStatus status = IW_SUCCESS;
        // The mirror takes over the negative sign and must come before the scales are compared:
        // (2, 2, -2) becomes (2, 2, 2), counts as even and needs no splines.
        if (scale.z() < 0) {
            status = copy->Mirror(IwAxis2Placement());
            scale = IwVector3d(scale.x(), scale.y(), -scale.z());
        }
        // A scale that differs per axis bends circles into ellipses: only splines can follow it.
        if (status == IW_SUCCESS && !SameScales(scale)) {
            IwOffsetExecutive::ReplaceImplicitOffsets(copy.get(), copy->GetTolerance() * 10);
            status = copy->TurnToNURBS();
        }
        if (status == IW_SUCCESS)
            status = copy->Transform(placement, &scale);
        if (status != IW_SUCCESS) {
            LogLeftOut(*entry.node);
            continue;
        }
        prepared.push_back({std::move(copy), entry.node->objectKey});
    }
    return prepared;
}

FRW::SendResult SendSolidBodies(const std::vector<PreparedBody>& bodies, QVXCommuChannel& channel) {
    for (const PreparedBody& prepared : bodies) {
        const FRW::WString path =
            FRW::MakeSolidBodyFilePath(channel.ChannelFolder().str(), channel.SolidBodyFileCounter());
        // The file is written before its block goes out, so whoever receives the block finds the
        // body there.
        if (prepared.body->WriteToFile(path, 0, 0) != IW_SUCCESS)
            return {false, "The solid body \"" + WStr(prepared.key).ToUTF8() + "\" cannot be written to " +
                               WStr(path).ToUTF8() + "."};
        if (FRW::SendResult sent = FRW::SendSolidBodyBlock({path, prepared.key}, channel.Handle()); !sent)
            return sent;
    }
    return {true, {}};
}

} // namespace sceneship
