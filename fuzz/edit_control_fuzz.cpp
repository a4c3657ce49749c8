// Fuzz target: the single-line edit control fed any sequence of key and mouse
// events through the headless backend. After every event the control's text
// holds only characters that can be typed and is no longer than what was put
// into it, the caret and the selection lie within the text, and WM_GETTEXT
// with any limit copies at most limit - 1 characters and a null into a buffer
// of exactly that size (the sanitizer sees any byte written past it).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_check.h"
#include "headless.h"
#include "resource_types.h"
#include "winapi.h"

// The layer looks its resources up here; the control needs none.
const ResourceTable ProgramResources = {nullptr, 0, nullptr, 0, nullptr, 0};

namespace {

constexpr const char* Caption = "Edit fuzz";
constexpr int EditId = 7;
constexpr int EditX = 10, EditY = 10;

LRESULT ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(window, message, wParam, lParam);
}

void Drain() {
    MSG message;
    for (int i = 0; i < 10000 && PeekMessage(&message, 0, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&message);
        DispatchMessage(&message);
    }
}

std::string TextOf(HWND edit) {
    const int length = GetWindowTextLength(edit);
    // WM_GETTEXT's limit is 16 bits: longer text could not be read back whole.
    REQUIRE(length < 0xFFFF);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    REQUIRE(SendMessage(edit, WM_GETTEXT, static_cast<WPARAM>(text.size()),
                        reinterpret_cast<LPARAM>(text.data())) == length);
    text.resize(static_cast<size_t>(length));
    return text;
}

// WM_GETTEXT into a heap buffer of exactly `limit` bytes.
void CheckGetText(HWND edit, const std::string& text, WPARAM limit) {
    std::unique_ptr<char[]> buffer(new char[std::max<size_t>(limit, 1)]);
    std::memset(buffer.get(), 0x5A, std::max<size_t>(limit, 1));
    const LRESULT copied =
        SendMessage(edit, WM_GETTEXT, limit, reinterpret_cast<LPARAM>(buffer.get()));
    if (limit == 0) {
        REQUIRE(copied == 0 && buffer[0] == 0x5A);
        return;
    }
    const size_t expected = std::min<size_t>(text.size(), limit - 1u);
    REQUIRE(copied == static_cast<LRESULT>(expected));
    REQUIRE(std::memcmp(buffer.get(), text.data(), expected) == 0 && buffer[expected] == '\0');
}

void CheckControl(HWND edit, size_t longestPossible) {
    const std::string text = TextOf(edit);
    REQUIRE(text.size() <= longestPossible);
    for (char c : text) REQUIRE(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    const LRESULT selection = SendMessage(edit, EM_GETSEL, 0, 0);
    const size_t start = LOWORD(selection), end = HIWORD(selection);
    REQUIRE(start <= end && end <= text.size());
}

// Keys the control handles, and a few it must ignore.
constexpr WPARAM Keys[] = {VK_LEFT,   VK_RIGHT, VK_HOME,  VK_END,   VK_DELETE, VK_BACK,
                           VK_INSERT, 'A',      'C',      'V',      'X',       VK_RETURN,
                           VK_TAB,    VK_UP,    VK_SPACE, VK_ESCAPE};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    headless::Session session;
    WNDCLASS parentClass{};
    parentClass.lpfnWndProc = ParentProc;
    parentClass.hbrBackground = GetStockObject(WHITE_BRUSH);
    parentClass.lpszClassName = "EditFuzzParent";
    RegisterClass(&parentClass);
    HWND parent = CreateWindow("EditFuzzParent", Caption, WS_OVERLAPPEDWINDOW, 0, 0, 400, 120, 0, 0,
                               1, nullptr);
    // With ES_AUTOHSCROLL the text may grow past the box; without, never.
    const uint8_t shape = in.Byte();
    const DWORD style =
        WS_CHILD | WS_VISIBLE | ((shape & 1) ? ES_AUTOHSCROLL : 0) | ((shape & 2) ? WS_BORDER : 0);
    const int width = 4 + in.Byte();
    HWND edit = CreateWindow("EDIT", "", style, EditX, EditY, width, 16, parent,
                             static_cast<HMENU>(EditId), 1, nullptr);
    ShowWindow(parent, SW_SHOW);
    SetFocus(edit);
    Drain();

    size_t longestPossible = 0; // what typing and pasting could have put there
    size_t longestSeen = 0;     // bounds what the clipboard can hold
    while (!in.Done()) {
        const uint8_t op = in.Byte();
        const unsigned modifiers = (op >> 4) & (headless::ModShift | headless::ModCtrl);
        const int x = EditX - 8 + in.Byte();
        const int y = EditY - 4 + (in.Byte() & 31);
        switch (op & 15) {
        case 0:
        case 1:
        case 2: {
            const WPARAM key = Keys[in.Byte() % std::size(Keys)];
            // A printable key types its character as well; a paste adds
            // at most what was ever copied.
            longestPossible += 1;
            if (key == 'V' || key == VK_INSERT) longestPossible += longestSeen;
            headless::Inject(headless::Key(key, modifiers));
            break;
        }
        case 3:
        case 4: {
            std::string typed(1 + in.Byte() % 4, ' ');
            for (char& c : typed) c = static_cast<char>(in.Byte());
            longestPossible += typed.size();
            headless::Inject(headless::TypeText(typed));
            break;
        }
        case 5:
            headless::Inject(headless::Click(Caption, x, y, modifiers));
            break;
        case 6:
            headless::Inject(headless::MouseDown(Caption, x, y, modifiers));
            break;
        case 7:
            headless::Inject(headless::MouseMove(Caption, x, y));
            break;
        case 8:
            headless::Inject(headless::MouseUp(Caption, x, y, modifiers));
            break;
        case 9:
            headless::Inject(headless::DoubleClick(Caption, x, y));
            break;
        case 10:
            SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(in.Byte() | (x << 8), in.Byte() | (y << 8)));
            break;
        case 11: {
            const WPARAM limit = static_cast<WPARAM>(in.Byte() % 40);
            CheckGetText(edit, TextOf(edit), limit);
            break;
        }
        case 12:
            headless::Inject(headless::ResizeWindow(Caption, 100 + x, 40 + y));
            break;
        default:
            headless::Inject(headless::Key(VK_TAB, modifiers));
            break;
        }
        Drain();
        CheckControl(edit, longestPossible);
        longestSeen = std::max(longestSeen, TextOf(edit).size());
    }
    const std::string text = TextOf(edit);
    for (WPARAM limit : {WPARAM{0}, WPARAM{1}, static_cast<WPARAM>(text.size()),
                         static_cast<WPARAM>(text.size() + 1), WPARAM{0xFFFF}})
        CheckGetText(edit, text, limit);
    return 0;
}
