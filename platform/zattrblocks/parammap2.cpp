/*
 * Ties dialog controls to block parameters through maps kept in one list, which owns them.
 * CreateParamMap2 builds a map over an existing window; CreateRParamMap2 makes a rollup page first
 * and then builds on it. Callers hold raw pointers, valid until DestroyParamMap2 removes the
 * entry.
 */
#include "platform/zattrblocks/parammap2.h"

#include "platform/win/services/windows.h"
#include "platform/zkernel/core.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct MapEntry {
    // Held by pointer, so the map's address stays the same when the list grows or shifts.
    std::unique_ptr<IParamMap2> map;
    bool ownsPage = false;
};

std::vector<MapEntry>& Maps() {
    static std::vector<MapEntry> maps;
    return maps;
}

INT_PTR QuietPage(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

} // namespace

IParamMap2::IParamMap2(IParamBlock2* block, HWND dialog, int mapId)
    : block_(block), dialog_(dialog), mapId_(mapId) {}

void IParamMap2::Bind(HWND control, ParamID id, int tabIndex) {
    bindings_.push_back({control, id, tabIndex});
}

const IParamMap2::Binding* IParamMap2::FindBinding(HWND control) const {
    for (const Binding& b : bindings_) {
        if (b.control == control)
            return &b;
    }
    return nullptr;
}

IParamMap2* CreateParamMap2(IParamBlock2* block, HWND dialog, int mapId) {
    if (!block || !IsWindow(dialog))
        return nullptr;
    auto map = std::make_unique<IParamMap2>(block, dialog, mapId);
    for (const ParamDef& def : block->GetDesc()->paramdefs) {
        if (def.map_id != mapId)
            continue;
        // The control's position is its table entry: the third id binds entry 2, even if the
        // dialog lacks the second control.
        for (size_t i = 0; i < def.ctrl_ids.size(); ++i) {
            if (HWND control = GetDlgItem(dialog, def.ctrl_ids[i]))
                map->Bind(control, def.ID, def.IsTable() ? static_cast<int>(i) : 0);
        }
    }
    IParamMap2* raw = map.get();
    Maps().push_back({std::move(map), false});
    return raw;
}

IParamMap2* CreateRParamMap2(int mapId, IParamBlock2* block, Interface* ip, HINSTANCE module,
                             UINT dialogTemplate, const MCHAR* title, DWORD flags, DLGPROC proc) {
    if (!block || !ip)
        return nullptr;
    HWND page = ip->AddRollupPage(module, MAKEINTRESOURCE(static_cast<WORD>(dialogTemplate)),
                                  proc ? proc : QuietPage, title, 0, flags);
    if (!page)
        return nullptr;
    IParamMap2* map = CreateParamMap2(block, page, mapId);
    if (!map) {
        ip->DeleteRollupPage(page);
        return nullptr;
    }
    // The last entry is the map CreateParamMap2 has just added, so nothing may add another in
    // between.
    Maps().back().ownsPage = true;
    return map;
}

void DestroyParamMap2(IParamMap2* map) {
    auto& maps = Maps();
    auto it = std::find_if(maps.begin(), maps.end(), [&](const MapEntry& e) { return e.map.get() == map; });
    if (it == maps.end())
        return;
    // The entry leaves the list before the page is deleted, so lookups made during the deletion no
    // longer find it, while the local copy keeps the map alive for GetHWnd.
    MapEntry entry = std::move(*it);
    maps.erase(it);
    if (entry.ownsPage)
        if (Interface* ip = GetCOREInterface())
            ip->DeleteRollupPage(entry.map->GetHWnd());
}

IParamMap2* FindParamMap2ByHWND(HWND dialog) {
    if (!dialog || !IsWindow(dialog))
        return nullptr;
    for (const MapEntry& e : Maps()) {
        if (e.map->GetHWnd() == dialog)
            return e.map.get();
    }
    return nullptr;
}
