// The web page backend: each native window is a frame on the page with an
// HTML canvas, input comes from the page's mouse, touch and keyboard events,
// and text is drawn with the browser's own fonts. Its JavaScript half is
// web_backend.js.
//
// The program's loops never return to the browser on their own; the backend
// suspends them (emscripten's ASYNCIFY) for a moment every few milliseconds
// of work, and whenever the layer waits for input, so that the page keeps
// drawing and answering while the simulation runs.
//
// Beneath the layer: it sees only backend/backend.h (the edit fields it
// tells the page of come from EditFieldRects there).
#pragma once

#include "backend/backend.h"

#include <memory>

namespace platform {

class WebBackend final : public Backend {
  public:
    WebBackend();
    ~WebBackend() override;

    NativeWindow CreateNativeWindow(const std::string& caption, int x, int y, int width, int height,
                                    bool resizable) override;
    void DestroyNativeWindow(NativeWindow window) override;
    void SetCaption(NativeWindow window, const std::string& caption) override;
    void ShowNativeWindow(NativeWindow window, bool show) override;
    void ResizeNativeWindow(NativeWindow window, int width, int height) override;
    void GetPosition(NativeWindow window, int* x, int* y) override;
    void Activate(NativeWindow window) override;
    void Present(NativeWindow window, const Surface& surface) override;
    bool PollEvent(Event* event) override;
    void WaitEvent(int milliseconds) override;
    std::string GetClipboardText() override;
    void SetClipboardText(const std::string& text) override;
    uint64_t NowMilliseconds() override;
    int RefreshRate() override;
    int SurfaceScale() override;
    FontMetrics GetFontMetrics(const FontSpec& font) override;
    int MeasureText(const FontSpec& font, const char* text, int count) override;
    TextExtent MeasureRun(const FontSpec& font, const char* text, int count) override;
    void DrawText(Surface& surface, const PixelRect& clip, int x, int y, const FontSpec& font,
                  const char* text, int count, uint32_t rgb) override;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// Tells the page that the program has ended with `status`.
void ReportProgramEnded(int status);

} // namespace platform
