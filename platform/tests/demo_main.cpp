// The demo program as a real desktop program (the SDL backend's main()).
// It prints its log to standard output, at the start the places of its menu
// titles and items, and as the entry dialog opens those of its buttons in
// it, for the test that drives it with xdotool.
#include "backend/backend.h"
#include "demo_program.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace {

void PrintMenuLayout(HWND window) {
    const char* titles[] = {"File", "Shape", "Other"};
    const char* items[][2] = {{"File", "Open Entry"}, {"File", "Exit"}, {"Shape", "Normal"}};
    for (const char* t : titles) {
        platform::PixelRect r;
        int index;
        if (platform::MenuTitleRect(window, t, &r, &index))
            std::printf("title %s %d %d %d %d\n", t, r.left, r.top, r.right, r.bottom);
    }
    for (auto& it : items) {
        platform::PixelRect r, item;
        int index;
        if (platform::MenuTitleRect(window, it[0], &r, &index) &&
            platform::MenuItemRect(window, index, it[1], &item))
            std::printf("item %.*s %d %d %d %d\n", static_cast<int>(std::strcspn(it[1], " ")),
                        it[1], item.left, item.top, item.right, item.bottom);
    }
    std::fflush(stdout);
}

void PrintEntryButtons(HWND dialog) {
    const std::pair<int, const char*> buttons[] = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    RECT box, button;
    if (!GetWindowRect(dialog, &box)) return;
    for (const auto& [id, name] : buttons)
        if (GetWindowRect(GetDlgItem(dialog, id), &button))
            std::printf("control %s %d %d %d %d\n", name, button.left - box.left,
                        button.top - box.top, button.right - box.left, button.bottom - box.top);
    std::fflush(stdout);
}

} // namespace

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    Demo.echo = true;
    Demo.onStarted = PrintMenuLayout;
    Demo.onEntryOpened = PrintEntryButtons;
    return DemoMain(instance, previous, commandLine, show);
}

// The demo has no options of its own to answer.
int AnswerCommandLine(int, char**) {
    return -1;
}

// Nor a pace of its own.
bool PaceAsked(int, char**) {
    return false;
}
