// The dialog controls: static text and icons, push buttons, single-line edit.
// Each draws itself straight into its top-level window's surface, clipped to
// its own rectangle, in the font of its dialog.
#include "dialog/dialog.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// Brackets the painting of one control: the constructor begins the paint and works out where the
// control lies in its top-level window's surface, the destructor ends the paint and marks that
// window dirty. Since the destructor does the closing, a handler may return from the middle of its
// drawing. Layout goes by box, the whole control, while drawing is limited to clip, which may be
// smaller. The window must have a record: the window procedures check that before they create a
// scope.
struct PaintScope {
    HWND window;
    PAINTSTRUCT ps{};
    WindowRecord* w;
    WindowRecord* top;
    PixelRect clip; // surface coordinates
    PixelRect box;  // the control's whole area, surface coordinates
    explicit PaintScope(HWND h) : window(h) {
        BeginPaint(h, &ps);
        w = WindowOf(h);
        top = TopLevelOf(h);
        int ox, oy;
        ClientOrigin(w, &ox, &oy);
        box = {ox, oy, ox + w->width, oy + w->height};
        clip = ClientRectInSurface(w);
    }
    ~PaintScope() {
        EndPaint(window, &ps);
        MarkDirty(top);
    }
    Surface& s() { return Rasterised(top->canvas); }
};

// Measuring and drawing both take the font from here, so widths, caret positions and drawn text
// agree. A control whose parent has no record or no dialog data gets SystemFont.
FontSpec ControlFont(const WindowRecord* w) {
    WindowRecord* p = WindowOf(w->parent);
    return p && p->extension ? DialogDataOf(p).font : SystemFont;
}

// Packs the message the 16-bit way: the id in wParam, the control's handle in the low word of
// lParam and the code in its high word. The parent's handler runs before this returns and may
// destroy the control, so callers do this last and do not touch the record afterwards.
void NotifyParent(WindowRecord* w, WORD code) {
    if (w->parent)
        SendMessage(w->parent, WM_COMMAND, static_cast<WPARAM>(w->id), MAKELPARAM(w->handle, code));
}

// ---- Static ----------------------------------------------------------------------

std::vector<std::string> WrapLines(const FontSpec& font, const std::string& text, int width) {
    std::vector<std::string> lines;
    size_t start = 0;
    // The test is <= so that an empty text gives one empty line and a text ending in a newline
    // gives a last empty line: "a\n" yields "a" and "".
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        std::string para =
            text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (!para.empty() && para.back() == '\r') para.pop_back();
        // Greedy word wrap of one paragraph.
        std::string line;
        size_t i = 0;
        while (i < para.size()) {
            size_t j = para.find(' ', i);
            if (j == std::string::npos) j = para.size();
            std::string word = para.substr(i, j - i);
            std::string candidate = line.empty() ? word : line + " " + word;
            // With characters 5 pixels wide and a width of 30, "aa bb cc" breaks after "aa bb" (25
            // pixels), since all three words take 40. A word too wide by itself is not cut: it
            // gets its own line and is clipped when drawn.
            if (!line.empty() &&
                TextWidth(font, candidate.data(), static_cast<int>(candidate.size())) > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
            // Steps over the one blank that ended the word. A further blank then gives an empty
            // word, which keeps double blanks within a line.
            i = j + 1;
        }
        lines.push_back(line);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

} // namespace

LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* w = WindowOf(window);
    if (!w) return 0;
    switch (message) {
    case WM_CREATE:
        DialogDataOf(w).kind = ControlKind::Static;
        return 0;
    case WM_PAINT: {
        PaintScope p(window);
        FillSurface(p.s(), p.clip, p.box, FaceColor);
        DWORD type = w->style & StaticTypeMask;
        if (type == SS_ICON) {
            DrawIcon(p.s(), p.clip, p.box.left, p.box.top, IconOf(DialogDataOf(w).icon));
            return 0;
        }
        FontSpec font = ControlFont(w);
        int lineHeight = Metrics(font).height;
        int y = p.box.top;
        uint32_t fg = IsEnabledChain(w) ? 0x000000 : GrayTextColor;
        for (const std::string& line : WrapLines(font, w->text, w->width)) {
            int lw = TextWidth(font, line.data(), static_cast<int>(line.size()));
            int x = p.box.left;
            if (type == SS_CENTER) x += (w->width - lw) / 2;
            if (type == SS_RIGHT) x += w->width - lw;
            DrawTextAt(p.s(), p.clip, x, y, font, line.data(), static_cast<int>(line.size()), fg);
            y += lineHeight;
        }
        return 0;
    }
    case WM_SETTEXT: {
        // The default handling comes first, so that the repaint asked for next finds the new text.
        LRESULT r = DefWindowProc(window, message, wParam, lParam);
        InvalidateAll(w, true);
        return r;
    }
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
}

// ---- Push buttons ------------------------------------------------------------------

namespace {

bool ShowsAsDefault(const WindowRecord* w) {
    // The focused push button is the default one; with the focus elsewhere,
    // the template's default push button.
    HWND focus = GetFocus();
    const WindowRecord* f = WindowOf(focus);
    // A focused sibling button takes the heavier frame away from the template's default button, so
    // the two do not both show it.
    if (f && KindOf(f) == ControlKind::Button && f->parent == w->parent) return f == w;
    return (w->style & ButtonTypeMask) == BS_DEFPUSHBUTTON;
}

// When the focus moves, the default frame can pass from one button to another, so the dialog's
// buttons are all repainted, not just the one that got the message.
void InvalidateButtons(HWND dialog) {
    WindowRecord* d = WindowOf(dialog);
    if (!d) return;
    for (HWND c : d->children)
        if (WindowRecord* b = WindowOf(c); b && KindOf(b) == ControlKind::Button)
            InvalidateAll(b, false);
}

void Click(WindowRecord* w) {
    NotifyParent(w, BN_CLICKED);
}

} // namespace

// Two flags carry a press: pressed says the button is drawn down, tracking says the mouse went
// down on it and is captured. A click is reported on release, after the flags are reset, so the
// parent's handler finds the button at rest.
LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* w = WindowOf(window);
    if (!w) return 0;
    DialogData& b = DialogDataOf(w);
    switch (message) {
    case WM_CREATE:
        b.kind = ControlKind::Button;
        return 0;
    case WM_PAINT: {
        PaintScope p(window);
        Surface& s = p.s();
        PixelRect r = p.box;
        FillSurface(s, p.clip, r, FaceColor);
        bool def = ShowsAsDefault(w);
        int frame = def ? 2 : 1;
        FrameSurface(s, p.clip, r, 0x000000, frame); // the default button's heavier frame
        // The area inside the frame. A default button 75 by 23 at the surface's origin has a frame
        // of 2, which leaves 2 to 73 across and 2 to 21 down. Text and focus frame are clipped to
        // it and cannot draw over the border.
        PixelRect in{r.left + frame, r.top + frame, r.right - frame, r.bottom - frame};
        if (b.pressed) {
            FillSurface(s, p.clip, {in.left, in.top, in.right, in.top + 1}, ShadowColor);
            FillSurface(s, p.clip, {in.left, in.top, in.left + 1, in.bottom}, ShadowColor);
        } else {
            FillSurface(s, p.clip, {in.left, in.top, in.right - 1, in.top + 1}, 0xFFFFFF);
            FillSurface(s, p.clip, {in.left, in.top, in.left + 1, in.bottom - 1}, 0xFFFFFF);
            // Drawn after the white edges, so the shadow wins in the corners where they meet.
            FillSurface(s, p.clip, {in.left, in.bottom - 2, in.right, in.bottom}, ShadowColor);
            FillSurface(s, p.clip, {in.right - 2, in.top, in.right, in.bottom}, ShadowColor);
        }
        FontSpec font = ControlFont(w);
        int tw = MnemonicTextWidth(font, w->text), th = Metrics(font).height;
        int shift = b.pressed ? 1 : 0;
        int tx = r.left + (w->width - tw) / 2 + shift, ty = r.top + (w->height - th) / 2 + shift;
        uint32_t fg = IsEnabledChain(w) ? 0x000000 : GrayTextColor;
        DrawMnemonicText(s, Intersect(p.clip, in), tx, ty, font, w->text, fg);
        if (GetFocus() == window)
            DottedFrame(s, Intersect(p.clip, in), {tx - 2, ty - 1, tx + tw + 2, ty + th + 1},
                        0x000000);
        return 0;
    }
    case WM_LBUTTONDOWN:
        SetCapture(window);
        // Set before SetFocus, whose focus messages come back to this procedure while it is still
        // running.
        b.tracking = true;
        b.pressed = true;
        SetFocus(window);
        InvalidateAll(w, false);
        return 0;
    case WM_MOUSEMOVE:
        if (b.tracking) {
            // Under capture the mouse may be left of or above the button. The words are signed:
            // 0xFFFB is -5, not 65531.
            int x = static_cast<int16_t>(LOWORD(lParam)), y = static_cast<int16_t>(HIWORD(lParam));
            bool inside = x >= 0 && y >= 0 && x < w->width && y < w->height;
            if (inside != b.pressed) {
                b.pressed = inside;
                InvalidateAll(w, false);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (b.tracking) {
            ReleaseCapture();
            b.tracking = false;
            int x = static_cast<int16_t>(LOWORD(lParam)), y = static_cast<int16_t>(HIWORD(lParam));
            bool inside = x >= 0 && y >= 0 && x < w->width && y < w->height;
            b.pressed = false;
            InvalidateAll(w, false);
            // Letting go outside the button cancels the press.
            if (inside) Click(w);
        }
        return 0;
    case WM_KEYDOWN:
        // The test of pressed ignores the repeated messages of a key held down.
        if (wParam == VK_SPACE && !b.pressed) {
            b.pressed = true;
            InvalidateAll(w, false);
        }
        return 0;
    case WM_KEYUP:
        // A space bar that went down while another control had the focus leaves pressed false
        // here, so its release does not click this button.
        if (wParam == VK_SPACE && b.pressed) {
            b.pressed = false;
            InvalidateAll(w, false);
            Click(w);
        }
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // Losing the focus drops a press made with the space bar, whose release will go elsewhere.
        // A press by mouse stays, as the capture still brings its release here.
        if (message == WM_KILLFOCUS && b.pressed && !b.tracking) b.pressed = false;
        InvalidateButtons(w->parent);
        return 0;
    case WM_ENABLE:
        InvalidateAll(w, false);
        return 0;
    case WM_SETTEXT: {
        LRESULT r = DefWindowProc(window, message, wParam, lParam);
        InvalidateAll(w, false);
        return r;
    }
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
}

// ---- Single-line edit ----------------------------------------------------------------

namespace {

// With a border, one pixel of frame and two of space; without, one pixel. Painting, hit testing
// and scrolling all use this value and have to agree on it.
int Inset(const WindowRecord* w) {
    return (w->style & WS_BORDER) ? 3 : 1;
}
int InnerWidth(const WindowRecord* w) {
    return std::max(1, w->width - 2 * Inset(w));
}

// The caret is the end that moves and the anchor the end that stays, so either may come first.
// When they are equal, nothing is selected.
int SelStart(const EditState& e) {
    return std::min(e.caret, e.anchor);
}
int SelEnd(const EditState& e) {
    return std::max(e.caret, e.anchor);
}

// Pixels from the start of the text to position pos, before scrolling. pos counts bytes, one to a
// character, and must lie within 0 and the text's size.
int XOf(const WindowRecord* w, int pos) {
    return TextWidth(ControlFont(w), w->text.data(), pos);
}

// Run after each change of text or caret. With 54 pixels inside, a caret at 80 sets scroll to 27
// and so stands in the last column, 53. If it then moves to 20, scroll becomes 20 - 18 = 2, which
// keeps some text in view to its left. Text that fits whole is not scrolled.
void EnsureCaretVisible(WindowRecord* w) {
    EditState& e = DialogDataOf(w).edit;
    int cx = XOf(w, e.caret), inner = InnerWidth(w);
    if (cx - e.scroll > inner - 1) e.scroll = cx - inner + 1;
    if (cx < e.scroll) e.scroll = std::max(0, cx - inner / 3);
    if (XOf(w, static_cast<int>(w->text.size())) < inner) e.scroll = 0;
}

// The caret position nearest to x. Positions lie further right the later
// they are, so a binary search finds it: a click in a long text stays quick.
int PosFromX(WindowRecord* w, int x) {
    // Undoes the shift used in painting, where the text starts at the inset less the scroll.
    int target = x - Inset(w) + DialogDataOf(w).edit.scroll;
    int low = 0, high = static_cast<int>(w->text.size());
    while (low < high) { // the first position at or right of the target
        int mid = low + (high - low) / 2;
        if (XOf(w, mid) < target)
            low = mid + 1;
        else
            high = mid;
    }
    int best = low;
    // The search gives the position at or right of the target; its left neighbour may be nearer.
    // With positions at 0, 6 and 12 and a target of 8, the search stops at 12, but 6 is 2 away
    // against 4, so position 1 is taken.
    if (low > 0 && target - XOf(w, low - 1) <= std::abs(XOf(w, low) - target)) best = low - 1;
    // Of positions equally near, the first.
    while (best > 0 && XOf(w, best - 1) == XOf(w, best)) --best;
    return best;
}

// The character under x, or -1 for an empty text: the last whose left edge
// is at or left of x, found by the same kind of search.
int CharFromX(WindowRecord* w, int x) {
    int target = x - Inset(w) + DialogDataOf(w).edit.scroll;
    int n = static_cast<int>(w->text.size());
    // high starts at n, so an x beyond the end gives the last character and one before the start
    // gives the first. With three characters of 6 pixels, a target of 13 ends at low = 3,
    // character 2.
    int low = 1, high = n; // the first position right of the target
    while (low < high) {
        int mid = low + (high - low) / 2;
        if (XOf(w, mid) <= target)
            low = mid + 1;
        else
            high = mid;
    }
    return n == 0 ? -1 : low - 1;
}

// Selects the word under x (a run of characters other than blanks), or the
// run of blanks when x is on one: what a double click selects.
void SelectWordAt(WindowRecord* w, int x) {
    int at = CharFromX(w, x);
    if (at < 0) return;
    const std::string& t = w->text;
    const bool blank = t[at] == ' ';
    int start = at, end = at + 1;
    while (start > 0 && (t[start - 1] == ' ') == blank) --start;
    while (end < static_cast<int>(t.size()) && (t[end] == ' ') == blank) ++end;
    EditState& e = DialogDataOf(w).edit;
    // For "ab cd" with x on the d, the run is 3 to 5. With the caret at its right end, Shift and
    // an arrow key then move that end.
    e.anchor = start;
    e.caret = end;
}

// The longest text an edit control takes: WM_GETTEXT's limit is 16 bits, so
// longer text could never be read back whole, and pasting the text into
// itself would otherwise double it without end.
constexpr size_t MaxEditText = 30000;

// The one way typing, deleting and pasting change the text. Returns false and leaves the text
// alone when the edit is refused or does nothing; the caller tells the parent only on true.
// Replacing 1 to 4 of "hello" with "XY" gives "hXYo" and the caret at 3.
bool ReplaceSelection(WindowRecord* w, const std::string& with) {
    EditState& e = DialogDataOf(w).edit;
    int a = SelStart(e), b = SelEnd(e);
    std::string next = w->text.substr(0, a) + with + w->text.substr(b);
    // WM_SETTEXT does not apply the limit, so the text may already be longer. An edit that does
    // not lengthen it is still let through here: one character can be deleted from 31000.
    if (next.size() > MaxEditText && next.size() > w->text.size()) return false;
    if (!(w->style & ES_AUTOHSCROLL)) {
        FontSpec font = ControlFont(w);
        if (TextWidth(font, next.data(), static_cast<int>(next.size())) > InnerWidth(w))
            return false;
    }
    // Nothing selected and nothing to insert, such as Delete at the end of the text: no change to
    // report.
    if (next == w->text && with.empty() && a == b) return false;
    w->text = next;
    e.caret = e.anchor = a + static_cast<int>(with.size());
    return true;
}

std::string ClipboardLine() {
    std::string t = CurrentBackend() ? CurrentBackend()->GetClipboardText() : "";
    size_t nl = t.find_first_of("\r\n");
    if (nl != std::string::npos) t.resize(nl);
    std::string out;
    // Control characters, tabs among them, are dropped. The cast keeps characters from 0x80 up,
    // which are negative where char is signed.
    for (char c : t)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
    return out;
}

void Copy(WindowRecord* w) {
    EditState& e = DialogDataOf(w).edit;
    // Without a selection the clipboard keeps what it has, so a cut with nothing selected does not
    // empty it.
    if (SelStart(e) != SelEnd(e) && CurrentBackend())
        CurrentBackend()->SetClipboardText(w->text.substr(SelStart(e), SelEnd(e) - SelStart(e)));
}

} // namespace

// Handlers that alter the text set changed, those that move the caret or the selection set moved,
// and both go on to the common end, which scrolls, repaints and notifies. Messages that need none
// of this return directly.
LRESULT EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* w = WindowOf(window);
    if (!w) return 0;
    EditState& e = DialogDataOf(w).edit;
    bool changed = false, moved = false;
    switch (message) {
    case WM_CREATE:
        DialogDataOf(w).kind = ControlKind::Edit;
        return 0;
    case WM_PAINT: {
        PaintScope p(window);
        Surface& s = p.s();
        FillSurface(s, p.clip, p.box, 0xFFFFFF);
        if (w->style & WS_BORDER) FrameSurface(s, p.clip, p.box, 0x000000, 1);
        FontSpec font = ControlFont(w);
        int inset = Inset(w), th = Metrics(font).height;
        PixelRect inner = Intersect(p.clip, {p.box.left + inset - 1, p.box.top + 1,
                                             p.box.right - inset + 1, p.box.bottom - 1});
        int x0 = p.box.left + inset - e.scroll, ty = p.box.top + (w->height - th) / 2;
        bool focused = GetFocus() == window;
        // The selection shows only with the focus. Otherwise a and b are both 0, and the last of
        // the three pieces of text is the whole of it.
        int a = focused ? SelStart(e) : 0, b = focused ? SelEnd(e) : 0;
        const char* t = w->text.data();
        int n = static_cast<int>(w->text.size());
        DrawTextAt(s, inner, x0, ty, font, t, a, 0x000000);
        if (b > a) {
            int sx = x0 + XOf(w, a), ex = x0 + XOf(w, b);
            FillSurface(s, inner, {sx, ty, ex, ty + th}, HighlightColor);
            DrawTextAt(s, inner, sx, ty, font, t + a, b - a, 0xFFFFFF);
        }
        DrawTextAt(s, inner, x0 + XOf(w, b), ty, font, t + b, n - b, 0x000000);
        if (focused) {
            // Drawn last, over text and highlight, as a bar one pixel wide.
            int cx = x0 + XOf(w, e.caret);
            FillSurface(s, inner, {cx, ty, cx + 1, ty + th}, 0x000000);
        }
        return 0;
    }
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lParam);
        w->text = text ? text : "";
        // The old positions may lie beyond the end of the new text, so caret, anchor and scroll
        // start again at 0. This case returns at once, so the parent gets no EN_CHANGE for text
        // set by message.
        e.caret = e.anchor = 0;
        e.scroll = 0;
        InvalidateAll(w, false);
        return TRUE;
    }
    case EM_SETSEL: {
        int n = static_cast<int>(w->text.size());
        int a = LOWORD(lParam), b = HIWORD(lParam);
        // 0xFFFF stands for the end of the text. For a text of 5 characters, a low word of 0 and a
        // high word of 0xFFFF select 0 to 5; larger values than 5 are cut to 5.
        e.anchor = std::clamp(a == 0xFFFF ? n : a, 0, n);
        e.caret = std::clamp(b == 0xFFFF ? n : b, 0, n);
        moved = true;
        break;
    }
    case EM_GETSEL:
        return MAKELPARAM(SelStart(e), SelEnd(e));
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateAll(w, false);
        return 0;
    case WM_LBUTTONDOWN: {
        if (GetFocus() != window) SetFocus(window);
        int pos = PosFromX(w, static_cast<int16_t>(LOWORD(lParam)));
        e.caret = pos;
        // With Shift held the anchor stays, so the click extends the selection from there.
        if (!(wParam & MK_SHIFT)) e.anchor = pos;
        e.dragging = true;
        SetCapture(window);
        moved = true;
        break;
    }
    case WM_LBUTTONDBLCLK:
        if (GetFocus() != window) SetFocus(window);
        // Comes in place of the second WM_LBUTTONDOWN. It does not start a drag, so a small
        // movement of the mouse leaves the selected word as it is.
        SelectWordAt(w, static_cast<int16_t>(LOWORD(lParam)));
        moved = true;
        break;
    case WM_MOUSEMOVE:
        if (!e.dragging) return 0;
        // Capture brings positions outside the box too. A caret placed out of view is scrolled to
        // at the common end, so dragging past an edge moves through a long text.
        e.caret = PosFromX(w, static_cast<int16_t>(LOWORD(lParam)));
        moved = true;
        break;
    case WM_LBUTTONUP:
        if (e.dragging) {
            e.dragging = false;
            ReleaseCapture();
        }
        return 0;
    case WM_KEYDOWN: {
        bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
        int n = static_cast<int>(w->text.size());
        switch (wParam) {
        case VK_LEFT:
        case VK_RIGHT:
        case VK_HOME:
        case VK_END: {
            int pos = e.caret;
            if (wParam == VK_HOME)
                pos = 0;
            else if (wParam == VK_END)
                pos = n;
            else if (!shift && SelStart(e) != SelEnd(e))
                pos = wParam == VK_LEFT ? SelStart(e) : SelEnd(e);
            else
                pos = std::clamp(pos + (wParam == VK_LEFT ? -1 : 1), 0, n);
            e.caret = pos;
            if (!shift) e.anchor = pos;
            moved = true;
            break;
        }
        case VK_DELETE:
            if (shift) {
                Copy(w);
                changed = ReplaceSelection(w, "");
            } else {
                // With no selection, the next character is selected and then removed like any
                // other selection.
                if (SelStart(e) == SelEnd(e) && e.caret < n) e.anchor = e.caret + 1;
                changed = ReplaceSelection(w, "");
            }
            break;
        case VK_INSERT:
            if (ctrl)
                Copy(w);
            else if (shift)
                changed = ReplaceSelection(w, ClipboardLine());
            break;
        case 'C':
            if (ctrl) Copy(w);
            break;
        case 'X':
            if (ctrl) {
                Copy(w);
                changed = ReplaceSelection(w, "");
            }
            break;
        case 'V':
            if (ctrl) changed = ReplaceSelection(w, ClipboardLine());
            break;
        case 'A':
            if (ctrl) {
                e.anchor = 0;
                e.caret = n;
                moved = true;
            }
            break;
        default:
            return 0;
        }
        break;
    }
    case WM_CHAR: {
        unsigned char ch = static_cast<unsigned char>(wParam);
        // Backspace selects the character before the caret and removes it. The characters Ctrl
        // with a letter produces lie below 0x20 and are ignored here, as WM_KEYDOWN has already
        // dealt with those keys.
        if (ch == 8) {
            if (SelStart(e) == SelEnd(e) && e.caret > 0) e.anchor = e.caret - 1;
            changed = ReplaceSelection(w, "");
        } else if (ch >= 0x20 && ch != 0x7F) {
            changed = ReplaceSelection(w, std::string(1, static_cast<char>(ch)));
        }
        break;
    }
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
    if (changed || moved) {
        EnsureCaretVisible(w);
        InvalidateAll(w, false);
    }
    // Sent last, when text, caret and scroll agree, because the parent's handler may read or set
    // the text, or close the dialog.
    if (changed) NotifyParent(w, EN_CHANGE);
    return 0;
}

// ---- Edit fields, as a backend sees them ------------------------------------------

std::vector<PixelRect> EditFieldRects(NativeWindow native) {
    std::vector<PixelRect> rects;
    for (auto& w : TheUserTables().windows) {
        // Slots in the window table can be empty, and a window being destroyed is still in it.
        if (!w || KindOf(w.get()) != ControlKind::Edit || !w->visible || w->destroying) continue;
        WindowRecord* top = TopLevelOf(w->handle);
        if (!top || top->native != native) continue;
        // In surface coordinates; a field with no visible part is left out.
        PixelRect r = ClientRectInSurface(w.get());
        if (!IsEmpty(r)) rects.push_back(r);
    }
    return rects;
}

// ---- The built-in classes --------------------------------------------------------------

void RegisterBuiltinClasses() {
    struct Builtin {
        const char* name;
        WNDPROC proc;
        int brush;
        UINT style;
    };
    // Only EDIT asks for double clicks. For a button the second of two quick presses arrives as a
    // plain WM_LBUTTONDOWN, so both count as clicks. A brush of -1 means no background brush:
    // these controls fill their own area when painting.
    static const Builtin builtins[] = {{"BUTTON", ButtonProc, -1, 0},
                                       {"STATIC", StaticProc, -1, 0},
                                       {"EDIT", EditProc, -1, CS_DBLCLKS},
                                       {DialogClassName, DialogWindowProc, LTGRAY_BRUSH, 0}};
    for (const Builtin& b : builtins) {
        WNDCLASS wc{};
        wc.style = b.style;
        wc.lpfnWndProc = b.proc;
        wc.hbrBackground = b.brush >= 0 ? GetStockObject(b.brush) : 0;
        wc.lpszClassName = b.name;
        RegisterClass(&wc);
    }
}

} // namespace platform
