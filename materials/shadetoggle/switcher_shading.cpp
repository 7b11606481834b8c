// Delegation: each query goes to the active sub-material, or gets the neutral answer when the active slot
// is empty. A list that reaches itself again (only a damaged scene can hold one) answers neutrally rather
// than asking itself forever.

#include "materials/shadetoggle/mtl_switcher.h"
#include "platform/zkernel/shadecontext.h"

namespace {

// The switchers this thread is delegating through, innermost first: a chain of scopes on the stack, so
// that entering one costs no allocation on the render threads.
class DelegationScope;
// Shading queries run through Delegate, which finds the active material, opens a DelegationScope
// for this switcher and passes the question on. Requirements, Validity, Update and the reshading
// pair open the scope themselves, because they address another slot, combine results or have work
// to do outside it. The chain of open scopes is kept per thread, so threads shading the same
// switcher at once do not take each other for a loop. PreShade and PostShade must match in the
// channels they add and read.
thread_local DelegationScope* t_innermost = nullptr;

class DelegationScope {
public:
    // Walks outwards through the open scopes. If switcher A delegates to B and B back to A, the
    // second scope for A finds the first, stays unlinked and reports not entered, so the query
    // ends there. Its destructor then leaves the chain alone, since the outer A is still at work.
    explicit DelegationScope(const MtlSwitcher* m) : self_(m) {
        for (const DelegationScope* s = t_innermost; s; s = s->outer_)
            if (s->self_ == m)
                return;
        outer_ = t_innermost;
        t_innermost = this;
        entered_ = true;
    }
    ~DelegationScope() {
        if (entered_)
            t_innermost = outer_;
    }
    DelegationScope(const DelegationScope&) = delete;
    DelegationScope& operator=(const DelegationScope&) = delete;
    bool entered() const { return entered_; }

private:
    const MtlSwitcher* self_;
    DelegationScope* outer_ = nullptr;
    bool entered_ = false;
};

} // namespace

// Asks the active material through `ask`, or answers `neutral`.
template <class Ask, class Neutral>
static auto Delegate(MtlSwitcher& self, Ask ask, Neutral neutral) -> decltype(neutral) {
    Mtl* m = self.ActiveMaterial();
    if (!m)
        return neutral;
    // The scope must stay open until `ask` has returned, since the loop can close at any depth
    // inside that call.
    DelegationScope scope(&self);
    if (!scope.entered())
        return neutral;
    return ask(m);
}

Color MtlSwitcher::GetAmbient(int mtlNum, BOOL backFace) {
    return Delegate(
        *this, [&](Mtl* m) { return m->GetAmbient(mtlNum, backFace); }, Color());
}

Color MtlSwitcher::GetDiffuse(int mtlNum, BOOL backFace) {
    return Delegate(
        *this, [&](Mtl* m) { return m->GetDiffuse(mtlNum, backFace); }, Color());
}

Color MtlSwitcher::GetSpecular(int mtlNum, BOOL backFace) {
    return Delegate(
        *this, [&](Mtl* m) { return m->GetSpecular(mtlNum, backFace); }, Color());
}

float MtlSwitcher::GetShininess(int mtlNum, BOOL backFace) {
    return Delegate(
        *this, [&](Mtl* m) { return m->GetShininess(mtlNum, backFace); }, 0.0f);
}

float MtlSwitcher::GetShinStr(int mtlNum, BOOL backFace) {
    return Delegate(
        *this, [&](Mtl* m) { return m->GetShinStr(mtlNum, backFace); }, 0.0f);
}

float MtlSwitcher::GetXParency(int mtlNum, BOOL backFace) {
    return Delegate(
        *this, [&](Mtl* m) { return m->GetXParency(mtlNum, backFace); }, 0.0f);
}

float MtlSwitcher::WireSize(int mtlNum, BOOL backFace) {
    return Delegate(
        *this, [&](Mtl* m) { return m->WireSize(mtlNum, backFace); }, 0.0f);
}

void* MtlSwitcher::GetPixelSampler(int mtlNum, BOOL backFace) {
    return Delegate(
        *this, [&](Mtl* m) { return m->GetPixelSampler(mtlNum, backFace); }, static_cast<void*>(nullptr));
}

void MtlSwitcher::Shade(ShadeContext& sc) {
    // Delegate needs a result type, so the 0 on both paths is a dummy. With an empty slot the
    // context is left as it came.
    Delegate(
        *this,
        [&](Mtl* m) {
            // Set before the sub-material shades, so that an ID it sets itself comes later and
            // wins.
            if (GetGBufID() != 0)
                sc.SetGBufferID(static_cast<int>(GetGBufID()));
            m->Shade(sc);
            return 0;
        },
        0);
}

float MtlSwitcher::EvalDisplacement(ShadeContext& sc) {
    return Delegate(
        *this, [&](Mtl* m) { return m->EvalDisplacement(sc); }, 0.0f);
}

Interval MtlSwitcher::DisplacementValidity(TimeValue t) {
    Interval valid = FOREVER;
    Mtl* m = GetActiveMaterial(t, valid);
    if (!m)
        return valid;
    return Delegate(
        *this, [&](Mtl* active) { return active->DisplacementValidity(t); }, valid);
}

bool MtlSwitcher::IsOutputConst(ShadeContext& sc, int stdID) {
    return Delegate(
        *this, [&](Mtl* m) { return m->IsOutputConst(sc, stdID); }, true);
}

bool MtlSwitcher::EvalColorStdChannel(ShadeContext& sc, int stdID, Color& outClr) {
    return Delegate(
        *this, [&](Mtl* m) { return m->EvalColorStdChannel(sc, stdID, outClr); }, false);
}

bool MtlSwitcher::EvalMonoStdChannel(ShadeContext& sc, int stdID, float& outVal) {
    return Delegate(
        *this, [&](Mtl* m) { return m->EvalMonoStdChannel(sc, stdID, outVal); }, false);
}

BOOL MtlSwitcher::SupportTexDisplay() {
    return Delegate(
        *this, [&](Mtl* m) { return m->SupportTexDisplay(); }, BOOL(FALSE));
}

// The number picks the slot asked, whether active or not, and -1 asks that material about itself
// as a whole.
ULONG MtlSwitcher::Requirements(int subMtlNum) {
    Mtl* m = SlotMaterial(subMtlNum);
    if (!m)
        return 0;
    DelegationScope scope(this);
    return scope.entered() ? m->Requirements(-1) : 0;
}

Interval MtlSwitcher::Validity(TimeValue t) {
    Interval valid = FOREVER;
    Mtl* m = GetActiveMaterial(t, valid);
    if (!m)
        return valid;
    DelegationScope scope(this);
    if (scope.entered())
        valid &= m->Validity(t);
    return valid;
}

void MtlSwitcher::Update(TimeValue t, Interval& valid) {
    // Must come before the scope below: Validity opens its own scope for this switcher, and inside
    // an open one it would count as a loop and leave out the active material's validity.
    valid &= Validity(t);
    DelegationScope scope(this);
    if (!scope.entered())
        return;
    // Inactive slots are updated too, and each may narrow `valid` further.
    for (int i = 0; i < SlotCount(); ++i) {
        if (Mtl* m = SlotMaterial(i))
            m->Update(t, valid);
    }
}

void MtlSwitcher::Reset() {
    // Comes before the resize, which may redraw the rows of an open editor from this value.
    firstVisibleRow_ = 0;
    SetNumMaterials(kDefaultSwitcherSlots);
}

void MtlSwitcher::PreShade(ShadeContext& sc, IReshadeFragment* frag) {
    Mtl* m = GetActiveMaterial();
    // Added even for an empty slot, as -1, so that PostShade finds one channel per switcher and
    // the indexes of nested materials stay in step. The switcher's channel goes in ahead of those
    // its sub-material adds.
    if (frag)
        frag->AddIntChannel(m ? sc.mtlNum : -1);
    if (!m)
        return;
    DelegationScope scope(this);
    if (!scope.entered())
        return;
    if (auto* reshading = static_cast<IReshading*>(m->GetInterface(IID_IReshading)))
        reshading->PreShade(sc, frag);
}

void MtlSwitcher::PostShade(ShadeContext& sc, IReshadeFragment* frag, int& nextTexIndex, void*) {
    // Reads the channel PreShade added and moves the index past it before the sub-material reads
    // its own. No fragment counts as -1, the mark of an empty slot, and resets the output.
    const int channel = frag ? frag->GetIntChannel(nextTexIndex++) : -1;
    Mtl* m = GetActiveMaterial();
    auto* reshading = m ? static_cast<IReshading*>(m->GetInterface(IID_IReshading)) : nullptr;
    DelegationScope scope(this);
    if (channel != -1 && reshading && scope.entered())
        reshading->PostShade(sc, frag, nextTexIndex, nullptr);
    else
        sc.ResetOutput();
}
