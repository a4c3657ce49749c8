// Reading of the program's resource script (.rc): menus, dialog templates
// and the icon files they refer to, into plain records that the resource
// compiler then turns into the tables of resource_types.h.
//
// A script may #include other files and #define names for numbers, which it
// then uses wherever it writes a number or a style, as resource scripts
// share their identifiers with the program's headers: a header (.h) gives
// only its #define lines. The layer's style names and IDOK and IDCANCEL are
// known without any include.
//
// The parser works on a text buffer and touches no file itself, so that a
// fuzzer can drive it in-process: included files come through a reader, and
// icon files are only named here and read afterwards.
#pragma once

#include <cstdint>
#include <functional>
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
    std::string File;   // as written, relative to the script's folder unless absolute
    int Line = 0;       // of the ICON statement, for errors found when the file is read
    std::string Script; // the file that statement is in
};

struct ResourceScript {
    std::vector<ScriptMenu> Menus;
    std::vector<ScriptDialog> Dialogs;
    std::vector<ScriptIcon> Icons;
    std::vector<std::string> IncludedFiles; // as the reader named them, in the order read
};

struct IncludeFile {
    std::string Path; // the name errors give for the file's lines
    std::string Text;
};

// Finds the file that `#include "name"` in the file `from` means and reads
// it; false when there is none.
using IncludeReader =
    std::function<bool(const std::string& name, const std::string& from, IncludeFile& file)>;

// Parses the script `text`. On failure returns false and sets `error` to
// "file:line: message", the file being `fileName` or the included file the
// fault is in. Without a reader (the text alone) #include lines are passed
// over.
bool ParseResourceScript(std::string_view text, const std::string& fileName, ResourceScript& out,
                         std::string& error, const IncludeReader& readInclude = nullptr);
