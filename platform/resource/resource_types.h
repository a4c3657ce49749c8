// The compiled form of a program's resource script: menus, dialog templates
// and icons, as the resource compiler emits them into a C++ source file.
//
// A program links exactly one generated table, which defines
// `ProgramResources`; the layer looks resources up in it by name, without
// regard to letter case.
#pragma once

#include <cstdint>

struct MenuItemResource {
    const char* Text;              // with '&' before the mnemonic letter; null for a separator
    uint16_t Id;                   // command identifier; 0 for pop-ups and separators
    uint16_t Flags;                // MF_CHECKED, MF_GRAYED, MF_DISABLED, MF_POPUP, MF_SEPARATOR
    const MenuItemResource* Items; // the pop-up's items, or null
    int ItemCount;
};

struct MenuResource {
    const char* Name; // as written in the script, e.g. "MAINMENU"
    const MenuItemResource* Items;
    int ItemCount;
};

struct DialogControlResource {
    const char* ClassName; // "BUTTON", "STATIC" or "EDIT" (upper case)
    const char* Text;      // "" when the script gives none
    int16_t Id;            // -1 for static texts
    uint32_t Style;        // the full style, WS_CHILD | WS_VISIBLE and the class defaults included
    int16_t X, Y, Width, Height; // dialog units
};

struct DialogResource {
    const char* Name;
    const char* Caption;
    uint32_t Style;
    int16_t X, Y, Width, Height; // dialog units, relative to the owner's client area
    const char* FontName;        // "" when the script gives no FONT statement
    int16_t FontPoints;
    const DialogControlResource* Controls;
    int ControlCount;
};

// A 32 x 32 icon in its own palette of at most 16 colours.
struct IconResource {
    const char* Name;
    int16_t Width, Height;
    const uint32_t* Palette; // 0x00RRGGBB entries
    int PaletteSize;
    const uint8_t* Pixels; // Width*Height palette indices, top row first
    const uint8_t* Mask;   // Width*Height bytes, 1 where the pixel is transparent
};

struct ResourceTable {
    const MenuResource* Menus;
    int MenuCount;
    const DialogResource* Dialogs;
    int DialogCount;
    const IconResource* Icons;
    int IconCount;
};

extern const ResourceTable ProgramResources;

// Lookups by name, ignoring letter case; null when there is none.
const MenuResource* FindMenuResource(const char* name);
const DialogResource* FindDialogResource(const char* name);
const IconResource* FindIconResource(const char* name);
