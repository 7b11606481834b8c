#pragma once
// What a renderer hands a material to shade one sample: the face's material number and side, the time,
// and the output the material fills in.

#include "geometry/color.h"
#include "platform/zkernel/interval.h"
#include "platform/zkernel/zkernel_export.h"

// The result of shading one sample.
struct ShadeOutput {
    Color c;           // shaded colour
    Color t;           // transparency
    float ior = 1.0f;  // index of refraction
    int gbufId = 0;    // the G-buffer id the sample carries
    // Back to nothing shaded.
    void Reset() { *this = ShadeOutput(); }
};

class ZKERNEL_EXPORT ShadeContext {
public:
    virtual ~ShadeContext();
    virtual TimeValue CurTime() { return time; }
    virtual void SetGBufferID(int id) { out.gbufId = id; }
    // Clears what earlier shading wrote.
    virtual void ResetOutput() { out.Reset(); }

    int mtlNum = 0;
    bool backFace = false;
    TimeValue time = 0;
    ShadeOutput out;
};
