/*
 * Shows parameter rollups in one container and remembers which owner and map ID each belongs to.
 * AddParamRollup builds a rollup around a widget and, where possible, binds the widget to a
 * parameter block; the Find methods look entries up again, and DeleteParamRollups takes down all
 * of an owner's rollups.
 */
#include "platform/ZarnQtBridge/command_panel.h"

#include "platform/zkernel/core.h"
#include "platform/zkernel/rollupflags.h"

#include <QMainWindow>

namespace ZarnSDK {

CommandPanel& CommandPanel::Get() {
    static auto* panel = new CommandPanel; // rollups may go after static destruction
    return *panel;
}

void CommandPanel::Install() {
    QtRollupHost::Set(&Get());
}

QzarnRollupContainer* CommandPanel::Container() {
    if (!container_) {
        // Without a host interface the container is made with no parent; it is built once, so a
        // main window that appears later is not picked up.
        QMainWindow* main = GetCOREInterface() ? GetCOREInterface()->GetZarnMainWindow() : nullptr;
        container_ = new QzarnRollupContainer(main);
        container_->setObjectName(QStringLiteral("CommandPanel"));
    }
    return container_;
}

void CommandPanel::AddParamRollup(ReferenceMaker* owner, IParamBlock2* block, int mapID, QWidget* widget,
                                  const WStr& title, int flags, int category) {
    auto* rollup = new QzarnRollup(QString::fromStdU16String(title.str()), category);
    rollup->setWidget(widget);
    rollup->setOpen((flags & APPENDROLL_CLOSED) == 0);
    Container()->addRollup(rollup);
    Entry entry{owner, mapID, rollup, nullptr};
    // Any other widget, or a null block, still gets its rollup but no binding, and FindBinding
    // then answers null for it.
    if (auto* bound = qobject_cast<QZarnParamBlockWidget*>(widget); bound && block)
        entry.binding = std::make_unique<ParamBlockBinding>(bound, owner, block);
    entries_.push_back(std::move(entry));
}

void CommandPanel::DeleteParamRollups(ReferenceMaker* owner) {
    // Entries leave the list before anything is destroyed, so a callback into the panel during
    // teardown neither finds them nor upsets the loop.
    std::vector<Entry> gone;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->owner == owner) {
            gone.push_back(std::move(*it));
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    for (Entry& e : gone) {
        // The binding was built on the rollup's widget, so it goes before the rollup does.
        e.binding.reset();
        delete e.rollup.data();
    }
}

QzarnRollup* CommandPanel::FindRollup(ReferenceMaker* owner, int mapID) const {
    for (const Entry& e : entries_) {
        if (e.owner == owner && e.mapID == mapID)
            return e.rollup.data();
    }
    return nullptr;
}

ParamBlockBinding* CommandPanel::FindBinding(ReferenceMaker* owner, int mapID) const {
    for (const Entry& e : entries_) {
        if (e.owner == owner && e.mapID == mapID)
            return e.binding.get();
    }
    return nullptr;
}

} // namespace ZarnSDK
