#pragma once
// The shade context through which CreateMask evaluates a texture map at one point, without a renderer:
// the point is also the map's UVW on every channel, the derivatives are small and fixed, and every space
// is the same space.

#include "platform/zkernel/shadecontext.h"

class SCTex : public ShadeContext {
public:
    SCTex();

    void SetTime(TimeValue t) { time_ = t; }
    // The point, its UVW and derivatives, and the screen position it stands for.
    void SetPoint(const Point3& p);
    void SetBoxSize(float size) { boxSize_ = size; }

    TimeValue CurTime() override { return time_; }
    Point3 Normal() override { return normal_; }
    void SetNormal(const Point3& n) override { normal_ = n; }
    Point3 OrigNormal() override { return normal_; }
    Point3 GNormal() override { return normal_; }
    Point3 V() override { return view_; }
    void SetView(const Point3& v) override { view_ = v; }
    Point3 P() override { return p_; }
    Point3 DP() override { return dp_; }
    Point3 PObj() override { return p_; }
    Point3 DPObj() override { return dp_; }
    Point3 UVW(int) override { return uvw_; }
    Point3 DUVW(int) override { return duvw_; }
    void DPdUVW(Point3 dP[3], int) override { dP[0] = dP[1] = dP[2] = Point3(0, 0, 0); }
    Box3 ObjectBox() override { return Box3(Point3(0, 0, 0), Point3(boxSize_, boxSize_, boxSize_)); }
    Point3 PObjRelBox() override;
    void ScreenUV(Point2& uv, Point2& duv) override;
    IPoint2 ScreenCoord() override { return screen_; }

private:
    TimeValue time_ = 0;
    Point3 normal_{0, 0, 1};
    Point3 view_{0, 0, -1};
    Point3 p_{0, 0, 0};
    Point3 dp_{0, 0, 0};
    Point3 uvw_{0, 0, 0};
    Point3 duvw_{0, 0, 0};
    IPoint2 screen_;
    float boxSize_ = 0.0f;
};
