// The desktop backend: SDL2 windows, SDL2_ttf text with fonts found through
// fontconfig (Liberation Sans, or DejaVu Sans, in their regular and bold
// faces), the glyphs kept and blended by the shared glyph cache. Beneath the
// layer: it sees only backend/backend.h.
#pragma once

#include "backend/backend.h"

#include <memory>

namespace platform {

class SdlBackend final : public Backend {
  public:
    SdlBackend();
    ~SdlBackend() override;
    // False, with a message in `error`, when SDL or the fonts cannot start.
    bool Start(std::string* error);

    NativeWindow CreateNativeWindow(const std::string& caption, int x, int y, int width, int height,
                                    bool resizable) override;
    void DestroyNativeWindow(NativeWindow window) override;
    void SetCaption(NativeWindow window, const std::string& caption) override;
    void ShowNativeWindow(NativeWindow window, bool show) override;
    void ResizeNativeWindow(NativeWindow window, int width, int height) override;
    void GetPosition(NativeWindow window, int* x, int* y) override;
    void Activate(NativeWindow window) override;
    void CaptureMouse(NativeWindow window, bool capture) override;
    void SetOwner(NativeWindow window, NativeWindow owner) override;
    void SetIcon(NativeWindow window, const Surface& icon) override;
    std::vector<std::pair<int, int>> ShownWindowOrigins() override;
    void Present(NativeWindow window, const Surface& surface) override;
    bool PollEvent(Event* event) override;
    void WaitEvent(int milliseconds) override;
    std::string GetClipboardText() override;
    void SetClipboardText(const std::string& text) override;
    uint64_t NowMilliseconds() override;
    int RefreshRate() override;
    int SurfaceScale() override;
    bool DisplaySize(int* width, int* height) override;
    FontMetrics GetFontMetrics(const FontSpec& font) override;
    int MeasureText(const FontSpec& font, const char* text, int count) override;
    TextExtent MeasureRun(const FontSpec& font, const char* text, int count) override;
    void DrawText(Surface& surface, const PixelRect& clip, int x, int y, const FontSpec& font,
                  const char* text, int count, uint32_t rgb) override;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace platform
