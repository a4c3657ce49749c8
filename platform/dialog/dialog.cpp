// Modal dialog boxes built from templates, and the dialog manager's keys.
//
// Dialog units. A template gives positions and sizes in dialog units of its
// font: the base units are baseX = (width of "A".."Z" "a".."z" / 26 + 1) / 2
// and baseY = the font's line height; a horizontal unit is baseX / 4 pixels
// and a vertical one baseY / 8, rounded to the nearest pixel:
//   pixels x = (dlu * baseX + 2) / 4,  pixels y = (dlu * baseY + 4) / 8
// (for negative values the same with the signs mirrored). The dialog is placed
// at its template position relative to the owner's client area.
//
// Modality. DialogBox disables its owner, counted, so that nested dialogs (a
// notice opened by a repaint while another dialog is open) give each window
// back its state as each one ends; while a modal dialog is open, input goes
// only to the innermost one, but every window's paint messages are still
// dispatched.
#include "dialog/dialog_internal.h"
#include "resource/resource_types.h"
#include "user/layer.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

int MulDivRound(int v, int base, int unit) {
    int p = v * base;
    return p >= 0 ? (p + unit / 2) / unit : -((-p + unit / 2) / unit);
}

bool IsPushButton(const WindowRec* w) {
    return w && w->kind == ControlKind::Button;
}

std::vector<HWND> TabStops(WindowRec* dialog) {
    std::vector<HWND> stops;
    for (HWND c : dialog->children) {
        WindowRec* w = Win(c);
        if (w && w->visible && (w->style & WS_TABSTOP) && IsEnabledChain(w)) stops.push_back(c);
    }
    return stops;
}

HWND DefaultButton(WindowRec* dialog) {
    for (HWND c : dialog->children) {
        WindowRec* w = Win(c);
        if (IsPushButton(w) && (w->style & 0x0F) == BS_DEFPUSHBUTTON) return c;
    }
    return 0;
}

void FocusControl(HWND control, bool selectAll) {
    SetFocus(control);
    WindowRec* w = Win(control);
    if (selectAll && w && w->kind == ControlKind::Edit)
        SendMessage(control, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
}

void ActivateWindow(WindowRec* w) {
    if (!w) return;
    L().active = w->handle;
    HWND f = w->lastFocus && Win(w->lastFocus) && TopLevelOf(w->lastFocus) == w ? w->lastFocus
                                                                                : w->handle;
    SetFocus(f);
    if (CurrentBackend() && w->native) CurrentBackend()->Activate(w->native);
}

} // namespace

int DialogUnitsToPixelsX(int dlu, int baseX) {
    return MulDivRound(dlu, baseX, 4);
}
int DialogUnitsToPixelsY(int dlu, int baseY) {
    return MulDivRound(dlu, baseY, 8);
}

void DialogBaseUnits(const FontSpec& font, int* baseX, int* baseY) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    *baseX = (TextWidth(font, kLetters, 52) / 26 + 1) / 2;
    *baseY = Metrics(font).height;
}

bool DialogKeyMessage(HWND dialog, const MSG& m) {
    if (m.message != WM_KEYDOWN && m.message != WM_CHAR) return false;
    if (m.hwnd != dialog && !IsDescendant(m.hwnd, dialog)) return false;
    WindowRec* d = Win(dialog);
    if (!d) return false;
    if (m.message == WM_CHAR) return m.wParam == 9 || m.wParam == 13 || m.wParam == 27;
    switch (m.wParam) {
    case VK_TAB: {
        auto stops = TabStops(d);
        if (stops.empty()) return true;
        HWND focus = GetFocus();
        auto it = std::find(stops.begin(), stops.end(), focus);
        int n = static_cast<int>(stops.size());
        int i = it == stops.end() ? -1 : static_cast<int>(it - stops.begin());
        bool back = GetKeyState(VK_SHIFT) < 0;
        if (i < 0)
            i = back ? n - 1 : 0;
        else
            i = (i + (back ? n - 1 : 1)) % n;
        FocusControl(stops[i], true);
        return true;
    }
    case VK_RETURN: {
        WindowRec* f = Win(GetFocus());
        HWND button = IsPushButton(f) && f->parent == dialog ? f->handle : DefaultButton(d);
        int id = button ? Win(button)->id : IDOK;
        if (button && !IsEnabledChain(Win(button))) return true;
        SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id), MAKELPARAM(button, BN_CLICKED));
        return true;
    }
    case VK_ESCAPE: {
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        SendMessage(dialog, WM_COMMAND, IDCANCEL, MAKELPARAM(cancel, BN_CLICKED));
        return true;
    }
    default:
        return false;
    }
}

LRESULT DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRec* w = Win(window);
    if (!w) return 0;
    BOOL handled = w->dialogProc ? w->dialogProc(window, message, wParam, lParam) : FALSE;
    if (message == WM_INITDIALOG) return handled;
    if (handled) return handled;
    switch (message) {
    case WM_CLOSE: {
        HWND cancel = GetDlgItem(window, IDCANCEL);
        SendMessage(window, WM_COMMAND, IDCANCEL, MAKELPARAM(cancel, BN_CLICKED));
        return 0;
    }
    case WM_COMMAND:
        return 0;
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
}

} // namespace platform

using namespace platform;

DLGPROC MakeProcInstance(DLGPROC procedure, HINSTANCE) {
    return procedure;
}
void FreeProcInstance(DLGPROC) {}

int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure) {
    Layer& l = L();
    if (!templateName || IS_INTRESOURCE(templateName)) return -1;
    const DialogResource* t = FindDialogResource(templateName);
    if (!t) return -1;

    FontSpec font = DialogFont(t->FontName, t->FontPoints);
    int baseX, baseY;
    DialogBaseUnits(font, &baseX, &baseY);
    auto px = [&](int v) { return DialogUnitsToPixelsX(v, baseX); };
    auto py = [&](int v) { return DialogUnitsToPixelsY(v, baseY); };

    WindowRec* ownerRec = TopLevelOf(owner);
    int x = px(t->X), y = py(t->Y);
    if (ownerRec) {
        if (CurrentBackend() && ownerRec->native)
            CurrentBackend()->GetPosition(ownerRec->native, &ownerRec->x, &ownerRec->y);
        x += ownerRec->x;
        y += ownerRec->y + ownerRec->menuBarHeight;
    }
    DWORD style = (t->Style & ~(WS_CHILD | WS_VISIBLE)) | WS_POPUP;
    HWND dialog =
        CreateWindow("#32770", t->Caption ? t->Caption : "", style, x, y, px(t->Width),
                     py(t->Height), ownerRec ? ownerRec->handle : 0, 0, instance, nullptr);
    WindowRec* d = Win(dialog);
    if (!d) return -1;
    d->kind = ControlKind::Dialog;
    d->dialogProc = procedure;
    d->font = font;
    d->baseX = baseX;
    d->baseY = baseY;

    for (int i = 0; i < t->ControlCount; ++i) {
        const DialogControlResource& c = t->Controls[i];
        HWND control = CreateWindow(c.ClassName, c.Text ? c.Text : "", c.Style | WS_CHILD, px(c.X),
                                    py(c.Y), px(c.Width), py(c.Height), dialog,
                                    static_cast<HMENU>(c.Id), instance, nullptr);
        WindowRec* cw = Win(control);
        if (!cw) continue;
        if (cw->kind == ControlKind::Static && (cw->style & 0x0F) == SS_ICON) {
            cw->iconHandle = LoadIcon(instance, cw->text.c_str());
            if (const IconResource* ic = IconOf(cw->iconHandle)) {
                cw->width = ic->Width;
                cw->height = ic->Height;
            }
        }
    }

    HWND hadFocus = GetFocus();
    if (ownerRec) {
        ++ownerRec->disableCount;
        if (hadFocus && TopLevelOf(hadFocus) == ownerRec) ownerRec->lastFocus = hadFocus;
    }
    l.modalDialogs.push_back(dialog);

    auto stops = TabStops(d);
    HWND first = stops.empty() ? 0 : stops.front();
    if (SendMessage(dialog, WM_INITDIALOG, first, 0) && Win(dialog)) {
        if (first && Win(first))
            FocusControl(first, true);
        else
            SetFocus(dialog);
    }
    if (Win(dialog) && !Win(dialog)->dialogEnded) {
        ShowWindow(dialog, SW_SHOW);
        if (Win(dialog) && (!GetFocus() || TopLevelOf(GetFocus()) != Win(dialog))) SetFocus(dialog);
    }

    while (Win(dialog) && !Win(dialog)->dialogEnded) {
        if (QuitPending()) break;
        MSG m;
        if (!ModalNextMessage(&m)) continue;
        if (DialogKeyMessage(dialog, m)) continue;
        TranslateMessage(&m);
        DispatchMessage(&m);
    }

    d = Win(dialog);
    int result = d && d->dialogEnded ? d->dialogResult : -1;
    l.modalDialogs.erase(std::remove(l.modalDialogs.begin(), l.modalDialogs.end(), dialog),
                         l.modalDialogs.end());
    if (ownerRec && Win(ownerRec->handle)) --ownerRec->disableCount;
    if (d) DestroyWindow(dialog);
    // The keyboard goes back to the innermost dialog still open, or the owner.
    if (!l.modalDialogs.empty())
        ActivateWindow(Win(l.modalDialogs.back()));
    else if (ownerRec && Win(ownerRec->handle) && IsEnabledChain(ownerRec))
        ActivateWindow(ownerRec);
    return result;
}

void EndDialog(HWND dialog, int result) {
    WindowRec* d = Win(dialog);
    while (d && d->kind != ControlKind::Dialog && !IsTopLevel(d)) d = Win(d->parent);
    if (!d || d->kind != ControlKind::Dialog) return;
    d->dialogEnded = true;
    d->dialogResult = result;
}

HWND GetDlgItem(HWND dialog, int id) {
    WindowRec* d = Win(dialog);
    if (!d) return 0;
    for (HWND c : d->children) {
        WindowRec* w = Win(c);
        if (w && static_cast<int16_t>(w->id) == static_cast<int16_t>(id)) return c;
    }
    return 0;
}

void SetDlgItemText(HWND dialog, int id, LPCSTR text) {
    if (HWND c = GetDlgItem(dialog, id)) SetWindowText(c, text);
}

int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int limit) {
    HWND c = GetDlgItem(dialog, id);
    if (!c) {
        if (buffer && limit > 0) buffer[0] = '\0';
        return 0;
    }
    return GetWindowText(c, buffer, limit);
}
