#pragma once
// Re-shading: a material shades once in full (pre-shade) and keeps what it needs in a fragment, so that a
// later pass (post-shade) shades again from the fragment alone. And the wrapping of one reference target
// by another (a material that renders one of its sub-materials).

#include "platform/zkernel/animatable.h"
#include "platform/zkernel/zkernel_export.h"

#include <vector>

class ShadeContext;

// What a material keeps of one sample between its pre-shade and its post-shade: integer channels, read
// back in the order written.
class ZKERNEL_EXPORT IReshadeFragment {
public:
    void AddIntChannel(int value) { channels_.push_back(value); }
    int NChannels() const { return static_cast<int>(channels_.size()); }
    // The channel at `index`, or 0 past the end.
    int GetIntChannel(int index) const {
        return index >= 0 && index < NChannels() ? channels_[static_cast<size_t>(index)] : 0;
    }

private:
    std::vector<int> channels_;
};

inline constexpr ULONG IID_IReshading = 0xABE00001;

class ZKERNEL_EXPORT IReshading {
public:
    // What the renderer must keep to shade the material again: 0 nothing more, 1 a pre-shade again, 2 the
    // material's choice changed.
    enum ReshadeRequirements { RR_None = 0, RR_NeedPreshade = 1, RR_NeedReshade = 2 };
    virtual ~IReshading();
    virtual ReshadeRequirements GetReshadeRequirements() { return RR_None; }
    virtual void PreShade(ShadeContext& /*sc*/, IReshadeFragment* /*frag*/) {}
    // `nextTexIndex` is the fragment's next channel to read; each channel read advances it.
    virtual void PostShade(ShadeContext& /*sc*/, IReshadeFragment* /*frag*/, int& /*nextTexIndex*/,
                           void* /*ip*/ = nullptr) {}
};

inline constexpr ULONG IID_IRefTargWrappingRefTarg = 0x14002;

// An object standing for another: the one it wraps, and with `lookThrough` the innermost one when the
// wrapped object wraps in turn.
class ZKERNEL_EXPORT IRefTargWrappingRefTarg {
public:
    virtual ~IRefTargWrappingRefTarg();
    virtual ReferenceTarget* GetWrappedObject(bool lookThrough) = 0;
};
