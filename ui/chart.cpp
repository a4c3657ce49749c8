// The bar chart: one coloured bar per cell inside a fixed frame, three
// captions along the top and the axis labels -5 to +5 below the frame, all in
// a logical space of 1000 x 1000 stretched over the client area.
#include "chart.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "batch.h"
#include "sim_state.h"

int16_t ClientWidth = 0;
int16_t ClientHeight = 0;

namespace {

constexpr int LogicalExtent = 1000;
constexpr int FrameLeft = 50;
constexpr int FrameBottom = 50;
constexpr int FrameRight = 950;
constexpr int FrameTop = 850;
constexpr int PlotWidth = FrameRight - FrameLeft;
constexpr int PlotHeight = FrameTop - FrameBottom;
constexpr int CaptionLine = 975;
constexpr int LabelLine = 50;

// 1/FullBarHeight rounded to single precision, widened: the bar tops depend
// on exactly this value (height 75 reaches the frame's top, 74 stops at 839).
constexpr double BarHeightScale = static_cast<float>(1.0 / FullBarHeight);
static_assert(BarHeightScale == 0.013333333656191826);

constexpr int TitleLength = 35;
constexpr int CaptionLength = 45;

struct Captions {
    const char* Title;
    char Middle[CaptionLength + 1];
    char Right[CaptionLength + 1];
};

// A formatted caption drawn at exactly its length: cut when the number makes
// it longer, padded with blanks, which erase the rest of a longer caption
// drawn before, when it is shorter.
void FitCaption(char (&out)[CaptionLength + 1], const char* text) {
    const size_t length = std::strlen(text);
    const size_t kept = length < CaptionLength ? length : CaptionLength;
    std::memcpy(out, text, kept);
    std::memset(out + kept, ' ', CaptionLength - kept);
    out[CaptionLength] = '\0';
}

void FitNumberCaption(char (&out)[CaptionLength + 1], const char* format, int64_t value) {
    char text[80];
    std::snprintf(text, sizeof text, format, value);
    FitCaption(out, text);
}

Captions BuildCaptions() {
    static const char* const SampleSizeFormat =
        "     N = %" PRId64 "                                  ";
    const SimStateRecord& s = SimState;
    Captions c{};
    if (s.Display.ChartView <= AveragesView) {
        c.Title = "Distribution of Averages...        ";
        FitNumberCaption(c.Middle, SampleSizeFormat, s.Params.SampleSize);
        FitNumberCaption(c.Right, "Averages = %" PRId64 "                               ",
                         s.Run.TotalAverages);
    } else if (s.Display.ChartView == LastSampleView) {
        c.Title = "Values in Last Sample...           ";
        FitCaption(c.Middle, "");
        FitNumberCaption(c.Right, SampleSizeFormat, s.Params.SampleSize);
    } else {
        c.Title = "Distribution Being Sampled...      ";
        FitCaption(c.Middle, "");
        FitNumberCaption(c.Right, "Samples = %" PRId64 "                                ",
                         s.Run.TotalObservations);
    }
    return c;
}

// Everything the previous chart drew inside the frame goes white.
void ClearPlot(HDC dc) {
    const HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    const HGDIOBJ previous = SelectObject(dc, white);
    Rectangle(dc, FrameLeft, FrameBottom, FrameRight, FrameTop);
    SelectObject(dc, previous);
    DeleteObject(white);
}

// Cells run from the highest values down, bars from -5 on the left up, so
// the leftmost bar shows the last cell.
void DrawBars(HDC dc) {
    const int cellCount = SimState.Display.CellCount;
    const int width = static_cast<int>(static_cast<double>(PlotWidth) / cellCount);
    for (int i = 0; i < cellCount; ++i) {
        const BarEntryRec& bar = SimState.Cells.BarEntry[cellCount - 1 - i];
        const int top = FrameBottom + static_cast<int>(PlotHeight * bar.BarHeight * BarHeightScale);
        const HBRUSH brush =
            CreateSolidBrush(RGB(bar.BarColor.Red, bar.BarColor.Green, bar.BarColor.Blue));
        const HGDIOBJ previous = SelectObject(dc, brush);
        Rectangle(dc, FrameLeft + i * width, top, FrameLeft + (i + 1) * width, FrameBottom);
        SelectObject(dc, previous);
        DeleteObject(brush);
    }
}

// The labels hang below the frame, 10 units left of the unit boundary they
// mark; with 40 cells of 22 units a unit is 88 wide, otherwise 90. They are
// drawn from the ends of the axis inwards.
void DrawAxisLabels(HDC dc) {
    static const char* const Labels[] = {"-5", "-4", "-3", "-2", "-1", " 0",
                                         "+1", "+2", "+3", "+4", "+5"};
    static const int Order[] = {0, 10, 1, 9, 2, 8, 3, 7, 4, 6, 5};
    const int unit = SimState.Display.CellWidthCode == QuarterUnit ? 88 : 90;
    for (int j : Order) TextOut(dc, 40 + unit * j, LabelLine, Labels[j], 2);
}

} // namespace

void PrepareChartMapping(HWND window) {
    InvalidateRect(window, nullptr, TRUE);
    PAINTSTRUCT paint;
    BeginPaint(window, &paint);
    ClientWidth = static_cast<int16_t>(paint.rcPaint.right - paint.rcPaint.left);
    ClientHeight = static_cast<int16_t>(paint.rcPaint.bottom - paint.rcPaint.top);
    EndPaint(window, &paint);
}

void DrawChart(HWND window) {
    const HDC dc = GetDC(window);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExt(dc, LogicalExtent, LogicalExtent);
    SetViewportExt(dc, ClientWidth, -ClientHeight);
    SetViewportOrg(dc, 0, ClientHeight);

    ClearPlot(dc);
    DrawBars(dc);

    const Captions captions = BuildCaptions();
    TextOut(dc, 75, CaptionLine, captions.Title, TitleLength);
    TextOut(dc, 450, CaptionLine, captions.Middle, CaptionLength);
    TextOut(dc, 725, CaptionLine, captions.Right, CaptionLength);

    DrawAxisLabels(dc);
    ReleaseDC(window, dc);
}
