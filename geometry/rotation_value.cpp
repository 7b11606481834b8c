#include "geometry/rotation_value.h"

#include "geometry/euler.h"

#include <cmath>

namespace {

constexpr float kTwoPi = 6.2831855f;

// Axis of each sequence step, and for types 0 to 5 the sequence position of the x, y and z angles.
constexpr int kSequence[9][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1},
                                 {2, 1, 0}, {0, 1, 0}, {1, 2, 1}, {2, 0, 2}};
constexpr int kPosition[6][3] = {{0, 1, 2}, {0, 2, 1}, {2, 0, 1}, {1, 0, 2}, {1, 2, 0}, {2, 1, 0}};

void PreRotateAbout(Matrix3& m, int axis, float a) {
    axis == 0 ? m.PreRotateX(a) : axis == 1 ? m.PreRotateY(a) : m.PreRotateZ(a);
}

void RotateAbout(Matrix3& m, int axis, float a) {
    axis == 0 ? m.RotateX(a) : axis == 1 ? m.RotateY(a) : m.RotateZ(a);
}

const Point3 kAxes[3] = {Point3::XAxis, Point3::YAxis, Point3::ZAxis};

} // namespace

void RotationValue::SequenceAngles(float* seq) const {
    for (int s = 0; s < 3; ++s)
        seq[s] = type <= kZYX ? v[kSequence[type][s]] : v[s];
}

void RotationValue::SetSequenceAngles(const float* seq) {
    for (int s = 0; s < 3; ++s)
        (type <= kZYX ? v[kSequence[type][s]] : v[s]) = seq[s];
    v[3] = 0;
}

RotationValue::operator Matrix3() const {
    Matrix3 m;
    if (IsEuler()) {
        float seq[3];
        SequenceAngles(seq);
        EulerToMatrix(seq, m, type);
    } else if (type == kQuat) {
        Quat(v[0], v[1], v[2], v[3]).MakeMatrix(m, false);
    } else {
        m.IdentityMatrix();
    }
    return m;
}

void RotationValue::PreApplyTo(Matrix3& m) const {
    if (type == kQuat) {
        PreRotateMatrix(m, Quat(v[0], v[1], v[2], v[3]));
    } else if (IsEuler()) {
        float seq[3];
        SequenceAngles(seq);
        for (int s = 2; s >= 0; --s)
            PreRotateAbout(m, kSequence[type][s], seq[s]);
    }
}

void RotationValue::PostApplyTo(Matrix3& m) const {
    if (type == kQuat) {
        RotateMatrix(m, Quat(v[0], v[1], v[2], v[3]));
    } else if (IsEuler()) {
        float seq[3];
        SequenceAngles(seq);
        for (int s = 0; s < 3; ++s)
            RotateAbout(m, kSequence[type][s], seq[s]);
    }
}

Point3 RotationValue::ToEulerAngles(EulerType t) const {
    if (t < kXYZ || t > kZXZ)
        t = kXYZ;
    const EulerAngles e = EulerFromMat(Matrix3(*this), EulerOrder(t), true);
    const float seq[3] = {e.x, e.y, e.z};
    if (t > kZYX)
        return {seq[0], seq[1], seq[2]};
    const int* pos = kPosition[t];
    return {seq[pos[0]], seq[pos[1]], seq[pos[2]]};
}

Quat RotationValue::ToQuat() const {
    return Quat(Matrix3(*this));
}

void RotationValue::PostRotate(const AngAxis& aa) {
    const Quat qa = Quat(aa).Conjugate();
    if (type == kQuat) {
        const Quat q = Quat(v[0], v[1], v[2], v[3]) * qa;
        v[0] = q.x, v[1] = q.y, v[2] = q.z, v[3] = q.w;
        return;
    }
    // A non-finite angle is no rotation anyone can add.
    if (!IsEuler() || !std::isfinite(aa.angle))
        return;
    if (type > kZYX) {
        int turns[3];
        for (int i = 0; i < 3; ++i)
            turns[i] = static_cast<int>(v[i] / kTwoPi);
        const RotationValue rotated(ToQuat() * qa);
        const Point3 a = rotated.ToEulerAngles(static_cast<EulerType>(type));
        for (int i = 0; i < 3; ++i)
            v[i] = float(turns[i]) * kTwoPi + a[i];
        v[3] = 0;
        return;
    }

    // An Euler axis that already lies along the rotation axis takes the whole angle.
    const int* seq = kSequence[type];
    Point3 dir[3];
    Matrix3 frame;
    dir[seq[2]] = kAxes[seq[2]];
    PreRotateAbout(frame, seq[2], v[seq[2]]);
    dir[seq[1]] = frame.GetRow(seq[1]);
    PreRotateAbout(frame, seq[1], v[seq[1]]);
    dir[seq[0]] = frame.GetRow(seq[0]);
    for (int i = 0; i < 3; ++i) {
        const float d = dir[i] % aa.axis;
        if (1 - std::fabs(d) < 1e-4f) {
            v[i] += d > 0 ? aa.angle : -aa.angle;
            return;
        }
    }

    // Otherwise in pieces of at most 3π/4, each read back next to the angles before it. The angles go
    // through the conversion in sequence order, which for types 1 to 5 is not the stored order. An angle
    // too large to shrink by a piece stops the walk.
    Quat q = ToQuat();
    float prev[3];
    SequenceAngles(prev);
    const float step = std::copysign(2.3561945f, aa.angle);
    float remaining = aa.angle;
    bool last = false;
    while (!last) {
        float piece = remaining;
        if (std::fabs(remaining) > std::fabs(step)) {
            piece = step;
            last = remaining - step == remaining;
            remaining -= step;
        } else {
            last = true;
        }
        q *= Quat(AngAxis(aa.axis, piece)).Conjugate();
        ContinuousQuatToEuler(q, prev, type);
    }
    SetSequenceAngles(prev);
}
