// Fuzz target: the resource-script compiler on any text, which may include a
// fixed header ("ids.h") and itself ("fuzz.rc"). The parser either fails
// with "file:line: message" for a line of one of those, or gives a script
// whose menus and dialogs are what the layer can show: unique names, menu
// items that are each a separator, a pop-up or a command, pop-ups nested no
// deeper than the parser's bound, and controls of the three known classes.
// The table generated from it is plain C++ whatever the script's strings held.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "compile_script.h"
#include "fuzz_check.h"
#include "winapi.h"

namespace {

bool SameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

template <typename Item>
void RequireUniqueNames(const std::vector<Item>& items) {
    for (size_t i = 0; i < items.size(); ++i)
        for (size_t j = i + 1; j < items.size(); ++j)
            REQUIRE(!SameNoCase(items[i].Name, items[j].Name));
}

// The parser refuses a pop-up at the sixteenth level.
constexpr int DeepestPopup = 16;

void CheckMenuItems(const std::vector<ScriptMenuItem>& items, int depth) {
    REQUIRE(depth < DeepestPopup);
    constexpr uint16_t Known = MF_CHECKED | MF_GRAYED | MF_DISABLED | MF_POPUP | MF_SEPARATOR;
    for (const ScriptMenuItem& item : items) {
        REQUIRE((item.Flags & ~Known) == 0);
        if (item.Flags & MF_SEPARATOR) {
            REQUIRE(item.Flags == MF_SEPARATOR && item.Text.empty() && item.Id == 0 &&
                    item.Items.empty());
        } else if (item.Flags & MF_POPUP) {
            REQUIRE(item.Id == 0);
            CheckMenuItems(item.Items, depth + 1);
        } else {
            REQUIRE(item.Items.empty());
        }
    }
}

void CheckScript(const ResourceScript& script) {
    RequireUniqueNames(script.Menus);
    RequireUniqueNames(script.Dialogs);
    RequireUniqueNames(script.Icons);
    for (const ScriptMenu& menu : script.Menus) CheckMenuItems(menu.Items, 0);
    for (const ScriptDialog& dialog : script.Dialogs)
        for (const ScriptControl& control : dialog.Controls)
            REQUIRE(control.ClassName == "BUTTON" || control.ClassName == "STATIC" ||
                    control.ClassName == "EDIT");
    for (const ScriptIcon& icon : script.Icons) REQUIRE(!icon.File.empty() && icon.Line >= 1);
}

// Every line of the generated source is printable and closes every string
// literal it opens, so no text of the script can break the build.
void CheckGeneratedSource(const std::string& source) {
    bool inString = false;
    for (size_t i = 0; i < source.size(); ++i) {
        const char c = source[i];
        if (c == '\n') {
            REQUIRE(!inString);
            continue;
        }
        REQUIRE(c >= 0x20 && c < 0x7F);
        if (inString && c == '\\') {
            REQUIRE(i + 1 < source.size() && source[i + 1] != '\n');
            ++i;
        } else if (c == '"') {
            inString = !inString;
        }
    }
    REQUIRE(!inString);
}

// The header the script may include, with names for numbers and a style.
constexpr std::string_view IdsHeader = "#pragma once\n"
                                       "#define IdSave 108\n"
                                       "#define IdOk IDOK\n"
                                       "#define IdStatic (-1)\n"
                                       "#define Popup WS_POPUP\n"
                                       "constexpr int Hidden = 1;\n";

IncludeReader ReaderFor(std::string_view text) {
    return [text](const std::string& name, const std::string&, IncludeFile& file) {
        if (name == "ids.h")
            file.Text = IdsHeader;
        else if (name == "fuzz.rc")
            file.Text = text;
        else
            return false;
        file.Path = name;
        return true;
    };
}

long LineCount(std::string_view text) {
    long lines = 1;
    for (char c : text) lines += c == '\n';
    return lines;
}

// "FILE:LINE: message" with LINE one of the lines of FILE, the text or the
// header.
void CheckError(const std::string& error, std::string_view text) {
    const bool inHeader = error.compare(0, 6, "ids.h:") == 0;
    REQUIRE(inHeader || error.compare(0, 8, "fuzz.rc:") == 0);
    size_t at = inHeader ? 6 : 8;
    long line = 0;
    while (at < error.size() && error[at] >= '0' && error[at] <= '9' && line < 100000000)
        line = line * 10 + (error[at++] - '0');
    REQUIRE(line >= 1 && line <= LineCount(inHeader ? IdsHeader : text));
    REQUIRE(error.compare(at, 2, ": ") == 0 && error.size() > at + 2);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CompiledResources compiled;
    std::string error;
    if (!ParseResourceScript(text, "fuzz.rc", compiled.Script, error, ReaderFor(text))) {
        CheckError(error, text);
        return 0;
    }
    CheckScript(compiled.Script);
    // The icon files are not read here; a blank image stands for each.
    DecodedIcon blank;
    blank.Width = blank.Height = IconSize;
    blank.Palette.assign(1, 0);
    blank.Pixels.assign(IconSize * IconSize, 0);
    blank.Mask.assign(IconSize * IconSize, 0);
    compiled.Icons.assign(compiled.Script.Icons.size(), blank);
    CheckGeneratedSource(WriteResourceTable(compiled, "fuzz.rc"));
    return 0;
}
