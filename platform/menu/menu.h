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

// Handles: a menu is MenuBase + its index.
constexpr HMENU MenuBase = 0x2000;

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
// Geometry for tests: the bar title / pop-up item rectangles in surface
// coordinates, matched without '&' and regardless of case (a prefix is
// enough); false when there is none.
bool MenuTitleRect(HWND window, const std::string& title, PixelRect* rect, int* index);
bool MenuItemRect(HWND window, int title, const std::string& item, PixelRect* rect);
// The title whose pop-up is open over the window, or -1.
int OpenMenuTitle(HWND window);

} // namespace platform
