/*
 * Makes Qt menus and menu bars from the definitions of a menus file. LoadMenuFile() reads and
 * checks the file, then wraps each definition in an object kept under its GUID. Each request
 * builds new widgets from that object and finds sub-menus through the manager while it builds.
 * Building relies on the checks made at loading: it looks for neither missing menus nor cycles.
 */
#include "platform/ZarnQtBridge/cui_menus.h"

#include "platform/ZarnQtBridge/zarnqtbridge.h"

#include <QFile>
#include <QMenu>
#include <QMenuBar>

namespace ZarnSDK {

ICuiMenu::~ICuiMenu() = default;
ICuiMenuManager::~ICuiMenuManager() = default;

// Holds one definition and a reference to its manager, which owns it and therefore outlives it.
class CuiMenuManager::Menu : public ICuiMenu {
public:
    Menu(CuiMenuManager& manager, CuiMenuDefinition definition)
        : manager_(manager), definition_(std::move(definition)) {}

    ZarnGuid GetGuid() const override { return definition_.guid; }
    QString GetTitle() const override { return definition_.title; }
    QMenu* CreateQtMenu(bool withSubMenus) override { return Build(nullptr, withSubMenus); }
    QMenuBar* CreateQtMenuBar(bool withSubMenus) override {
        auto* bar = new QMenuBar;
        bar->setObjectName(definition_.guid.ToString());
        Fill(*bar, withSubMenus);
        return bar;
    }

private:
    // The parent is null for a menu handed to the caller. A sub-menu gets the menu or bar that
    // shows it, because addMenu() does not take ownership; the parent then deletes the whole tree.
    QMenu* Build(QWidget* parent, bool withSubMenus) {
        auto* menu = new QMenu(definition_.title, parent);
        menu->setObjectName(definition_.guid.ToString());
        Fill(*menu, withSubMenus);
        return menu;
    }

    // A menu and a menu bar take entries alike. The file was checked: every sub-menu exists and none
    // contains itself.
    template <typename Target>
    void Fill(Target& target, bool withSubMenus) {
        for (const CuiMenuItem& item : definition_.items) {
            switch (item.kind) {
            case CuiMenuItem::Kind::Action:
                if (QAction* action = target.addAction(item.text); !item.icon.isEmpty())
                    action->setIcon(LoadZarnMultiResIcon(item.icon));
                break;
            case CuiMenuItem::Kind::Separator:
                target.addSeparator();
                break;
            case CuiMenuItem::Kind::SubMenu: {
                // The manager stores only objects of this class, which the cast relies on. The
                // result is used without a null test because Structure::Check() refused files with
                // undefined sub-menus.
                auto* sub = static_cast<Menu*>(manager_.FindMenu(item.subMenu));
                if (withSubMenus)
                    target.addMenu(sub->Build(&target, true));
                else
                    target.addAction(sub->GetTitle());
                break;
            }
            }
        }
    }

    CuiMenuManager& manager_;
    CuiMenuDefinition definition_;
};

CuiMenuManager::CuiMenuManager() = default;
CuiMenuManager::~CuiMenuManager() = default;

bool CuiMenuManager::LoadMenuFile(const QString& file, QString& error) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        error = file + QStringLiteral(": cannot be read: ") + in.errorString();
        return false;
    }
    if (in.size() > kMaxFileBytes) {
        error = file + QStringLiteral(": is larger than %1 MiB").arg(kMaxFileBytes / (1024 * 1024));
        return false;
    }
    std::vector<CuiMenuDefinition> definitions;
    QString problem;
    // The read has its own bound, so a file that grows after the size check cannot fill the
    // memory.
    if (!ParseMenuFile(in.read(kMaxFileBytes + 1), definitions, problem)) {
        error = file + QStringLiteral(": ") + problem;
        return false;
    }
    // Pointers handed out by FindMenu() end here. This comes after the parse, so a refused file
    // leaves the old menus in place.
    menus_.clear();
    for (auto& definition : definitions) {
        // Copied first, because the definition is moved from in the same call that needs its GUID,
        // and the order in which arguments are evaluated is not fixed.
        const ZarnGuid guid = definition.guid;
        menus_.emplace(guid, std::make_unique<Menu>(*this, std::move(definition)));
    }
    return true;
}

ICuiMenu* CuiMenuManager::FindMenu(const ZarnGuid& guid) {
    const auto it = menus_.find(guid);
    return it == menus_.end() ? nullptr : it->second.get();
}

} // namespace ZarnSDK
