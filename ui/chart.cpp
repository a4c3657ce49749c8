// The bar chart: one coloured bar per cell inside a fixed frame, three
// captions along the top and the axis labels -5 to +5 below the frame, all in
// a logical space of 1000 x 1000 stretched over the client area.
#include "chart.h"

#include <algorithm>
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

struct Captions {
    const char* Title;
    char Middle[CaptionLength + 1];
    char Right[CaptionLength + 1];
};

// Appends up to `count` characters of `text` at `length` as far as the
// caption holds them.
void AppendToCaption(char (&out)[CaptionLength + 1], size_t& length, const char* text,
                     size_t count) {
    const size_t kept = std::min(count, CaptionLength - length);
    std::memcpy(out + length, text, kept);
    length += kept;
}

// The blanks after the text erase the rest of a longer caption drawn before.
void PadCaption(char (&out)[CaptionLength + 1], size_t length) {
    std::memset(out + length, ' ', CaptionLength - length);
    out[CaptionLength] = '\0';
}

// The digits of `value` as %lld writes them, a minus sign first when it is
// negative, written backwards so that they end at `end`; returns their start.
// The magnitude is taken unsigned, which holds that of INT64_MIN too.
char* DecimalEndingAt(char* end, int64_t value) {
    uint64_t rest = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
        *--end = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (value < 0) *--end = '-';
    return end;
}

// The chart draws a caption every batch, so it is built here rather than by
// the formatted printing of the C library, which costs as much as a few
// bars.
Captions BuildCaptions() {
    static const char* const SampleSizeLabel = "     N = ";
    const SimStateRecord& s = SimState;
    Captions c{};
    if (s.Display.ChartView <= AveragesView) {
        c.Title = "Distribution of Averages...        ";
        FitCountCaption(c.Middle, SampleSizeLabel, s.Params.SampleSize);
        FitCountCaption(c.Right, "Averages = ", s.Run.TotalAverages);
    } else if (s.Display.ChartView == LastSampleView) {
        c.Title = "Values in Last Sample...           ";
        PadCaption(c.Middle, 0);
        FitCountCaption(c.Right, SampleSizeLabel, s.Params.SampleSize);
    } else {
        c.Title = "Distribution Being Sampled...      ";
        PadCaption(c.Middle, 0);
        FitCountCaption(c.Right, "Samples = ", s.Run.TotalObservations);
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

void FitCountCaption(char (&out)[CaptionLength + 1], const char* label, int64_t count) {
    char digits[20]; // the longest is INT64_MIN's, sign and all
    char* const end = digits + sizeof digits;
    const char* const first = DecimalEndingAt(end, count);
    size_t length = 0;
    AppendToCaption(out, length, label, std::strlen(label));
    AppendToCaption(out, length, first, static_cast<size_t>(end - first));
    PadCaption(out, length);
}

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
