#pragma once
// The two point deformers of the Conform modifier and the Escape-key cancel they share.

#include "meshtools/conform/evaluation/conform_params.h"

class MeshProcessingWrapper;

// One per module, shared by both deformers: a cancel seen on one thread reaches the others.
struct CancelState {
    static void Reset();
    // True once the user pressed Escape with the host in front; polled every tenth point.
    static bool CheckCancel(int point);
    static bool Cancelled();
};

class ShrinkWrapDeformer : public Deformer {
public:
    ShrinkWrapDeformer(const MeshProcessingWrapper& engine, ConformParams& record, bool hasWeights)
        : engine_(engine), record_(record), hasWeights_(hasWeights) {}
    Point3 Map(int i, Point3 p) const override;
    bool IsThreadSafe() const override { return true; }

private:
    Point3 Miss(int i, const Point3& p) const;
    const MeshProcessingWrapper& engine_;
    ConformParams& record_;
    bool hasWeights_;
};

class BlendDeformer : public Deformer {
public:
    BlendDeformer(const MeshProcessingWrapper& engine, ConformParams& record, float lo, float hi, bool positive,
                  bool backFacing, float fullDistance, float extent, const Point3& rayDirection,
                  const Point3& frameNormal, bool found, const Matrix3& frame, float referenceDistance,
                  float axisScale, const Point3& referencePoint);
    Point3 Map(int i, Point3 p) const override;
    bool IsThreadSafe() const override { return true; }

private:
    Point3 Miss(int i, const Point3& p) const;
    Point3 Finish(int i, const Point3& world, const Point3& p) const;
    Point3 FrameOffset(const Point3& P, const Point3& n) const;

    const MeshProcessingWrapper& engine_;
    ConformParams& record_;
    Matrix3 frame_;
    float lo_, hi_;
    float fullDistance_;
    Point3 rayDirection_;
    Point3 frameNormal_;
    bool frameFound_;
    float referenceDistance_;
    float axisScale_;
    float offset_;
    int axis_;
    bool hasWeights_;
    float outerDistance_;
    bool fromTop_;
    bool projectAll_;
};
