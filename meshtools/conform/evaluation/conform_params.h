#pragma once
// What one evaluation of the Conform modifier works on: the parameter snapshot with its per-point
// arrays, and the per-node local data that keeps the cache.

#include "geometry/matrix3.h"
#include "geometry/point3.h"
#include "platform/zkernel/interval.h"
#include "platform/zkernel/object.h"

#include <atomic>
#include <vector>

class INode;
class MeshProcessingWrapper;

enum ConformMethod { kMethodVolume = 0, kMethodShrinkWrap = 1 };
enum ConformDirection { kDirAxis = 0, kDirTarget = 1, kDirHelper = 2, kDirVertexNormal = 3, kDirClosest = 4 };
enum ConformSelectionOutput { kOutExisting = 0, kOutSelection = 1, kOutMissed = 2, kOutRayDistance = 3, kOutMinMax = 4 };

class ConformParams {
public:
    ConformParams() = default;
    ConformParams(const ConformParams& o);
    ConformParams& operator=(const ConformParams& o);

    // The signed object axis in world space.
    Point3 AxisDirection() const;
    // The ray direction of one point.
    Point3 GetDirection(int point, const Point3& worldPoint, const MeshProcessingWrapper* engine) const;
    // The normal blend by adoptNormal.
    Point3 BlendNormal(const Point3& a, const Point3& b) const;
    // Moves the points that missed onto the closest target point.
    void MoveMisses(Object* object, MeshProcessingWrapper* engine);

    bool BuildSelectionWeights(Object* object);
    void BuildVertexNormalDirections(ObjectState* os);
    void WriteSelectionOutput(Object* object);
    void ApplySelection(Object* object, const std::vector<float>& values, int kind);

    void SetMiss() { anyMiss.store(true, std::memory_order_relaxed); }
    bool AnyMiss() const { return anyMiss.load(std::memory_order_relaxed); }

    int method = 0;
    int direction = 0;
    int selectionOutput = 0;
    int axis = 2;
    int axisSign = 0;
    bool perVertexDirection = false;
    bool wholeObject = false;
    float adoptNormal = 0;
    float strength = 1.0f;
    float offset = 0;
    float amount = 0;
    float volume = 0;
    float falloff = 0;
    bool blendNormals = false;
    bool offsetBlended = false;
    bool betterNormals = true;
    bool normalizeSelection = true;
    bool moveMisses = false;
    bool lookPerVertex = false;
    bool ignoreSelectionMisses = false;
    INode* lookAtNode = nullptr;
    TimeValue time = 0;
    Point3 lookAtPosition{0, 0, 0};
    Matrix3 tm;
    Point3 fixedDirection{0, 0, 0};
    Matrix3 inverseTm;
    // Points move between object and world space by the node's own transform: `tm` moves only the
    // origin the volume frame is cast from, so that results are not shifted by the pivot offset.
    Matrix3 objectTm;
    Matrix3 inverseObjectTm;
    int numPoints = 0;
    std::vector<Point3> vertexDirections;
    std::vector<float> weights;
    std::atomic<bool> anyMiss{false};
    std::vector<float> hitDistance;
    std::vector<float> selectionValue;
    std::vector<float> outputValues;
};

class ConformModData : public LocalModData {
public:
    ConformModData() = default;
    ~ConformModData() override;
    // Copies only the validity: the clone's caches start empty.
    LocalModData* Clone() override;

    Interval validity = NEVER;
    ConformParams params;
    std::vector<Point3> cachedPoints;
    std::vector<float> cachedSelection;
    int cachedSelectionKind = 0;
    Matrix3 cachedObjectTM;
    Matrix3 cachedOffsetTM;
};
