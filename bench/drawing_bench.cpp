// Drawing speed of the layer: one chart as the main window draws it after
// every batch, at a client area of 800 x 600: the plot cleared with a white
// rectangle, 40 bars each with its own brush, three captions and eleven axis
// labels, through a device context with the chart's anisotropic mapping.
// Runs on the headless backend. The layer records a window's drawing and
// rasterises it only when the pixels are needed: BM_DrawChart draws every
// chart at once into the window's surface, BM_RecordChart records it as the
// program's window does (a chart's list dropping the one before), and the
// AndPeek cases add the program's look at the queue after each chart, which
// presents - and so rasterises - at most at the refresh rate.
#include "headless.h"
#include "resource/resource_types.h"
#include "winapi.h"

#include <benchmark/benchmark.h>

#include <cstdio>

// The benchmark has no resources of its own.
const ResourceTable ProgramResources{};

namespace {

constexpr int kWidth = 800, kHeight = 600;

HWND MakeChartWindow() {
    WNDCLASS wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = DefWindowProc;
    wc.hbrBackground = GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = "BenchChart";
    RegisterClass(&wc);
    HWND w = CreateWindow("BenchChart", "Chart", WS_OVERLAPPEDWINDOW, 0, 0, kWidth, kHeight, 0, 0,
                          1, nullptr);
    ShowWindow(w, SW_SHOW);
    return w;
}

void DrawChartOnce(HWND window, int frame) {
    HDC dc = GetDC(window);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExt(dc, 1000, 1000);
    SetViewportExt(dc, kWidth, -kHeight);
    SetViewportOrg(dc, 0, kHeight);

    HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ oldPen = SelectObject(dc, white);
    Rectangle(dc, 50, 50, 950, 850);
    SelectObject(dc, oldPen);
    DeleteObject(white);

    const int cells = 40, width = 900 / cells;
    for (int i = 0; i < cells; ++i) {
        int h = (i * 7 + frame) % 76;
        int top = 50 + static_cast<int>(800 * h * 0.013333333656191826);
        HBRUSH brush = CreateSolidBrush(RGB((i & 1) * 255, (i & 2) ? 255 : 0, (i & 4) ? 255 : 0));
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        Rectangle(dc, 50 + i * width, top, 50 + (i + 1) * width, 50);
        SelectObject(dc, oldBrush);
        DeleteObject(brush);
    }

    char middle[64], right[64];
    std::snprintf(middle, sizeof middle, "%-45s", "     N = 2");
    std::snprintf(right, sizeof right, "Averages = %-34ld", 10L * frame);
    TextOut(dc, 75, 975, "Distribution of Averages...        ", 35);
    TextOut(dc, 450, 975, middle, 45);
    TextOut(dc, 725, 975, right, 45);
    static const char* labels[] = {"-5", "+5", "-4", "+4", "-3", "+3",
                                   "-2", "+2", "-1", "+1", " 0"};
    static const int xs[] = {40, 920, 128, 832, 216, 744, 304, 656, 392, 568, 480};
    for (int j = 0; j < 11; ++j) TextOut(dc, xs[j], 50, labels[j], 2);
    ReleaseDC(window, dc);
}

// One chart after another, drawn at once or recorded.
void Charts(benchmark::State& state, bool drawAtOnce) {
    headless::SessionOptions options;
    options.trace = false;
    options.drawAtOnce = drawAtOnce;
    headless::Session session(options);
    HWND window = MakeChartWindow();
    int frame = 0;
    for (auto _ : state) {
        DrawChartOnce(window, frame++);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
void BM_DrawChart800x600(benchmark::State& state) {
    Charts(state, true);
}
BENCHMARK(BM_DrawChart800x600);
void BM_RecordChart800x600(benchmark::State& state) {
    Charts(state, false);
}
BENCHMARK(BM_RecordChart800x600);

// A chart and a look at the queue, as the program's loop does between idle
// steps: one millisecond passes per chart, so every 17th look presents.
void ChartAndPeek(benchmark::State& state, bool drawAtOnce) {
    headless::SessionOptions options;
    options.trace = false;
    options.drawAtOnce = drawAtOnce;
    headless::Session session(options);
    HWND window = MakeChartWindow();
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    int frame = 0;
    for (auto _ : state) {
        DrawChartOnce(window, frame++);
        headless::AdvanceClock(1);
        PeekMessage(&m, 0, 0, 0, PM_REMOVE);
    }
    state.SetItemsProcessed(state.iterations());
}
void BM_DrawChartAndPeek800x600(benchmark::State& state) {
    ChartAndPeek(state, true);
}
BENCHMARK(BM_DrawChartAndPeek800x600);
void BM_RecordChartAndPeek800x600(benchmark::State& state) {
    ChartAndPeek(state, false);
}
BENCHMARK(BM_RecordChartAndPeek800x600);

} // namespace

BENCHMARK_MAIN();
