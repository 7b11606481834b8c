#pragma once
// The normals of the faces meeting at one vertex, kept apart by smoothing groups: faces sharing a
// smoothing bit add into one entry, the others get entries of their own.

#include "geometry/point3.h"
#include "geometry/shapecore_export.h"

#include <memory>

namespace ZarnSDK {

class SHAPECORE_EXPORT VertexNormal {
public:
    VertexNormal() = default;
    VertexNormal(const Point3& n, unsigned int smooth) : normal(n), smooth(smooth), init(true) {}
    VertexNormal(const VertexNormal& other) { internalCopy(other); }
    VertexNormal& operator=(const VertexNormal& other);
    virtual ~VertexNormal();

    void AddNormal(const Point3& n, unsigned int smooth);
    // The first entry sharing a bit with `smooth`, else the last entry.
    Point3& GetNormal(unsigned int smooth);
    // Merges later entries that share a bit with an entry's own bits and normalises every entry.
    void Normalize();

    Point3 normal;
    unsigned int smooth = 0;
    std::unique_ptr<VertexNormal> next;
    bool init = false;

private:
    void internalCopy(const VertexNormal& other);
};

} // namespace ZarnSDK
