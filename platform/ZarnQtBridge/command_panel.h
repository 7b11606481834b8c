#pragma once
// The host's command panel: a rollup container in the main window that shows the Qt rollups of the
// object being edited (ClassDesc2::BeginEditParams). Each rollup is bound to its block
// (ParamBlockBinding) for as long as it shows. The host's Qt side installs the panel as the kernel's
// QtRollupHost when it starts.

#include "platform/ZarnQtBridge/ZarnQtBridge_export.h"
#include "platform/ZarnQtBridge/paramblock_widget.h"
#include "platform/ZarnQtBridge/qzarnrollup.h"
#include "platform/zkernel/classdesc.h"

#include <QPointer>

#include <memory>
#include <vector>

namespace ZarnSDK {

class ZARNQTBRIDGE_EXPORT CommandPanel : public QtRollupHost {
public:
    static CommandPanel& Get();
    // Makes the panel the kernel's rollup host.
    static void Install();

    void AddParamRollup(ReferenceMaker* owner, IParamBlock2* block, int mapID, QWidget* widget,
                        const WStr& title, int flags, int category) override;
    void DeleteParamRollups(ReferenceMaker* owner) override;

    // The container, made on first use inside the host's main window (a window of its own without one).
    QzarnRollupContainer* Container();
    // The rollup that shows the owner's map, or null.
    QzarnRollup* FindRollup(ReferenceMaker* owner, int mapID) const;
    ParamBlockBinding* FindBinding(ReferenceMaker* owner, int mapID) const;

private:
    struct Entry {
        ReferenceMaker* owner;
        int mapID;
        QPointer<QzarnRollup> rollup;
        std::unique_ptr<ParamBlockBinding> binding;
    };
    QPointer<QzarnRollupContainer> container_;
    std::vector<Entry> entries_;
};

} // namespace ZarnSDK
