/*
 * Builds a switcher whose contents can be read back as plain numbers. SwitcherFixture puts a
 * KnownMtl of value i + 1 in slot i, and Slots() recovers that value from the shininess, so a test
 * sees which material moved where. Selection and display order count from 1, while slot indexes
 * count from 0. RecordingEditor is separate: a test attaches it with SetEditor and then looks
 * through the calls it has collected.
 */
#pragma once
// Materials with known answers for the switcher's tests, and a recording stand-in for its editor.

#include "materials/shadetoggle/mtl_switcher.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/shadecontext.h"

#include <string>
#include <vector>

// A material whose every answer comes from one number, so that two of them never answer alike.
class KnownMtl : public Mtl, public IReshading {
public:
    explicit KnownMtl(float v, const MCHAR* name = u"known") : v_(v) { SetName(name); }
    Class_ID ClassID() override { return Class_ID(0x51A7E001, 0x2); }
    // Each colour query uses a channel of its own, so a mix-up between ambient, diffuse and
    // specular shows.
    Color GetAmbient(int, BOOL) override { return Color(v_, 0, 0); }
    Color GetDiffuse(int, BOOL) override { return Color(0, v_, 0); }
    Color GetSpecular(int, BOOL) override { return Color(0, 0, v_); }
    // The offsets keep the scalar answers of one material apart: value 2 gives shininess 3,
    // strength 4 and transparency 5. Slots() relies on the 1 added here.
    float GetShininess(int, BOOL) override { return v_ + 1; }
    float GetShinStr(int, BOOL) override { return v_ + 2; }
    float GetXParency(int, BOOL) override { return v_ + 3; }
    float WireSize(int, BOOL) override { return v_ + 4; }
    void* GetPixelSampler(int, BOOL) override { return this; }
    void Shade(ShadeContext& sc) override { sc.out.c = Color(v_, v_, v_); }
    float EvalDisplacement(ShadeContext&) override { return v_ + 5; }
    Interval DisplacementValidity(TimeValue) override { return Interval(0, 10); }
    bool IsOutputConst(ShadeContext&, int) override { return false; }
    bool EvalColorStdChannel(ShadeContext&, int, Color& c) override {
        c = Color(v_, 1, 1);
        return true;
    }
    bool EvalMonoStdChannel(ShadeContext&, int, float& f) override {
        f = v_ + 6;
        return true;
    }
    BOOL SupportTexDisplay() override { return TRUE; }
    ULONG Requirements(int) override { return 0x40; }
    void* GetInterface(ULONG id) override {
        // The cast matters because the result is a void pointer: the IReshading base need not lie
        // at the same address as the object itself.
        return id == IID_IReshading ? static_cast<IReshading*>(this) : Mtl::GetInterface(id);
    }
    using Mtl::GetInterface;
    ReshadeRequirements GetReshadeRequirements() override { return RR_NeedPreshade; }
    // Green stays 0, while Shade() fills all three channels, so the two results can be told apart.
    void PostShade(ShadeContext& sc, IReshadeFragment*, int&, void*) override { sc.out.c = Color(v_, 0, v_); }

private:
    float v_;
};

// Remembers what the material asked of its editor.
class RecordingEditor : public MtlSwitcherEditor {
public:
    void ClearFrames() override { calls.push_back("ClearFrames"); }
    void RedrawHighlights() override { calls.push_back("RedrawHighlights"); }
    void RedrawActiveSwatch() override { calls.push_back("RedrawActiveSwatch"); }
    void UpdateActiveName() override { calls.push_back("UpdateActiveName"); }
    void RefreshRows() override { calls.push_back("RefreshRows"); }
    void Reload() override { calls.push_back("Reload"); }
    void ScrollActiveIntoView() override { calls.push_back("ScrollActiveIntoView"); }
    void UpdateSortLabels() override { calls.push_back("UpdateSortLabels"); }
    void SyncSlotCount(int) override { calls.push_back("SyncSlotCount"); }
    int MarkedIndex() const override { return marked; }
    void SetMarkedIndex(int slot) override { marked = slot; }
    // Tells whether the name was recorded at least once since calls was last cleared, not how
    // often or in which order.
    bool Called(const std::string& name) const {
        for (const auto& c : calls)
            if (c == name)
                return true;
        return false;
    }
    std::vector<std::string> calls;
    int marked = 0;
};

// A switcher of `n` slots named "s1".. and holding KnownMtl(1).. (slot i: i + 1), held by the test.
struct SwitcherFixture {
    explicit SwitcherFixture(int n) : m(new MtlSwitcher(FALSE)) {
        // The count is set first so that each index filled below exists.
        m->SetNumMaterials(n);
        for (int i = 0; i < n; ++i) {
            // The formatted string lives until the end of this statement, long enough for the
            // constructor to pass it to SetName().
            m->SetSubMtl(i, new KnownMtl(float(i + 1), WStr::Format(u"m%d", i + 1).data()));
            m->SetSlotName(i, WStr::Format(u"s%d", i + 1));
        }
    }
    int Selection() const { return m->Block()->GetInt(switcher_selection, 0); }
    void Select(int number) { m->Block()->SetValue(switcher_selection, 0, number); }
    // The numbers of the known materials in slot order: the value each answers.
    std::vector<int> Slots() const {
        std::vector<int> out;
        for (int i = 0; i < m->SlotCount(); ++i) {
            Mtl* sub = m->GetSubMtl(i);
            // An empty slot gives 0, which is why the fixture's materials are numbered from 1.
            out.push_back(sub ? int(sub->GetShininess() - 1) : 0);
        }
        return out;
    }
    // Returns a copy, so an order kept by a test does not change with later edits.
    std::vector<int> Order() const { return {m->DisplayOrder().begin(), m->DisplayOrder().end()}; }
    RefHolder<MtlSwitcher> m;
};
