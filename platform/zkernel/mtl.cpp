/*
 * Gives materials and maps their shared base behaviour: a name and gbufId_ stored as chunks, slots
 * for sub-maps and sub-materials, and neutral shading answers for classes that override nothing.
 * Load picks chunks by id, so their order is free and unknown ones are skipped. Slots exist only
 * after SetNumSubTexmaps or SetNumSubMtls; an index outside them reads as null and is ignored on
 * writing.
 */
#include "platform/zkernel/mtl.h"

#include "platform/zkernel/shadecontext.h"
#include "platform/zkernel/mtlparams.h"

#include <string>

// A map named Bricks of class Bitmap gives "Bricks ( Bitmap )".
WStr MtlBase::GetFullName(bool localized) {
    WStr className;
    GetClassName(className, localized);
    return name_ + u" ( " + className + u" )";
}

namespace {
constexpr USHORT kNameChunk = 0x4001;
constexpr USHORT kGBufChunk = 0x4002;
} // namespace

IOResult MtlBase::Save(ISave* isave) {
    const std::u16string& text = name_.str();
    // Counted in bytes and without a terminator: "Wood" takes 8.
    const auto bytes = static_cast<ULONG>(text.size() * sizeof(char16_t));
    ULONG written = 0;
    isave->BeginChunk(kNameChunk);
    IOResult res = isave->Write(text.data(), bytes, &written);
    // Ended before the result is checked, so begun and ended chunks stay paired even when the
    // write fails.
    isave->EndChunk();
    if (res != IO_OK || written != bytes)
        return IO_ERROR;
    isave->BeginChunk(kGBufChunk);
    res = isave->Write(&gbufId_, sizeof(gbufId_), &written);
    isave->EndChunk();
    return res == IO_OK && written == sizeof(gbufId_) ? IO_OK : IO_ERROR;
}

IOResult MtlBase::Load(ILoad* iload) {
    IOResult res;
    // IO_END is the normal way out of this loop; any other result makes the load fail below.
    while ((res = iload->OpenChunk()) == IO_OK) {
        const ULONG length = iload->CurChunkLength();
        ULONG read = 0;
        if (iload->CurChunkID() == kNameChunk) {
            // An odd length cannot hold whole 16-bit characters.
            if (length % sizeof(char16_t) != 0)
                return IO_ERROR;
            std::u16string text(length / sizeof(char16_t), u'\0');
            if (length > 0 && iload->Read(text.data(), length, &read) != IO_OK)
                return IO_ERROR;
            // Taken as a null-terminated string, so a null character in the data ends the name
            // there.
            name_ = WStr(text.c_str());
        } else if (iload->CurChunkID() == kGBufChunk) {
            // A chunk shorter than gbufId_ fails the load; extra bytes in a longer one are skipped
            // by CloseChunk.
            if (iload->Read(&gbufId_, sizeof(gbufId_), &read) != IO_OK)
                return IO_ERROR;
        }
        if (iload->CloseChunk() != IO_OK)
            return IO_ERROR;
    }
    return res == IO_END ? IO_OK : IO_ERROR;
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
    // Slots count from 0 but are shown from 1: slot 0 is "Map 1".
    return WStr::Format(u"Map %d", i + 1);
}

void MtlBase::SetNumSubTexmaps(int n) {
    // Shrinking drops the references in the slots cut off, and a negative count empties the list.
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

AColor Texmap::EvalColor(ShadeContext&) {
    // Black with zero alpha, which makes EvalMono 0 as well until a map overrides this.
    return AColor(0, 0, 0, 0);
}

float Texmap::EvalMono(ShadeContext& sc) {
    const AColor c = EvalColor(sc);
    // The plain average of the three channels, alpha left out: (0.9, 0.6, 0.0) gives 0.5.
    return (c.r + c.g + c.b) / 3.0f;
}

IMtlParams::~IMtlParams() = default;
ParamDlg::~ParamDlg() = default;

ParamDlg* MtlBase::CreateParamDlg(HWND, IMtlParams*) {
    return nullptr;
}
