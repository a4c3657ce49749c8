// Reading of the program's resource script (.rc): menus, dialog templates
// and the icon files they refer to, into plain records that the resource
// compiler then turns into the tables of resource_types.h.
//
// The parser works on a text buffer and touches no file, so that a fuzzer can
// drive it in-process; icon files are only named here and read afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ScriptMenuItem {
    std::string Text; // empty for a separator
    uint16_t Id = 0;  // 0 for pop-ups and separators
    uint16_t Flags = 0;
    std::vector<ScriptMenuItem> Items; // a pop-up's items
};

struct ScriptMenu {
    std::string Name;
    std::vector<ScriptMenuItem> Items;
};

struct ScriptControl {
    std::string ClassName; // "BUTTON", "STATIC" or "EDIT"
    std::string Text;
    int16_t Id = 0;
    uint32_t Style = 0;
    int16_t X = 0, Y = 0, Width = 0, Height = 0;
};

struct ScriptDialog {
    std::string Name;
    std::string Caption;
    uint32_t Style = 0;
    int16_t X = 0, Y = 0, Width = 0, Height = 0;
    std::string FontName;
    int16_t FontPoints = 0;
    std::vector<ScriptControl> Controls;
};

struct ScriptIcon {
    std::string Name;
    std::string File; // as written, relative to the script's folder unless absolute
    int Line = 0;     // of the ICON statement, for errors found when the file is read
};

struct ResourceScript {
    std::vector<ScriptMenu> Menus;
    std::vector<ScriptDialog> Dialogs;
    std::vector<ScriptIcon> Icons;
};

// Parses the script `text`. On failure returns false and sets `error` to
// "fileName:line: message".
bool ParseResourceScript(std::string_view text, const std::string& fileName, ResourceScript& out,
                         std::string& error);
