#pragma once
// The host's menu manager: menu definitions by GUID, each of which makes Qt menus and menu bars on
// request. The definitions come from a menus file (zarnhost --menus FILE), a JSON object:
//
//     {"menus": [
//       {"guid": "{5A0C7E21-3B4D-4F6A-9E8B-1C2D3E4F5A6B}", "title": "&Tools", "items": [
//         {"action": "Snap Pivot", "icon": "Common/Folder"},   -- an entry, with a host icon if given
//         {"separator": true},
//         {"menu": "{0B6F...}"}                                 -- the menu of that GUID as a sub-menu
//       ]}],
//      "comment": "any text"}
//
// GUIDs are written as ZarnGuid reads them. A file that is not sound (a key the format does not know,
// a GUID given twice or not defined, sub-menus that contain themselves, more than 100000 entries in one
// menu once its sub-menus are built, more than 16 MiB) is refused whole.

#include "platform/ZarnQtBridge/ZarnQtBridge_export.h"
#include "platform/ZarnQtBridge/zarn_guid.h"

#include <QString>

#include <map>
#include <memory>
#include <vector>

class QMenu;
class QMenuBar;

namespace ZarnSDK {

class ZARNQTBRIDGE_EXPORT ICuiMenu {
public:
    virtual ~ICuiMenu();
    virtual ZarnGuid GetGuid() const = 0;
    virtual QString GetTitle() const = 0;
    // A new menu or menu bar without a parent, which the caller owns; made on the GUI thread only.
    // `withSubMenus` false shows each sub-menu as a plain entry of its title.
    virtual QMenu* CreateQtMenu(bool withSubMenus) = 0;
    virtual QMenuBar* CreateQtMenuBar(bool withSubMenus) = 0;
};

class ZARNQTBRIDGE_EXPORT ICuiMenuManager {
public:
    virtual ~ICuiMenuManager();
    // The definition of that GUID, or null (the null GUID names none). Valid until the next file.
    virtual ICuiMenu* FindMenu(const ZarnGuid& guid) = 0;
};

struct CuiMenuItem {
    enum class Kind { Action, Separator, SubMenu };
    Kind kind = Kind::Action;
    QString text;     // an action's
    QString icon;     // an action's host icon name, or empty
    ZarnGuid subMenu; // a sub-menu's
};

struct CuiMenuDefinition {
    ZarnGuid guid;
    QString title;
    std::vector<CuiMenuItem> items;
};

class ZARNQTBRIDGE_EXPORT CuiMenuManager : public ICuiMenuManager {
public:
    CuiMenuManager();
    ~CuiMenuManager() override;
    CuiMenuManager(const CuiMenuManager&) = delete;
    CuiMenuManager& operator=(const CuiMenuManager&) = delete;

    // Replaces the definitions by those of the file. A file that is not sound changes nothing and
    // answers "FILE: PLACE: PROBLEM" in `error`.
    bool LoadMenuFile(const QString& file, QString& error);
    ICuiMenu* FindMenu(const ZarnGuid& guid) override;
    int MenuCount() const { return static_cast<int>(menus_.size()); }

    static constexpr int kMaxEntries = 100000;
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

private:
    class Menu;
    std::map<ZarnGuid, std::unique_ptr<Menu>> menus_;
};

// The definitions of a menus file's text, checked; false with "PLACE: PROBLEM" in `error`.
ZARNQTBRIDGE_EXPORT bool ParseMenuFile(const QByteArray& json, std::vector<CuiMenuDefinition>& menus,
                                       QString& error);

} // namespace ZarnSDK
