// The Windows-style application interface of our own that the program's
// user interface is written against: window classes and a message queue,
// menus with check marks, modal dialog boxes built from resource templates,
// and device-context drawing with mapping modes.
//
// This header is the whole contract between the program and the layer. Every
// handle is a 16-bit number naming an entry of one of the layer's tables;
// LPARAM is pointer-sized because messages such as WM_GETTEXT carry a buffer
// address in it. Numeric values of constants are the layer's own except the
// few the program's resource script and commands rely on (CS_HREDRAW |
// CS_VREDRAW = 3, IDOK 1, IDCANCEL 2).
//
// Place in the layer's module order (docs/architecture.md): the interface at
// the top of the stack, implemented piecewise by the modules (gdi: device
// contexts and drawing; user: classes, windows, painting, the queue; menu;
// dialog), whose headers include it for its types and constants.
#pragma once

#include <cstdint>

// ---- Basic types -----------------------------------------------------------

using BOOL = int16_t;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint16_t;
using WPARAM = uint16_t;
using LPARAM = intptr_t;
using LRESULT = int32_t;
using ATOM = uint16_t;
using COLORREF = uint32_t;
using LPSTR = char*;
using LPCSTR = const char*;

using HANDLE = uint16_t;
using HWND = HANDLE;
using HINSTANCE = HANDLE;
using HMENU = HANDLE;
using HDC = HANDLE;
using HGDIOBJ = HANDLE;
using HPEN = HANDLE;
using HBRUSH = HANDLE;
using HFONT = HANDLE;
using HICON = HANDLE;
using HCURSOR = HANDLE;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);

struct POINT {
    int16_t x, y;
};

struct RECT {
    int16_t left, top, right, bottom;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};

struct WNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

constexpr COLORREF RGB(int r, int g, int b) {
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) {
    return c & 0xFF;
}
constexpr int GetGValue(COLORREF c) {
    return (c >> 8) & 0xFF;
}
constexpr int GetBValue(COLORREF c) {
    return (c >> 16) & 0xFF;
}

constexpr WORD LOWORD(LPARAM v) {
    return static_cast<WORD>(v & 0xFFFF);
}
constexpr WORD HIWORD(LPARAM v) {
    return static_cast<WORD>((v >> 16) & 0xFFFF);
}
constexpr LPARAM MAKELPARAM(int lo, int hi) {
    return static_cast<LPARAM>(static_cast<uint32_t>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)));
}

// Resource identifiers given as numbers rather than names.
inline LPCSTR MAKEINTRESOURCE(int id) {
    return reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(id));
}
inline bool IS_INTRESOURCE(LPCSTR name) {
    return reinterpret_cast<uintptr_t>(name) < 0x10000;
}

// ---- Constants -------------------------------------------------------------

// Class styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008; // a second click soon after the first: WM_LBUTTONDBLCLK

// Window styles (high word) and the styles of dialogs and controls (low word).
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_BORDER = 0x00100000;
constexpr DWORD WS_DLGFRAME = 0x00200000;
constexpr DWORD WS_CAPTION = WS_BORDER | WS_DLGFRAME;
constexpr DWORD WS_MINIMIZEBOX = 0x00400000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00800000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

constexpr DWORD DS_MODALFRAME = 0x0080;

constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_CENTER = 0x0001;
constexpr DWORD SS_RIGHT = 0x0002;
constexpr DWORD SS_ICON = 0x0003;

constexpr DWORD BS_PUSHBUTTON = 0x0000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;

constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;

constexpr int16_t CW_USEDEFAULT = INT16_MIN;

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;

// Messages.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_CANCELMODE = 0x001F; // the window lost the focus: an open menu closes
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;

// System commands.
constexpr WPARAM SC_CLOSE = 0xF060;

// Dialog results and the default command identifiers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// PeekMessage options.
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// Menu flags, for CheckMenuItem and the MENU resource.
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002; // "inactive": normal text, never selectable
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_SEPARATOR = 0x0800;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int SYSTEM_FONT = 13;

// Mapping modes.
constexpr int MM_TEXT = 1;
constexpr int MM_ANISOTROPIC = 8;

// Pen styles.
constexpr int PS_SOLID = 0;
constexpr int PS_NULL = 5;

// Cursors.
inline const LPCSTR IDC_ARROW = MAKEINTRESOURCE(32512);

// Virtual keys (wParam of the key messages).
constexpr WPARAM VK_BACK = 0x08;
constexpr WPARAM VK_TAB = 0x09;
constexpr WPARAM VK_RETURN = 0x0D;
constexpr WPARAM VK_SHIFT = 0x10;
constexpr WPARAM VK_CONTROL = 0x11;
constexpr WPARAM VK_MENU = 0x12; // Alt
constexpr WPARAM VK_ESCAPE = 0x1B;
constexpr WPARAM VK_SPACE = 0x20;
constexpr WPARAM VK_END = 0x23;
constexpr WPARAM VK_HOME = 0x24;
constexpr WPARAM VK_LEFT = 0x25;
constexpr WPARAM VK_UP = 0x26;
constexpr WPARAM VK_RIGHT = 0x27;
constexpr WPARAM VK_DOWN = 0x28;
constexpr WPARAM VK_INSERT = 0x2D;
constexpr WPARAM VK_DELETE = 0x2E;
constexpr WPARAM VK_F4 = 0x73;
constexpr WPARAM VK_F10 = 0x79;
// Letters and digits are their upper-case ASCII codes, 'A'..'Z' and '0'..'9'.

// ---- Entry point -----------------------------------------------------------

// The program's entry point. The layer owns main(), starts the backend, and
// returns WinMain's result as the exit status.
int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);

// Options the program answers before any window can open, such as --help:
// the exit status to end with at once, or -1 to go on to WinMain. The
// desktop main() asks it first.
int AnswerCommandLine(int argc, char** argv);
// Whether the command line asks for the classroom pace (--pace): every
// batch's chart shown, one per display frame. The desktop main() gives it
// to the layer.
bool PaceAsked(int argc, char** argv);

// ---- Windows and messages --------------------------------------------------

ATOM RegisterClass(const WNDCLASS* windowClass);
HICON LoadIcon(HINSTANCE instance, LPCSTR name);
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
HWND CreateWindow(LPCSTR className, LPCSTR caption, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menu, HINSTANCE instance, void* createParam);
BOOL ShowWindow(HWND window, int showCommand);
void UpdateWindow(HWND window);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
HWND SetFocus(HWND window);
HWND GetFocus();
BOOL GetClientRect(HWND window, RECT* rect);
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PeekMessage(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessage(const MSG* message);
int GetWindowText(HWND window, LPSTR buffer, int limit);
void SetWindowText(HWND window, LPCSTR text);

// ---- Menus -----------------------------------------------------------------

HMENU GetMenu(HWND window);
// Sets or clears the mark of the item with command identifier `id`; returns
// the previous state (MF_CHECKED or MF_UNCHECKED), or -1 for no such item.
int CheckMenuItem(HMENU menu, UINT id, UINT flags);
// MF_CHECKED, MF_GRAYED, MF_DISABLED flags of the item, or -1 for no such item.
int GetMenuState(HMENU menu, UINT id, UINT flags);

// ---- Dialog boxes ----------------------------------------------------------

DLGPROC MakeProcInstance(DLGPROC procedure, HINSTANCE instance);
void FreeProcInstance(DLGPROC procedure);
// Runs the dialog of template `templateName` modally over `owner` and returns
// the result given to EndDialog.
int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure);
void EndDialog(HWND dialog, int result);
HWND GetDlgItem(HWND dialog, int id);
void SetDlgItemText(HWND dialog, int id, LPCSTR text);
int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int limit);

// ---- Drawing ---------------------------------------------------------------

HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
void EndPaint(HWND window, const PAINTSTRUCT* paint);
void InvalidateRect(HWND window, const RECT* rect, BOOL erase);
void ValidateRect(HWND window, const RECT* rect);
int SetMapMode(HDC dc, int mode);
DWORD SetWindowExt(HDC dc, int x, int y);
DWORD SetViewportExt(HDC dc, int x, int y);
DWORD SetViewportOrg(HDC dc, int x, int y);
HGDIOBJ GetStockObject(int object);
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF SetBkColor(HDC dc, COLORREF color);

// ---- Further operations and values of the layer ----------------------------

// Non-client mouse messages: a click or move on a top-level window's menu
// bar; lParam holds the point in the window's surface, wParam HTMENU.
constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr WPARAM HTMENU = 5;

// Mouse message wParam flags.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;

// Control notifications, in HIWORD(lParam) of WM_COMMAND (LOWORD: the control).
constexpr WORD BN_CLICKED = 0;
constexpr WORD EN_CHANGE = 0x0300;

// Edit control messages. EM_GETSEL returns MAKELPARAM(start, end);
// EM_SETSEL takes start in LOWORD(lParam), end in HIWORD (0xFFFF: the end).
constexpr UINT EM_GETSEL = 0x0400;
constexpr UINT EM_SETSEL = 0x0401;

// Negative when the key was down at the time of the message last taken
// from the queue (VK_SHIFT, VK_CONTROL, VK_MENU).
int16_t GetKeyState(int virtualKey);
// Milliseconds on the layer's clock (the backend's), wrapping in 32 bits.
DWORD GetTickCount();
int GetWindowTextLength(HWND window);
HWND GetParent(HWND window);
int GetDlgCtrlID(HWND window);
BOOL GetWindowRect(HWND window, RECT* rect); // screen position of the client area and its size
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL IsWindowVisible(HWND window);
HWND GetActiveWindow();
HWND SetCapture(HWND window);
void ReleaseCapture();
// Enables (MF_ENABLED), grays (MF_GRAYED) or makes inactive (MF_DISABLED) an item.
constexpr UINT MF_ENABLED = 0x0000;
int EnableMenuItem(HMENU menu, UINT id, UINT flags);
BOOL FillRect(HDC dc, const RECT* rect, HBRUSH brush);
DWORD GetTextExtent(HDC dc, LPCSTR text, int count); // MAKELPARAM(width, height)
int SetBkMode(HDC dc, int mode);
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
