// Menus: the menu bar of a top-level window, built from a MENU resource, its
// pop-ups, check marks, grayed and inactive items, and the modal loop that
// runs while a menu is open.
//
// Inactive items (MF_DISABLED without MF_GRAYED) are drawn in normal text and
// grayed ones (MF_GRAYED) in gray; neither is ever highlighted or chosen.
//
// While a menu is open the loop here takes the messages: mouse and keys go to
// the menu, everything else (paint, posted messages) is dispatched as usual,
// and the program's own loop, with its idle step, does not run. The command
// chosen is posted to the window as WM_COMMAND once the menu has closed.
//
// The pop-up is drawn over the window's surface when it is shown (it does not
// touch the window's own pixels), so closing it needs no repaint.
#include "menu/menu.h"

#include "resource/resource_types.h"

#include <algorithm>
#include <cassert>
#include <cctype>

namespace platform {

namespace {

// Render and RunLoop need both of these before their definitions, which come further down, after
// MenuOf.
void DrawMenuBar(WindowRecord* top, int highlighted);
int MenuTitleForMnemonic(HMENU menu, char ch);

// Added on each side of a title, so a bar title takes its text width plus 16 pixels.
constexpr int TitlePad = 8;
constexpr int CheckColumn = 20;
constexpr int ItemPadRight = 24;
constexpr int SeparatorHeight = 8;

// A freed place is taken again: the table holds no more menus than are alive.
HMENU NewMenu() {
    std::vector<std::unique_ptr<MenuRecord>>& menus = TheMenuTables().menus;
    for (size_t i = 0; i < menus.size(); ++i)
        if (!menus[i]) {
            // The handle is MenuBase plus the index, so a menu put in a freed place gets the
            // handle the freed one had. A handle kept past its menu's end can therefore come to
            // name another menu.
            menus[i] = std::make_unique<MenuRecord>();
            return static_cast<HMENU>(MenuBase + i);
        }
    // The limit matters only when the table has to grow; 0 tells the caller that no menu was made.
    if (menus.size() >= MaxMenus) return 0;
    menus.push_back(std::make_unique<MenuRecord>());
    return static_cast<HMENU>(MenuBase + menus.size() - 1);
}

// Frees a menu and its pop-ups, as the window that has it is destroyed; one
// that an open menu loop still shows is left to the layer's reset.
void DestroyMenuOf(HMENU menu) {
    MenuRecord* m = MenuOf(menu);
    if (!m || TheMenuTables().loopDepth > 0) return;
    // Pop-ups go first, because their handles are found only through this record's items. The
    // reset then leaves an empty place rather than removing it, so the indexes behind all other
    // handles stay right.
    for (const MenuItem& item : m->items)
        if (item.popup) DestroyMenuOf(item.popup);
    TheMenuTables().menus[menu - MenuBase].reset();
}

// Builds a menu from a resource's items and recurses for each pop-up. Returns 0 when the table is
// full; a pop-up that fails that way leaves its item in the menu with a popup of 0.
HMENU BuildMenu(const MenuItemResource* items, int count) {
    HMENU h = NewMenu();
    if (!h) return 0;
    for (int i = 0; i < count; ++i) {
        const MenuItemResource& r = items[i];
        MenuItem item;
        item.text = r.Text ? r.Text : "";
        item.id = r.Id;
        item.flags = r.Flags;
        // An entry without text becomes a separator whatever its own flags say, so drawing, lookup
        // and selection all skip it.
        if (!r.Text) item.flags |= MF_SEPARATOR;
        if (r.Flags & MF_POPUP) item.popup = BuildMenu(r.Items, r.ItemCount);
        MenuOf(h)->items.push_back(item);
    }
    return h;
}

// Searches depth first for a command id. An item with a pop-up is never matched itself, only what
// lies below it, and separators are passed over. The pointer leads into the menu's own item list,
// so it must not be kept once that menu is changed or freed.
MenuItem* FindItem(HMENU menu, UINT id) {
    MenuRecord* m = MenuOf(menu);
    if (!m) return nullptr;
    for (auto& item : m->items) {
        if (item.popup) {
            if (MenuItem* found = FindItem(item.popup, id)) return found;
        } else if (!(item.flags & MF_SEPARATOR) && item.id == id) {
            return &item;
        }
    }
    return nullptr;
}

// Gives the upper-case character after the first single '&', or 0 if there is none. A doubled '&&'
// stands for a plain ampersand and is stepped over: "Save && E&xit" gives 'X'. A '&' at the very
// end marks nothing.
char Mnemonic(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '&') {
            if (text[i + 1] == '&') {
                ++i;
                continue;
            }
            return static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
        }
    return 0;
}

// Drops the mnemonic marks and lowers the case for comparing: "E&xit" becomes "exit" and "A && B"
// becomes "a & b", since the character after a '&' is copied without being tested again.
std::string Plain(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    }
    return out;
}

// True when the item's text begins with the wanted text, so "ex" matches "E&xit". An empty wanted
// text matches nothing; without that test it would match every item.
bool TextMatches(const std::string& itemText, const std::string& wanted) {
    std::string a = Plain(itemText), b = Plain(wanted);
    return !b.empty() && a.compare(0, b.size(), b) == 0;
}

// Decides for mouse, arrow keys and mnemonics alike what may be highlighted or chosen.
bool Selectable(const MenuItem& item) {
    return !(item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED));
}

// One line of titles; a bar is as many lines as its titles need, and a rule
// below them.
int LineHeight() {
    return Metrics(SystemFont).height + 5;
}
int ItemHeight() {
    return Metrics(SystemFont).height + 4;
}

// Title rectangles of the bar in a window `width` pixels wide, in surface
// coordinates: a title that would reach past the right edge starts a new
// line, as the platform's menu bars wrap.
std::vector<PixelRect> TitleRects(HMENU bar, int width) {
    std::vector<PixelRect> rects;
    MenuRecord* m = MenuOf(bar);
    if (!m) return rects;
    int x = 2, y = 0, h = LineHeight();
    for (auto& item : m->items) {
        int w = MnemonicTextWidth(SystemFont, item.text) + 2 * TitlePad;
        // The test on x keeps a title that is wider than the window on the line it starts, instead
        // of leaving an empty line above it. In a window 100 wide, a title of 60 spans 2 to 62; a
        // next one of 50 would reach 112, so it starts again at 2 one line lower.
        if (x > 2 && x + w > width) {
            x = 2;
            y += h;
        }
        // One rectangle is added per item, so callers can use the same index for titles and menu
        // items.
        rects.push_back({x, y, x + w, y + h});
        x += w;
    }
    return rects;
}

std::vector<PixelRect> TitleRects(const WindowRecord* top) {
    return TitleRects(top->menu, top->width);
}

// Where an open pop-up lies. The item rectangles match the pop-up's items index for index,
// separators included; with no pop-up to lay out, both members stay empty.
struct PopupLayout {
    PixelRect box; // surface coordinates
    std::vector<PixelRect> items;
};

// Computes the pop-up's place afresh from the menu and the window each time. Drawing, hit testing
// and MenuItemRect all go through it, so they agree on where an item is.
PopupLayout LayoutPopup(WindowRecord* top, HMENU bar, int title) {
    PopupLayout p;
    MenuRecord* m = MenuOf(bar);
    if (!m || title < 0 || title >= static_cast<int>(m->items.size())) return p;
    MenuRecord* pop = MenuOf(m->items[title].popup);
    if (!pop) return p;
    int width = 0;
    for (auto& item : pop->items)
        if (!(item.flags & MF_SEPARATOR))
            width = std::max(width, MnemonicTextWidth(SystemFont, item.text));
    // Room for the check marks on the left, padding on the right, and one pixel of frame on each
    // side.
    width += CheckColumn + ItemPadRight + 2;
    auto titles = TitleRects(bar, top->width);
    int x = titles[title].left, y = titles[title].bottom + 1;
    const int surfaceWidth = top->canvas.pixels.width;
    // Shifts a pop-up that would pass the right edge to the left, but never beyond 0: one 120 wide
    // at x 200 on a surface of 300 moves to 180.
    if (x + width > surfaceWidth) x = std::max(0, surfaceWidth - width);
    int cy = y + 2;
    for (auto& item : pop->items) {
        int h = (item.flags & MF_SEPARATOR) ? SeparatorHeight : ItemHeight();
        // Items sit one pixel inside the box at the sides, which leaves the frame uncovered by a
        // highlight.
        p.items.push_back({x + 1, cy, x + width - 1, cy + h});
        cy += h;
    }
    p.box = {x, y, x + width, cy + 2};
    return p;
}

void DrawCheck(Surface& s, const PixelRect& clip, int x, int y, uint32_t rgb) {
    // A tick in a 9 x 7 box.
    static const int pts[][2] = {{0, 3}, {1, 4}, {2, 5}, {3, 6}, {4, 5},
                                 {5, 4}, {6, 3}, {7, 2}, {8, 1}, {9, 0}};
    // Each point paints a column one pixel wide and two high, going down to column 3 and then up
    // to column 9.
    for (auto& p : pts) FillSurface(s, clip, {x + p[0], y + p[1], x + p[0] + 1, y + p[1] + 2}, rgb);
}

} // namespace

// The state of the open menu.
struct MenuLoop {
    // Kept as a handle, not a pointer, so the loop can notice when the window has been destroyed.
    HWND window = 0;
    HMENU bar = 0;
    // The highlighted title, or -1 for none. It can be set while `open` is false: the keyboard can
    // move along the bar with no pop-up shown.
    int title = -1;
    bool open = false;
    // The highlighted item of the pop-up, or -1 for none.
    int item = -1;
};

namespace {

// Draws the whole menu from the state: the bar with its highlight, then the pop-up into the
// overlay. It changes nothing in the state, so whoever alters the state has to call it afterwards.
void Render(const MenuLoop& s) {
    WindowRecord* top = WindowOf(s.window);
    if (!top) return;
    DrawMenuBar(top, s.title);
    SurfaceOverlay& overlay = TheUserTables().overlay;
    // Hidden first, so that a closed menu or a title without a pop-up leaves none on show. It is
    // shown again only after its pixels are complete.
    overlay.shown = false;
    if (s.open && s.title >= 0) {
        PopupLayout p = LayoutPopup(top, s.bar, s.title);
        MenuRecord* pop = MenuOf(MenuOf(s.bar)->items[s.title].popup);
        if (pop && !IsEmpty(p.box)) {
            overlay.window = s.window;
            overlay.x = p.box.left;
            overlay.y = p.box.top;
            int w = p.box.right - p.box.left, h = p.box.bottom - p.box.top;
            Surface& o = overlay.pixels;
            o.scale = top->canvas.pixels.scale;
            o.Resize(w, h, 0xFFFFFF);
            PixelRect all{0, 0, w, h};
            FrameSurface(o, all, all, 0x000000, 1);
            int th = Metrics(SystemFont).height;
            for (size_t i = 0; i < pop->items.size(); ++i) {
                const MenuItem& item = pop->items[i];
                PixelRect r = p.items[i];
                // The layout is in surface coordinates and the overlay has its own origin: with
                // the box at 30, an item starting at 31 is drawn from 1.
                r.left -= p.box.left;
                r.right -= p.box.left;
                r.top -= p.box.top;
                r.bottom -= p.box.top;
                if (item.flags & MF_SEPARATOR) {
                    int my = (r.top + r.bottom) / 2;
                    FillSurface(o, all, {r.left + 2, my, r.right - 2, my + 1}, ShadowColor);
                    continue;
                }
                bool hot = static_cast<int>(i) == s.item && Selectable(item);
                uint32_t fg = (item.flags & MF_GRAYED) ? GrayTextColor : 0x000000;
                if (hot) {
                    FillSurface(o, all, r, HighlightColor);
                    fg = 0xFFFFFF;
                }
                // Centres the text in the row. As an item is 4 pixels taller than the font, this
                // puts it 2 below the top.
                int ty = r.top + (r.bottom - r.top - th) / 2;
                if (item.flags & MF_CHECKED) DrawCheck(o, all, r.left + 5, ty + th / 2 - 4, fg);
                DrawMnemonicText(o, all, r.left + CheckColumn, ty, SystemFont, item.text, fg);
            }
            overlay.shown = true;
        }
    }
    // DrawMenuBar returns early for a bar without height, so the change to the overlay is marked
    // here in any case.
    MarkDirty(top);
}

// The pop-up of the current title; null when no title is highlighted or the title has none. While
// `open` is true the loop relies on it being there.
MenuRecord* PopupOf(const MenuLoop& s) {
    MenuRecord* bar = MenuOf(s.bar);
    if (!bar || s.title < 0 || s.title >= static_cast<int>(bar->items.size())) return nullptr;
    return MenuOf(bar->items[s.title].popup);
}

// Steps through the pop-up, wrapping at both ends, and returns the next selectable item or -1.
// From -1 going down, the first one tried is 0; from 0 going up among 4 items, ((0 - 1) % 4 + 4) %
// 4 gives 3, the last. The starting item itself is tried last, so a lone selectable item stays
// highlighted.
int NextSelectable(const MenuLoop& s, int from, int step) {
    MenuRecord* pop = PopupOf(s);
    if (!pop || pop->items.empty()) return -1;
    int n = static_cast<int>(pop->items.size());
    int i = from;
    for (int k = 0; k < n; ++k) {
        i = ((i + step) % n + n) % n;
        if (Selectable(pop->items[i])) return i;
    }
    return -1;
}

// Moves to a title and opens its pop-up if it has one. The title must be set first, since PopupOf
// and NextSelectable read it. It draws nothing; Render or RunLoop follows.
void OpenTitle(MenuLoop& s, int title, bool highlightFirst) {
    s.title = title;
    s.open = PopupOf(s) != nullptr;
    s.item = s.open && highlightFirst ? NextSelectable(s, -1, 1) : -1;
}

// The title under a point, or -1. Right and bottom edges are excluded, so a point on the border of
// two titles belongs to one only.
int TitleAt(const MenuLoop& s, int x, int y) {
    WindowRecord* top = WindowOf(s.window);
    if (!top) return -1;
    auto titles = TitleRects(s.bar, top->width);
    for (size_t i = 0; i < titles.size(); ++i)
        if (x >= titles[i].left && x < titles[i].right && y >= titles[i].top &&
            y < titles[i].bottom)
            return static_cast<int>(i);
    return -1;
}

// -2: outside the pop-up; -1: inside but on no item; else the item.
int ItemAt(const MenuLoop& s, int x, int y) {
    if (!s.open) return -2;
    WindowRecord* top = WindowOf(s.window);
    PopupLayout p = LayoutPopup(top, s.bar, s.title);
    if (x < p.box.left || x >= p.box.right || y < p.box.top || y >= p.box.bottom) return -2;
    for (size_t i = 0; i < p.items.size(); ++i)
        if (x >= p.items[i].left && x < p.items[i].right && y >= p.items[i].top &&
            y < p.items[i].bottom)
            return static_cast<int>(i);
    // The frame and the narrow gaps around the items: inside, so a click here does not close the
    // menu.
    return -1;
}

// The mouse held by the open menu's window, so that a click outside it ends
// the menu.
void CaptureMouseFor(HWND window, bool capture) {
    WindowRecord* top = WindowOf(window);
    if (top && top->native && CurrentBackend())
        CurrentBackend()->CaptureMouse(top->native, capture);
}

// Runs the open menu until something is chosen or it is cancelled, and returns the chosen id or 0.
// The state belongs to the caller and must already hold the title to start from.
UINT RunLoop(MenuLoop& s) {
    MenuTables& menus = TheMenuTables();
    // One menu loop at a time: the trackers return while one runs.
    assert(menus.loopDepth == 0 && !menus.open);
    // From here the trackers refuse to start and DestroyMenuOf frees nothing, so the menu's
    // records outlive the messages dispatched below.
    ++menus.loopDepth;
    // Points at the caller's local state, so it has to be cleared before this function returns.
    menus.open = &s;
    CaptureMouseFor(s.window, true);
    Render(s);
    UINT chosen = 0;
    bool done = false;
    int titleCount = static_cast<int>(MenuOf(s.bar)->items.size());
    while (!done) {
        // A message dispatched below may have destroyed the window or asked the program to quit,
        // so both are checked before each message.
        if (QuitPending() || !WindowOf(s.window)) break;
        MSG m;
        if (!ModalNextMessage(&m)) continue;
        WindowRecord* target = TopLevelOf(m.hwnd);
        // Compared by top-level window, because a mouse message may be addressed to a window
        // inside it.
        bool ours = target && target->handle == s.window;
        switch (m.message) {
        case WM_MOUSEMOVE:
        case WM_NCMOUSEMOVE: {
            if (!ours) break;
            int t = TitleAt(s, m.pt.x, m.pt.y);
            // With a pop-up open, sliding along the bar switches to the title under the mouse.
            // With none open, moving over the bar changes nothing.
            if (t >= 0 && t != s.title && s.open) {
                OpenTitle(s, t, false);
                Render(s);
                break;
            }
            int i = ItemAt(s, m.pt.x, m.pt.y);
            // An item index of 0 or more means a pop-up was laid out, so PopupOf is not null here.
            // Separators and unavailable items clear the highlight.
            int hot = i >= 0 && Selectable(PopupOf(s)->items[i]) ? i : -1;
            if (i != -2 || hot != s.item) {
                if (i == -2) break; // outside: keep the keyboard's highlight
                s.item = hot;
                Render(s);
            }
            break;
        }
        case WM_LBUTTONDOWN:
        case WM_NCLBUTTONDOWN: {
            // A press in another window only ends the menu; the press is not passed on.
            if (!ours) {
                done = true;
                break;
            }
            int t = TitleAt(s, m.pt.x, m.pt.y);
            if (t >= 0) {
                // A second press on the open title closes the menu.
                if (t == s.title && s.open) {
                    done = true;
                } else {
                    OpenTitle(s, t, false);
                    Render(s);
                }
                break;
            }
            if (ItemAt(s, m.pt.x, m.pt.y) == -2) done = true;
            break;
        }
        case WM_LBUTTONUP: {
            if (!ours) break;
            // Choosing happens on release, so both click-click and press-drag-release work: after
            // a press on a title, letting go there is outside the pop-up and leaves the menu open.
            int i = ItemAt(s, m.pt.x, m.pt.y);
            if (i >= 0 && Selectable(PopupOf(s)->items[i])) {
                chosen = PopupOf(s)->items[i].id;
                done = true;
            }
            break;
        }
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            switch (m.wParam) {
            case VK_LEFT:
            case VK_RIGHT: {
                int t = s.title < 0 ? 0 : s.title;
                // The count is added before the remainder so that going left from the first title
                // wraps: with 3 titles, (0 - 1 + 3) % 3 is 2.
                t = (t + (m.wParam == VK_RIGHT ? 1 : -1) + titleCount) % titleCount;
                // An open menu opens the neighbour's pop-up; a closed one only moves the highlight
                // along the bar.
                if (s.open)
                    OpenTitle(s, t, true);
                else
                    s.title = t;
                Render(s);
                break;
            }
            case VK_DOWN:
            case VK_UP:
                if (!s.open) {
                    OpenTitle(s, s.title < 0 ? 0 : s.title, true);
                    // OpenTitle highlights the first item; opening with the up key starts at the
                    // last selectable one instead.
                    if (m.wParam == VK_UP) s.item = NextSelectable(s, 0, -1);
                } else {
                    // With nothing highlighted, these starting points make the down key land on
                    // the first selectable item and the up key on the last.
                    int from = s.item < 0 ? (m.wParam == VK_DOWN ? -1 : 0) : s.item;
                    s.item = NextSelectable(s, from, m.wParam == VK_DOWN ? 1 : -1);
                }
                Render(s);
                break;
            case VK_RETURN:
                // With the pop-up open but no item highlighted, Enter does nothing.
                if (s.open && s.item >= 0) {
                    chosen = PopupOf(s)->items[s.item].id;
                    done = true;
                } else if (!s.open) {
                    OpenTitle(s, s.title < 0 ? 0 : s.title, true);
                    Render(s);
                }
                break;
            case VK_ESCAPE:
                // Escape goes back one step at a time: first the pop-up closes and its title stays
                // highlighted, then a second press leaves the menu.
                if (s.open) {
                    s.open = false;
                    s.item = -1;
                    Render(s);
                } else {
                    done = true;
                }
                break;
            case VK_MENU:
            case VK_F10:
                done = true;
                break;
            default:
                // Turns a key pressed with Alt into WM_SYSCHAR, which then comes back to this loop
                // as a mnemonic.
                if (m.message == WM_SYSKEYDOWN) TranslateMessage(&m);
                break;
            }
            break;
        case WM_CHAR:
        case WM_SYSCHAR: {
            char ch = static_cast<char>(std::toupper(static_cast<unsigned char>(m.wParam)));
            // Escape, Enter, Tab and Backspace as characters are not mnemonics; Escape and Enter
            // have already acted as key presses.
            if (ch == 27 || ch == 13 || ch == 9 || ch == 8) break;
            if (s.open) {
                MenuRecord* pop = PopupOf(s);
                for (size_t i = 0; i < pop->items.size(); ++i)
                    if (!(pop->items[i].flags & MF_SEPARATOR) &&
                        Mnemonic(pop->items[i].text) == ch) {
                        // The first item with this mnemonic settles the matter: if it is
                        // unavailable, the menu stays open and later items are not tried.
                        if (Selectable(pop->items[i])) {
                            chosen = pop->items[i].id;
                            done = true;
                        }
                        break;
                    }
            } else {
                int t = MenuTitleForMnemonic(s.bar, ch);
                if (t >= 0) {
                    OpenTitle(s, t, true);
                    Render(s);
                }
            }
            break;
        }
        case WM_CANCELMODE:
            if (ours) done = true;
            break;
        // Dropped here, so the program's windows do not get the second half of input that the menu
        // took.
        case WM_KEYUP:
        case WM_SYSKEYUP:
        case WM_LBUTTONDBLCLK:
            break;
        default:
            DispatchMessage(&m);
            break;
        }
    }
    CaptureMouseFor(s.window, false);
    TheUserTables().overlay.shown = false;
    menus.open = nullptr;
    // The window may be gone by now; if not, its bar is drawn once more without a highlight.
    if (WindowRecord* top = WindowOf(s.window)) {
        DrawMenuBar(top, -1);
        MarkDirty(top);
    }
    --menus.loopDepth;
    // Posted, not sent, and only after the depth is back down, so the command's handler runs
    // outside this loop and may open a menu itself. An id of 0 counts as no choice.
    if (chosen && WindowOf(s.window)) PostMessage(s.window, WM_COMMAND, chosen, 0);
    return chosen;
}

} // namespace

// Looks up a menu's record. Handles below MenuBase, past the table's end or of a freed menu give
// null, which callers take to mean that there is no menu.
MenuRecord* MenuOf(HMENU menu) {
    const std::vector<std::unique_ptr<MenuRecord>>& menus = TheMenuTables().menus;
    if (menu < MenuBase) return nullptr;
    size_t i = menu - MenuBase;
    return i < menus.size() ? menus[i].get() : nullptr;
}

namespace {

HMENU LoadMenuFromResource(const char* name) {
    const MenuResource* r = FindMenuResource(name);
    if (!r) return 0;
    return BuildMenu(r->Items, r->ItemCount);
}

// Height of the bar at a given width, including the rule: two lines of 20 pixels give 41. A menu
// without titles still gets one line, and no menu gives 0.
int BarHeight(HMENU menu, int width) {
    if (!MenuOf(menu)) return 0;
    auto titles = TitleRects(menu, width);
    return (titles.empty() ? LineHeight() : titles.back().bottom) + 1;
}

// Paints the bar into the window's surface; `highlighted` is a title's index, or -1 for none.
void DrawMenuBar(WindowRecord* top, int highlighted) {
    if (!top || !top->menu || top->menuBarHeight <= 0) return;
    Surface& s = Rasterised(top->canvas);
    PixelRect bar{0, 0, s.width, top->menuBarHeight};
    FillSurface(s, bar, bar, 0xFFFFFF);
    // The rule fills the last row, the one pixel that BarHeight adds below the titles.
    FillSurface(s, bar, {0, bar.bottom - 1, s.width, bar.bottom}, 0x000000);
    MenuRecord* m = MenuOf(top->menu);
    auto titles = TitleRects(top);
    int th = Metrics(SystemFont).height;
    for (size_t i = 0; i < titles.size(); ++i) {
        uint32_t fg = (m->items[i].flags & MF_GRAYED) ? GrayTextColor : 0x000000;
        if (static_cast<int>(i) == highlighted) {
            FillSurface(s, bar, titles[i], HighlightColor);
            fg = 0xFFFFFF;
        }
        DrawMnemonicText(s, bar, titles[i].left + TitlePad, titles[i].top + (LineHeight() - th) / 2,
                         SystemFont, m->items[i].text, fg);
    }
    MarkDirty(top);
}

// The first title with this mnemonic in either case, or -1. It raises the case itself because the
// window code also calls it, through the handler table.
int MenuTitleForMnemonic(HMENU menu, char ch) {
    MenuRecord* m = MenuOf(menu);
    if (!m) return -1;
    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    for (size_t i = 0; i < m->items.size(); ++i)
        if (Mnemonic(m->items[i].text) == ch) return static_cast<int>(i);
    return -1;
}

// Opens the title at a point and returns only when the menu has closed. A point on no title starts
// no loop.
void TrackMenuByMouse(HWND window, int x, int y) {
    WindowRecord* top = WindowOf(window);
    if (!top || !top->menu || TheMenuTables().loopDepth > 0) return;
    MenuLoop s;
    s.window = window;
    s.bar = top->menu;
    int t = TitleAt(s, x, y);
    if (t < 0) return;
    OpenTitle(s, t, false);
    RunLoop(s);
}

// Starts the menu from the keyboard, either with the title's pop-up open and its first selectable
// item highlighted, or with just the title highlighted.
void TrackMenuByKeyboard(HWND window, int title, bool open) {
    WindowRecord* top = WindowOf(window);
    if (!top || !top->menu || TheMenuTables().loopDepth > 0) return;
    MenuLoop s;
    s.window = window;
    s.bar = top->menu;
    if (open)
        OpenTitle(s, title, true);
    else
        s.title = title;
    RunLoop(s);
}

} // namespace

// Hands the menu functions to the window code, which reaches them through these pointers.
// ResetLayer replaces the whole context, pointers included, so it has to call this again
// afterwards.
void InstallMenuBar() {
    MenuBarHandlers& bar = TheUserTables().menuBar;
    bar.load = LoadMenuFromResource;
    bar.destroy = DestroyMenuOf;
    bar.height = BarHeight;
    bar.draw = DrawMenuBar;
    bar.trackByMouse = TrackMenuByMouse;
    bar.trackByKeyboard = TrackMenuByKeyboard;
    bar.titleForMnemonic = MenuTitleForMnemonic;
}

// Finds a bar title by the start of its text, so "file" finds "&File"; the first match wins.
// `rect` is required and `index` may be null; neither is written when nothing matches.
bool MenuTitleRect(HWND window, const std::string& title, PixelRect* rect, int* index) {
    WindowRecord* top = WindowOf(window);
    if (!top || !top->menu) return false;
    MenuRecord* m = MenuOf(top->menu);
    auto titles = TitleRects(top);
    for (size_t i = 0; i < titles.size(); ++i)
        if (TextMatches(m->items[i].text, title)) {
            *rect = titles[i];
            if (index) *index = static_cast<int>(i);
            return true;
        }
    return false;
}

// Gives an item's rectangle in surface coordinates, worked out from the layout, so the pop-up need
// not be open.
bool MenuItemRect(HWND window, int title, const std::string& item, PixelRect* rect) {
    WindowRecord* top = WindowOf(window);
    if (!top || !top->menu) return false;
    MenuRecord* m = MenuOf(top->menu);
    if (title < 0 || title >= static_cast<int>(m->items.size())) return false;
    MenuRecord* pop = MenuOf(m->items[title].popup);
    if (!pop) return false;
    PopupLayout p = LayoutPopup(top, top->menu, title);
    for (size_t i = 0; i < pop->items.size(); ++i)
        if (!(pop->items[i].flags & MF_SEPARATOR) && TextMatches(pop->items[i].text, item)) {
            *rect = p.items[i];
            return true;
        }
    return false;
}

// The title whose pop-up is open in this window. A title that is only highlighted counts as none
// and gives -1.
int OpenMenuTitle(HWND window) {
    const MenuLoop* open = TheMenuTables().open;
    return open && open->window == window && open->open ? open->title : -1;
}

bool MenuLoopRunning() {
    return TheMenuTables().loopDepth > 0;
}

} // namespace platform

using namespace platform;

// A child window gives 0, whatever its menu field holds.
HMENU GetMenu(HWND window) {
    WindowRecord* w = WindowOf(window);
    return w && IsTopLevel(w) ? w->menu : 0;
}

// Sets or clears the check mark and returns the earlier state, or -1 if no item has the id.
// Nothing is redrawn; the mark appears the next time the pop-up is rendered.
int CheckMenuItem(HMENU menu, UINT id, UINT flags) {
    MenuItem* item = FindItem(menu, id);
    if (!item) return -1;
    int old = (item->flags & MF_CHECKED) ? MF_CHECKED : MF_UNCHECKED;
    if (flags & MF_CHECKED)
        item->flags |= MF_CHECKED;
    else
        item->flags &= ~MF_CHECKED;
    return old;
}

// The last argument is ignored: the item is always looked up by command id, never by position.
int GetMenuState(HMENU menu, UINT id, UINT) {
    MenuItem* item = FindItem(menu, id);
    if (!item) return -1;
    return item->flags & (MF_CHECKED | MF_GRAYED | MF_DISABLED);
}

int EnableMenuItem(HMENU menu, UINT id, UINT flags) {
    MenuItem* item = FindItem(menu, id);
    if (!item) return -1;
    int old = item->flags & (MF_GRAYED | MF_DISABLED);
    // Both bits are replaced together and the rest, such as the check mark, is kept. Flags with
    // neither bit enable the item; MF_GRAYED alone on a disabled item leaves it only grayed.
    item->flags = (item->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return old;
}
