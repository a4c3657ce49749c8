// The layer's one context, the accessors of its parts, and its reset.
#include "layer.h"

namespace platform {

namespace {
// The context itself, reached only through the accessors below (every
// drawing call asks for its tables several times: no guard of a local static
// on the way).
LayerContext context;
} // namespace

LayerContext& TheLayer() {
    return context;
}

GdiTables& TheGdiTables() {
    return context.gdi;
}
UserTables& TheUserTables() {
    return context.user;
}
MenuTables& TheMenuTables() {
    return context.menu;
}

Backend* CurrentBackend() {
    return TheLayer().backend;
}
void SetBackend(Backend* backend) {
    TheLayer().backend = backend;
}

void ResetLayer() {
    LayerContext& layer = TheLayer();
    DestroyNativeWindows();
    Backend* backend = layer.backend;
    layer = LayerContext{};
    layer.backend = backend;
    MakeStockObjects();
    InstallMenuBar();
    RegisterBuiltinClasses();
}

} // namespace platform
