// The layer's one context: every table of every module of the layer, in one
// object with one reset (ResetLayer, declared in backend/backend.h).
//
// Module order of the layer (docs/architecture.md): surfaces and text → gdi →
// user → menu, dialog. This header stands above them all. Each module reaches
// only its own part of the context, through the accessor its own header
// declares (TheGdiTables, TheUserTables, TheMenuTables); the accessors and
// the reset are defined with the context in layer.cpp.
#pragma once

#include "dialog/dialog.h"
#include "gdi/gdi.h"
#include "menu/menu.h"
#include "user/user.h"

namespace platform {

struct LayerContext {
    // The backend the layer runs on; set before WinMain and kept by the reset.
    Backend* backend = nullptr;
    GdiTables gdi;   // drawing objects, device contexts, the drawing trace
    UserTables user; // classes, windows, icons, the queue, focus and capture
    MenuTables menu; // menus and the open menu's loop
};

LayerContext& TheLayer();

} // namespace platform
