#include "platform/zkernel/mtl.h"

#include "platform/zkernel/mtlparams.h"

WStr MtlBase::GetFullName(bool localized) {
    WStr className;
    GetClassName(className, localized);
    return name_ + u" ( " + className + u" )";
}

int MtlBase::NumSubTexmaps() {
    return static_cast<int>(maps_.size());
}

Texmap* MtlBase::GetSubTexmap(int i) {
    return (i >= 0 && i < NumSubTexmaps()) ? maps_[static_cast<size_t>(i)].get() : nullptr;
}

void MtlBase::SetSubTexmap(int i, Texmap* map) {
    if (i >= 0 && i < NumSubTexmaps())
        maps_[static_cast<size_t>(i)] = map;
}

WStr MtlBase::GetSubTexmapSlotName(int i, bool) {
    return WStr::Format(u"Map %d", i + 1);
}

void MtlBase::SetNumSubTexmaps(int n) {
    maps_.resize(n > 0 ? static_cast<size_t>(n) : 0);
}

Color Mtl::GetAmbient(int, BOOL) {
    return Color();
}
Color Mtl::GetDiffuse(int, BOOL) {
    return Color();
}
Color Mtl::GetSpecular(int, BOOL) {
    return Color();
}
float Mtl::GetShininess(int, BOOL) {
    return 0.0f;
}
float Mtl::GetShinStr(int, BOOL) {
    return 0.0f;
}
float Mtl::GetXParency(int, BOOL) {
    return 0.0f;
}
float Mtl::GetSelfIllum(int, BOOL) {
    return 0.0f;
}
BOOL Mtl::GetSelfIllumColorOn(int, BOOL) {
    return FALSE;
}
Color Mtl::GetSelfIllumColor(int, BOOL) {
    return Color();
}

int Mtl::NumSubMtls() {
    return static_cast<int>(subs_.size());
}

Mtl* Mtl::GetSubMtl(int i) {
    return (i >= 0 && i < NumSubMtls()) ? subs_[static_cast<size_t>(i)].get() : nullptr;
}

void Mtl::SetSubMtl(int i, Mtl* m) {
    if (i >= 0 && i < NumSubMtls())
        subs_[static_cast<size_t>(i)] = m;
}

WStr Mtl::GetSubMtlSlotName(int i, bool) {
    return WStr::Format(u"Material %d", i + 1);
}

void Mtl::SetNumSubMtls(int n) {
    subs_.resize(n > 0 ? static_cast<size_t>(n) : 0);
}

ReferenceTarget* StdUVGen::Clone() {
    auto* copy = new StdUVGen;
    copy->SetName(GetName());
    copy->p_ = p_;
    return copy;
}

IMtlParams::~IMtlParams() = default;
ParamDlg::~ParamDlg() = default;

ParamDlg* MtlBase::CreateParamDlg(HWND, IMtlParams*) {
    return nullptr;
}
