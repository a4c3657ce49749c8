// Recorded drawing against drawing at once. Random sequences of the layer's
// drawing calls - both mapping modes, pens of width 0, 1 and more, null pens
// and brushes, opaque and transparent text, rectangles overlapping and
// covering each other, paints with their erase and clip, a child control
// that draws itself, resizes, an open menu's pop-up over the window - run
// once drawn at once and once recorded (with the default limit of the list
// and with a tiny one); every frame presented and every pixel read back must
// be the same, and so must the drawing trace.
//
// The text here is drawn by glyph masks that reach left of the pen, past the
// advance and below the line box, and blend by their alpha: an operation
// wrongly dropped or drawn out of order changes pixels.
#include "inky_backend.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

using namespace headless;

namespace {

InkyBackend* Inky = nullptr;

// The random calls of one run: every choice comes from the seed alone, so
// that each run of the same seed makes the same calls.
struct Calls {
    std::mt19937 rng;
    HWND window = 0, button = 0;
    int coords[8] = {0, 10, 40, 75, 100, 150, -5, 199};

    explicit Calls(unsigned seed) : rng(seed) {}
    int Below(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
    bool Chance(int percent) { return Below(100) < percent; }
    template <size_t N>
    int Pick(const int (&values)[N]) {
        return values[Below(N)];
    }

    // Coordinates drawn from a few remembered ones most of the time, so that
    // rectangles and texts fall exactly on or inside each other.
    int Coord() {
        if (Chance(60)) return coords[Below(8)];
        int c = Below(260) - 30;
        coords[Below(8)] = c;
        return c;
    }
    COLORREF Colour() {
        static const COLORREF colours[] = {RGB(255, 255, 255), RGB(0, 0, 0),
                                           RGB(255, 0, 0),     RGB(0, 128, 255),
                                           RGB(90, 200, 30),   RGB(192, 192, 192)};
        return colours[Below(6)];
    }
    std::string Text() {
        static const char letters[] = "Ag p|_ yW.;  ";
        std::string t;
        for (int n = Below(11); n > 0; --n) t += letters[Below(sizeof letters - 1)];
        return t;
    }

    void Mapping(HDC dc) {
        if (Chance(50)) return;
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowExt(dc, Pick({1000, 1000, 100, -500, 37}), Pick({1000, 1000, -100, 300, 41}));
        SetViewportExt(dc, Pick({200, 200, -150, 90, 3}), Pick({-150, -150, 150, 60, -7}));
        SetViewportOrg(dc, Pick({0, 0, 20, -10}), Pick({150, 150, 0, 75}));
    }

    // A handful of drawing calls on `dc`, with pens and brushes made and
    // deleted as the program does.
    void Draw(HDC dc, int calls) {
        Mapping(dc);
        HGDIOBJ madePen = 0, madeBrush = 0;
        for (int i = 0; i < calls; ++i) {
            switch (Below(11)) {
            case 0: {
                HGDIOBJ pen = Chance(60) ? CreatePen(Chance(80) ? PS_SOLID : PS_NULL,
                                                     Pick({0, 1, 1, 2, 5}), Colour())
                                         : GetStockObject(Pick({BLACK_PEN, WHITE_PEN, NULL_PEN}));
                SelectObject(dc, pen);
                if (madePen) DeleteObject(madePen);
                madePen = pen == GetStockObject(BLACK_PEN) || pen == GetStockObject(WHITE_PEN) ||
                                  pen == GetStockObject(NULL_PEN)
                              ? 0
                              : pen;
                break;
            }
            case 1: {
                const bool made = Chance(60);
                HGDIOBJ brush = made ? CreateSolidBrush(Colour())
                                     : GetStockObject(Pick({WHITE_BRUSH, GRAY_BRUSH, NULL_BRUSH}));
                SelectObject(dc, brush);
                if (madeBrush) DeleteObject(madeBrush);
                madeBrush = made ? brush : 0;
                break;
            }
            case 2:
            case 3:
            case 4:
                Rectangle(dc, Coord(), Coord(), Coord(), Coord());
                break;
            case 5: {
                RECT r{static_cast<int16_t>(Coord()), static_cast<int16_t>(Coord()),
                       static_cast<int16_t>(Coord()), static_cast<int16_t>(Coord())};
                FillRect(dc, &r, GetStockObject(Pick({WHITE_BRUSH, BLACK_BRUSH, NULL_BRUSH})));
                break;
            }
            case 6:
                SetBkMode(dc, Chance(60) ? OPAQUE : TRANSPARENT);
                SetBkColor(dc, Colour());
                SetTextColor(dc, Colour());
                break;
            default: {
                const std::string t = Text();
                TextOut(dc, Coord(), Coord(), t.c_str(), static_cast<int>(t.size()));
                break;
            }
            }
        }
        SelectObject(dc, GetStockObject(BLACK_PEN));
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
        if (madePen) DeleteObject(madePen);
        if (madeBrush) DeleteObject(madeBrush);
    }

    void DrawOn(HWND w) {
        HDC dc = GetDC(w);
        Draw(dc, 1 + Below(12));
        ReleaseDC(w, dc);
    }

    void ReadBack(const char* when) {
        Inky->log.push_back({when, Digest(*platform::ShownSurface(window))});
    }

    void Invalidate(HWND w) {
        RECT r{static_cast<int16_t>(Coord()), static_cast<int16_t>(Coord()),
               static_cast<int16_t>(Coord()), static_cast<int16_t>(Coord())};
        InvalidateRect(w, Chance(40) ? nullptr : &r, Chance(70) ? TRUE : FALSE);
    }

    // What may happen while a modal loop runs (no messages taken here).
    void ModalStep() {
        switch (Below(5)) {
        case 0:
        case 1:
            DrawOn(window);
            break;
        case 2:
            ReadBack("read back under the menu");
            break;
        case 3:
            AdvanceClock(1 + Below(30));
            break;
        default:
            Invalidate(window);
            break;
        }
    }

    void OpenMenu() {
        static const char* titles[] = {"File", "Shape", "Other"};
        Inject(ClickMenuTitle("Test", titles[Below(3)]));
        int polls = 0;
        const int steps = 1 + Below(8);
        platform::SetIdleHook([&](bool modal) {
            if (!modal) return;
            if (polls == steps) {
                Inject(Key(VK_ESCAPE));
                Inject(Key(VK_ESCAPE));
            } else if (polls < steps) {
                ModalStep();
            }
            ++polls;
        });
        Drain();
        platform::SetIdleHook(nullptr);
    }

    void Step() {
        switch (Below(14)) {
        case 0:
        case 1:
        case 2:
        case 3:
            DrawOn(window);
            break;
        case 4:
            DrawOn(button);
            break;
        case 5:
        case 6:
            Invalidate(window);
            Drain();
            break;
        case 7:
            Invalidate(button);
            Drain();
            break;
        case 8:
            ReadBack("read back");
            break;
        case 9:
        case 10:
            AdvanceClock(1 + Below(40));
            Drain();
            break;
        case 11:
            Inject(Chance(70) ? ResizeWindow("Test", 120 + Below(100), 80 + Below(90))
                              : Expose("Test"));
            Drain();
            break;
        case 12:
            OpenMenu();
            break;
        default:
            SetWindowText(button, Text().c_str());
            Drain();
            break;
        }
    }
};

Calls* Current = nullptr;

LRESULT PaintingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT && Current) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        Current->Draw(dc, Current->Below(6));
        EndPaint(window, &ps);
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

uint64_t TraceDigest() {
    uint64_t h = 0xCBF29CE484222325ull;
    auto add = [&h](uint64_t v) { h = (h ^ v) * 0x100000001B3ull; };
    for (const platform::TraceRecord& r : platform::TraceRecords()) {
        add(static_cast<uint64_t>(r.kind));
        add(r.window);
        for (int v : {r.rect.left, r.rect.top, r.rect.right, r.rect.bottom, r.penWidth})
            add(static_cast<uint32_t>(v));
        add(r.pen);
        add(r.fill);
        add(r.filled);
        add(r.background);
        for (char c : r.text) add(static_cast<unsigned char>(c));
    }
    return h;
}

struct Outcome {
    std::vector<InkyBackend::Entry> log;
    uint64_t trace = 0;
    size_t steps = 0;
};

// One run of `steps` random steps of the seed, with this drawing list limit.
Outcome RunSeed(unsigned seed, int steps, size_t limit) {
    InkyBackend inky;
    Inky = &inky;
    Outcome out;
    {
        Session session;
        platform::SetBackend(&inky);
        platform::SetDrawingListLimit(limit);
        Calls calls(seed);
        Current = &calls;
        WNDCLASS wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = PaintingProc;
        wc.hbrBackground = GetStockObject(calls.Chance(50) ? WHITE_BRUSH : LTGRAY_BRUSH);
        wc.lpszMenuName = "DemoMenu";
        wc.lpszClassName = "Painting";
        RegisterClass(&wc);
        calls.window =
            CreateWindow("Painting", "Test", WS_OVERLAPPEDWINDOW, 0, 0, 200, 170, 0, 0, 1, nullptr);
        calls.button = CreateWindow("BUTTON", "Ag", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 60, 40,
                                    50, 20, calls.window, HMENU{7}, 1, nullptr);
        ShowWindow(calls.window, SW_SHOW);
        Drain();
        for (int i = 0; i < steps; ++i) calls.Step();
        calls.ReadBack("at the end");
        out.steps = static_cast<size_t>(steps);
        out.trace = TraceDigest();
        Current = nullptr;
        platform::SetBackend(&platform::TheHeadlessBackend());
    }
    out.log = std::move(inky.log);
    Inky = nullptr;
    return out;
}

void ExpectSame(const Outcome& atOnce, const Outcome& recorded, unsigned seed, size_t limit) {
    ASSERT_EQ(atOnce.log.size(), recorded.log.size()) << "seed " << seed << ", limit " << limit;
    for (size_t i = 0; i < atOnce.log.size(); ++i) {
        ASSERT_EQ(atOnce.log[i].what, recorded.log[i].what) << "seed " << seed;
        ASSERT_EQ(atOnce.log[i].digest, recorded.log[i].digest)
            << "seed " << seed << ", limit " << limit << ": entry " << i << " ("
            << atOnce.log[i].what << ") differs";
    }
    EXPECT_EQ(atOnce.trace, recorded.trace) << "seed " << seed;
}

} // namespace

TEST(RecordedDrawing, EveryFrameAndReadBackIsThatOfDrawingAtOnce) {
    size_t frames = 0, readBacks = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        const Outcome atOnce = RunSeed(seed, 60, 0);
        for (const auto& e : atOnce.log) (e.what.rfind("frame", 0) == 0 ? frames : readBacks)++;
        for (size_t limit : {size_t{3}, platform::DefaultDrawingListLimit})
            ExpectSame(atOnce, RunSeed(seed, 60, limit), seed, limit);
        if (HasFatalFailure()) return;
    }
    // The runs did present and read back (the comparison was not empty).
    EXPECT_GT(frames, 300u);
    EXPECT_GT(readBacks, 200u);
}

namespace {

// One chart as the program draws it after every batch: the plot cleared, 40
// bars of their own brushes, three captions and eleven axis labels.
void DrawChart(HWND window, int width, int height, int batch) {
    HDC dc = GetDC(window);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExt(dc, 1000, 1000);
    SetViewportExt(dc, width, -height);
    SetViewportOrg(dc, 0, height);
    HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ oldPen = SelectObject(dc, white);
    Rectangle(dc, 50, 50, 950, 850);
    SelectObject(dc, oldPen);
    DeleteObject(white);
    for (int i = 0; i < 40; ++i) {
        const int h = (i * 7 + batch) % 76;
        HBRUSH brush = CreateSolidBrush(RGB((i & 1) * 255, (i & 2) ? 255 : 0, 0));
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        Rectangle(dc, 50 + i * 22, 50 + 32 * h / 3, 50 + (i + 1) * 22, 50);
        SelectObject(dc, oldBrush);
        DeleteObject(brush);
    }
    char right[64];
    std::snprintf(right, sizeof right, "Averages = %-34ld", 10L * batch);
    TextOut(dc, 75, 975, "Distribution of Averages...        ", 35);
    TextOut(dc, 450, 975, "     N = 2                                    ", 45);
    TextOut(dc, 725, 975, right, 45);
    for (int j = 0; j < 11; ++j) TextOut(dc, 40 + 88 * j, 50, "+4", 2);
    ReleaseDC(window, dc);
}

} // namespace

TEST(RecordedDrawing, AChartRepaintedEveryBatchKeepsTheListAtOneChartsLength) {
    Session session;
    HWND w = MakeTestWindow(800, 600);
    Drain();
    DrawChart(w, 800, 600, 0);
    // The window's erase, the plot, the bars that have a height, three
    // captions and eleven labels.
    const size_t mostPerChart = 1 + 1 + 40 + 3 + 11;
    const size_t oneChart = platform::RecordedOperations(w);
    EXPECT_GE(oneChart, mostPerChart - 10);
    EXPECT_LE(oneChart, mostPerChart);
    for (int batch = 1; batch <= 2000; ++batch) {
        DrawChart(w, 800, 600, batch);
        ASSERT_LE(platform::RecordedOperations(w), mostPerChart) << "batch " << batch;
    }
    // Reading the pixels rasterises the list and empties it.
    EXPECT_EQ(Pixel(w, 400, 300), RGB(255, 255, 255));
    EXPECT_EQ(platform::RecordedOperations(w), 0u);
}

TEST(RecordedDrawing, DrawingThatCoversNothingKeepsTheListWithinItsLimit) {
    Session session;
    HWND w = MakeTestWindow(800, 600);
    Drain();
    HDC dc = GetDC(w);
    SetBkMode(dc, TRANSPARENT);
    size_t longest = 0;
    for (int i = 0; i < 20000; ++i) {
        TextOut(dc, (i * 37) % 780, (i * 11) % 580, "transparent text", 16);
        longest = std::max(longest, platform::RecordedOperations(w));
    }
    ReleaseDC(w, dc);
    EXPECT_EQ(longest, platform::DefaultDrawingListLimit);
}

namespace {

// A rectangle in the client area, filled with `fill` and no outline, or
// outlined in black and not filled when `fill` is NoFill.
constexpr COLORREF NoFill = 0xFFFFFFFF;
struct Shape {
    RECT rect;
    COLORREF fill;
};

void DrawShapes(HWND window, const std::vector<Shape>& shapes) {
    HDC dc = GetDC(window);
    for (const Shape& s : shapes) {
        const bool outline = s.fill == NoFill;
        HGDIOBJ pen = SelectObject(dc, GetStockObject(outline ? BLACK_PEN : NULL_PEN));
        HBRUSH made = outline ? 0 : CreateSolidBrush(s.fill);
        HGDIOBJ brush = SelectObject(dc, outline ? GetStockObject(NULL_BRUSH) : made);
        Rectangle(dc, s.rect.left, s.rect.top, s.rect.right, s.rect.bottom);
        SelectObject(dc, pen);
        SelectObject(dc, brush);
        if (made) DeleteObject(made);
    }
    ReleaseDC(window, dc);
}

} // namespace

// The sweep's shortcuts must not hide what shows. Here the blue square is
// found under the white one, a place later; the sweep then tries the green
// square under the outline a place after it, which sets only its frame and
// hides nothing inside.
TEST(RecordedDrawing, AnOutlineHidesNothingWithinIt) {
    const COLORREF green = RGB(0, 160, 0), blue = RGB(0, 0, 255), white = RGB(255, 255, 255);
    for (size_t limit : {size_t{0}, platform::DefaultDrawingListLimit}) {
        Session session;
        platform::SetDrawingListLimit(limit);
        HWND w = MakeTestWindow(200, 150);
        Drain();
        DrawShapes(w, {{{10, 10, 20, 20}, green},
                       {{0, 0, 50, 50}, NoFill},
                       {{60, 60, 70, 70}, blue},
                       {{55, 55, 80, 80}, white}});
        EXPECT_EQ(Pixel(w, 15, 15), green) << "limit " << limit;
        EXPECT_EQ(Pixel(w, 0, 0), RGB(0, 0, 0)) << "limit " << limit;
        EXPECT_EQ(Pixel(w, 65, 65), white) << "limit " << limit;
    }
}

// A repaint of the same squares hides every one of the repaint before: the
// list keeps one repaint and the window's erase.
TEST(RecordedDrawing, ARepaintHidesTheOneBefore) {
    Session session;
    HWND w = MakeTestWindow(200, 150);
    Drain();
    const std::vector<Shape> squares = {{{0, 0, 100, 100}, RGB(255, 255, 255)},
                                        {{10, 10, 20, 90}, RGB(255, 0, 0)},
                                        {{20, 40, 30, 90}, RGB(0, 0, 255)},
                                        {{120, 10, 190, 30}, RGB(0, 160, 0)}};
    for (int repaint = 0; repaint < 100; ++repaint) DrawShapes(w, squares);
    EXPECT_EQ(platform::RecordedOperations(w), squares.size() + 1);
    EXPECT_EQ(Pixel(w, 15, 50), RGB(255, 0, 0));
    EXPECT_EQ(Pixel(w, 150, 20), RGB(0, 160, 0));
}

namespace {

// Whether the opaque rectangle `c` holds every pixel of r.
bool Holds(const RECT& c, const RECT& r) {
    return c.left <= r.left && c.top <= r.top && c.right >= r.right && c.bottom >= r.bottom;
}

// The rectangles drawn that no later opaque one holds, found by comparing
// every pair.
size_t Unheld(const std::vector<Shape>& drawn) {
    size_t unheld = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
        bool held = false;
        for (size_t j = i + 1; j < drawn.size() && !held; ++j)
            held = drawn[j].fill != NoFill && Holds(drawn[j].rect, drawn[i].rect);
        unheld += !held;
    }
    return unheld;
}

} // namespace

// The list keeps exactly the drawing that could still show: every rectangle
// that no later opaque one holds, and none that one does. The rectangles
// share their edges or miss them by a pixel, filled or only outlined, and
// lie well inside the client area, so the window's erase stays; fewer than
// the sweep holds covers, so it finds every holder.
TEST(RecordedDrawing, TheListKeepsExactlyTheRectanglesNoLaterOpaqueOneHolds) {
    static const int16_t edges[] = {0, 1, 9, 10, 11, 40, 41, 79, 80, 99, 100};
    for (unsigned seed = 1; seed <= 30; ++seed) {
        Session session;
        HWND w = MakeTestWindow(200, 150);
        Drain();
        std::mt19937 rng(seed);
        auto edge = [&] { return edges[rng() % std::size(edges)]; };
        std::vector<Shape> drawn;
        for (int i = 0; i < 240; ++i) {
            int16_t left = edge(), right = edge(), top = edge(), bottom = edge();
            if (left == right || top == bottom) continue;
            if (left > right) std::swap(left, right);
            if (top > bottom) std::swap(top, bottom);
            const COLORREF fill = rng() % 3 == 0 ? NoFill : RGB(0, 0, 40 * (rng() % 6));
            drawn.push_back({{left, top, right, bottom}, fill});
            DrawShapes(w, {drawn.back()});
            if (rng() % 8 == 0) {
                ASSERT_EQ(platform::RecordedOperations(w), Unheld(drawn) + 1)
                    << "seed " << seed << ", after " << drawn.size() << " rectangles";
            }
        }
        EXPECT_EQ(platform::RecordedOperations(w), Unheld(drawn) + 1) << "seed " << seed;
    }
}
