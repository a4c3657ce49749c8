// The menu module's own header: menus built from MENU resources, the menu
// bar of a top-level window, and the modal loop that runs while a menu is
// open.
//
// Module order of the layer (docs/architecture.md): surfaces and text → gdi →
// user → menu, dialog. Menu uses user (windows, the queue, the surface
// overlay) and lends user the menu bar through user's MenuBarHandlers.
#pragma once

#include "user/user.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

// Handles: a menu is MenuBase + its index, at most MaxMenus of them alive.
constexpr HMENU MenuBase = 0x2000;
constexpr size_t MaxMenus = 0x1FFF;

struct MenuItem {
    std::string text; // with '&'; empty for a separator
    UINT id = 0;
    UINT flags = 0;
    HMENU popup = 0;
};

struct MenuRecord {
    std::vector<MenuItem> items;
};

struct MenuLoop;

// The menu module's part of the layer context.
struct MenuTables {
    std::vector<std::unique_ptr<MenuRecord>> menus; // index = handle - MenuBase
    const MenuLoop* open = nullptr;                 // the open menu's loop
    int loopDepth = 0;
};
MenuTables& TheMenuTables();

// Lends user the menu bar (the layer's reset).
void InstallMenuBar();

MenuRecord* MenuOf(HMENU menu);
// The menu bar's geometry and the open title, for tests: MenuTitleRect,
// MenuItemRect and OpenMenuTitle in backend/backend.h.

} // namespace platform
