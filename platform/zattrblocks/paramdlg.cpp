// The material editor's parameter dialogs made from a class's Qt rollups.

#include "platform/zattrblocks/paramblock.h"
#include "platform/zkernel/mtlparams.h"

namespace {

// Shows the class's rollups for one object in the editor's panel, and again for the next object.
class QtRollupParamDlg : public ParamDlg {
public:
    QtRollupParamDlg(ClassDesc2& cd, IMtlParams& imp, ReferenceTarget* thing) : cd_(cd), imp_(imp) { SetThing(thing); }
    ReferenceTarget* GetThing() override { return thing_.get(); }
    void SetThing(ReferenceTarget* thing) override {
        imp_.DeleteRollups();
        thing_.Reset(thing);
        if (thing)
            rollups_ = Show(thing);
    }
    void DeleteThis() override { delete this; }
    int Rollups() const { return rollups_; }

private:
    int Show(ReferenceTarget* obj) {
        return MakeQtRollups(cd_, *obj, [&](IParamBlock2* block, int, QWidget* widget, const WStr& title, int flags,
                                            int category) { imp_.AddQtRollup(obj, block, widget, title, flags, category); });
    }

    ClassDesc2& cd_;
    IMtlParams& imp_;
    RefWatch<ReferenceTarget> thing_;
    int rollups_ = 0;
};

} // namespace

ParamDlg* ClassDesc2::CreateParamDlgs(HWND, IMtlParams* imp, ReferenceTarget* obj) {
    if (!imp || !obj)
        return nullptr;
    auto* dlg = new QtRollupParamDlg(*this, *imp, obj);
    if (dlg->Rollups() == 0) {
        delete dlg;
        return nullptr;
    }
    return dlg;
}
