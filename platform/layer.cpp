// The layer's one context, the accessors of its parts, and its reset.
#include "layer.h"

namespace platform {

LayerContext& TheLayer() {
    static LayerContext layer;
    return layer;
}

GdiTables& TheGdiTables() {
    return TheLayer().gdi;
}
UserTables& TheUserTables() {
    return TheLayer().user;
}
MenuTables& TheMenuTables() {
    return TheLayer().menu;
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
