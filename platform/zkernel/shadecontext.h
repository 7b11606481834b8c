#pragma once
// What a renderer hands a material or texture map to shade one sample: the face's material number and
// side, the time, the output the material fills in, and the answers to the map's questions about the
// point being shaded (position, normals, coordinates, derivatives, spaces). The defaults describe nothing
// in particular; renderers and tools derive their own.

#include "geometry/box3.h"
#include "geometry/color.h"
#include "geometry/ipoint2.h"
#include "geometry/matrix3.h"
#include "geometry/point2.h"
#include "geometry/point3.h"
#include "platform/zkernel/fpinterface.h"
#include "platform/zkernel/zkernel_export.h"

class Texmap;

// Coordinate spaces of the conversions.
enum RefFrame { REF_CAMERA = 0, REF_WORLD = 1, REF_OBJECT = 2 };

class ZKERNEL_EXPORT InterfaceServer {
public:
    virtual ~InterfaceServer() = default;
    virtual BaseInterface* GetInterface(Interface_ID) { return nullptr; }
};

// The result of shading one sample.
struct ShadeOutput {
    ULONG flags = 0;
    Color c;          // shaded colour
    Color t;          // transparency
    float ior = 1.0f; // index of refraction
    int gbufId = 0;   // the G-buffer id the sample carries
    // Back to nothing shaded.
    void Reset() { *this = ShadeOutput(); }
};

class ZKERNEL_EXPORT ShadeContext : public InterfaceServer {
public:
    ShadeContext() = default;
    ~ShadeContext() override;

    virtual TimeValue CurTime() { return time; }
    virtual void SetGBufferID(int id) { out.gbufId = id; }
    // Clears what earlier shading wrote.
    virtual void ResetOutput() { out.Reset(); }
    virtual int NodeID() { return -1; }
    virtual int ProjType() { return 0; }
    virtual BOOL InMtlEditor() { return FALSE; }
    virtual int nLights() { return 0; }

    virtual Point3 Normal() { return Point3(0, 0, 1); }
    virtual void SetNormal(const Point3&) {}
    virtual Point3 OrigNormal() { return Normal(); }
    virtual Point3 GNormal() { return Normal(); }
    virtual Point3 V() { return Point3(0, 0, -1); }
    virtual void SetView(const Point3&) {}
    virtual Point3 ReflectVector();

    virtual Point3 P() { return Point3(0, 0, 0); }
    virtual Point3 DP() { return Point3(0, 0, 0); }
    virtual Point3 PObj() { return P(); }
    virtual Point3 DPObj() { return DP(); }
    // The size of the shaded footprint: the length of the point derivative.
    virtual float RayDiam();
    virtual float Curve() { return 0.0f; }

    virtual Point3 UVW(int channel = 0);
    virtual Point3 DUVW(int channel = 0);
    virtual void DPdUVW(Point3 dP[3], int channel = 0);

    virtual Box3 ObjectBox() { return Box3(Point3(-1, -1, -1), Point3(1, 1, 1)); }
    // The object-space point relative to the object's box, -1 to 1 on each axis.
    virtual Point3 PObjRelBox();
    virtual void ScreenUV(Point2& uv, Point2& duv);
    virtual IPoint2 ScreenCoord() { return IPoint2(0, 0); }

    virtual AColor EvalEnvironMap(Texmap*, const Point3&) { return AColor(0, 0, 0, 1); }

    virtual Point3 PointTo(const Point3& p, RefFrame) { return p; }
    virtual Point3 PointFrom(const Point3& p, RefFrame) { return p; }
    virtual Point3 VectorTo(const Point3& p, RefFrame) { return p; }
    virtual Point3 VectorFrom(const Point3& p, RefFrame) { return p; }
    virtual Point3 VectorToNoScale(const Point3& p, RefFrame to) { return VectorTo(p, to); }
    virtual Point3 VectorFromNoScale(const Point3& p, RefFrame from) { return VectorFrom(p, from); }
    virtual Matrix3 MatrixTo(RefFrame) { return Matrix3::Identity; }
    virtual Matrix3 MatrixFrom(RefFrame) { return Matrix3::Identity; }

    int mtlNum = 0;
    bool backFace = false;
    TimeValue time = 0;
    ShadeOutput out;
    BOOL doMaps = TRUE;
    BOOL filterMaps = TRUE;
};
