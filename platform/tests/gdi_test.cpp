// Device contexts and drawing: the chart's mapping arithmetic, the rectangle
// edge rule, default attributes, objects, and the paint cycle.
#include "gdi/gdi.h"
#include "inky_backend.h"
#include "surface/surface.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <random>
#include <vector>

using namespace headless;

namespace {

// A chart-style device context on a window with a client area of w x h.
HDC ChartDc(HWND window, int w, int h) {
    HDC dc = GetDC(window);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExt(dc, 1000, 1000);
    SetViewportExt(dc, w, -h);
    SetViewportOrg(dc, 0, h);
    return dc;
}

const TraceOp& LastOp() {
    return Trace().back();
}

} // namespace

TEST(Mapping, ChartCornersAt800By600) {
    Session session;
    HWND w = MakeTestWindow(800, 600);
    HDC dc = ChartDc(w, 800, 600);
    ClearTrace();
    TextOut(dc, 50, 850, "x", 1);
    EXPECT_EQ(LastOp().rect.left, 40); // 50 * 800 / 1000
    EXPECT_EQ(LastOp().rect.top, 90);  // 600 - 850 * 600 / 1000
    TextOut(dc, 75, 975, "x", 1);
    EXPECT_EQ(LastOp().rect.left, 60);
    EXPECT_EQ(LastOp().rect.top, 15);
    TextOut(dc, 0, 0, "x", 1);
    EXPECT_EQ(LastOp().rect.left, 0);
    EXPECT_EQ(LastOp().rect.top, 600);
    ReleaseDC(w, dc);
}

TEST(Mapping, TruncatesTowardZeroAtOddSizes) {
    Session session;
    HWND w = MakeTestWindow(799, 601);
    HDC dc = ChartDc(w, 799, 601);
    ClearTrace();
    TextOut(dc, 50, 850, "x", 1);
    EXPECT_EQ(LastOp().rect.left, 39);       // 39.95 truncated
    EXPECT_EQ(LastOp().rect.top, 601 - 510); // 510.85 truncated
    TextOut(dc, 725, 975, "x", 1);
    EXPECT_EQ(LastOp().rect.left, 579);      // 579.275
    EXPECT_EQ(LastOp().rect.top, 601 - 585); // 585.975
    ReleaseDC(w, dc);
}

// The mapping divides by the window extent through a reciprocal: every
// quotient must be the division's, at the divisor's multiples and beside
// them, at the ends of the fast range and past it, for either sign.
TEST(Mapping, DividerGivesTheQuotientOfDivision) {
    std::mt19937_64 random(19);
    std::vector<int> divisors{1,       -1,      2,          -2,    3,      7,     1000,
                              -1000,   999,     1001,       32767, -32768, 65535, (1 << 30) + 1,
                              INT_MAX, INT_MIN, INT_MIN + 1};
    for (int i = 0; i < 200; ++i) {
        const int bits = static_cast<int>(random() % 31) + 1;
        int d = static_cast<int>(random() % (uint64_t{1} << bits)) + 1;
        divisors.push_back(random() % 2 ? d : -d);
    }
    const int64_t limit = int64_t{1} << 31;
    for (int divisor : divisors) {
        const platform::Divider divider = platform::MakeDivider(divisor);
        std::vector<int64_t> dividends{0,     1,      -1,        limit - 1, -(limit - 1),
                                       limit, -limit, limit + 1, INT64_MAX, INT64_MIN + 1};
        const int64_t magnitude = divisor < 0 ? -int64_t{divisor} : divisor;
        for (int64_t k : {int64_t{1}, int64_t{2}, int64_t{3}, limit / magnitude,
                          limit / magnitude - 1, limit / magnitude + 1}) {
            for (int64_t n : {k * magnitude - 1, k * magnitude, k * magnitude + 1}) {
                dividends.push_back(n);
                dividends.push_back(-n);
            }
        }
        for (int i = 0; i < 2000; ++i) {
            const int64_t n = static_cast<int64_t>(random() % (2 * limit + 200)) - limit - 100;
            dividends.push_back(n);
        }
        for (int64_t n : dividends)
            ASSERT_EQ(platform::Divide(n, divider), n / divisor) << n << " / " << divisor;
    }
}

TEST(Mapping, BarTopsOfEveryHeight) {
    Session session;
    HWND w = MakeTestWindow(800, 600);
    HDC dc = ChartDc(w, 800, 600);
    for (int h = 0; h <= 75; ++h) {
        int top = 50 + static_cast<int>(800 * h * 0.013333333656191826);
        EXPECT_EQ(top, 50 + 32 * h / 3) << h;
        ClearTrace();
        Rectangle(dc, 50, top, 72, 50);
        const TraceOp& op = LastOp();
        EXPECT_EQ(op.rect.left, 40);
        EXPECT_EQ(op.rect.right, 57); // 72 * 800 / 1000 = 57.6
        EXPECT_EQ(op.rect.top, 600 - top * 600 / 1000) << h;
        EXPECT_EQ(op.rect.bottom, 570) << h;
    }
    // Height 75 reaches the frame's top, 850: device row 90.
    ClearTrace();
    Rectangle(dc, 50, 850, 72, 50);
    EXPECT_EQ(LastOp().rect.top, 90);
    ReleaseDC(w, dc);
}

TEST(Rectangle, RightAndBottomEdgesAreExclusive) {
    Session session;
    HWND w = MakeTestWindow(100, 100);
    Drain();
    HDC dc = GetDC(w);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ oldBrush = SelectObject(dc, red);
    Rectangle(dc, 10, 10, 20, 15);
    EXPECT_EQ(Pixel(w, 10, 10), RGB(0, 0, 0));       // outline, top-left corner
    EXPECT_EQ(Pixel(w, 19, 14), RGB(0, 0, 0));       // outline, last pixel
    EXPECT_EQ(Pixel(w, 20, 12), RGB(255, 255, 255)); // right edge not covered
    EXPECT_EQ(Pixel(w, 15, 15), RGB(255, 255, 255)); // bottom edge not covered
    EXPECT_EQ(Pixel(w, 11, 11), RGB(255, 0, 0));     // fill
    EXPECT_EQ(Pixel(w, 18, 13), RGB(255, 0, 0));
    EXPECT_EQ(Pixel(w, 9, 10), RGB(255, 255, 255));
    SelectObject(dc, oldBrush);
    DeleteObject(red);
    ReleaseDC(w, dc);
}

TEST(Rectangle, UpwardYIsNormalisedAndEmptyCoversNothing) {
    Session session;
    HWND w = MakeTestWindow(100, 100);
    Drain();
    HDC dc = ChartDc(w, 100, 100);
    ClearTrace();
    Rectangle(dc, 100, 500, 200, 100); // logical top above bottom
    Rectangle(dc, 100, 100, 200, 500); // the same corners the other way round
    ASSERT_EQ(Trace().size(), 2u);
    EXPECT_EQ(Trace()[0].rect.top, 50);
    EXPECT_EQ(Trace()[0].rect.bottom, 90);
    EXPECT_EQ(Trace()[1].rect.top, Trace()[0].rect.top);
    EXPECT_EQ(Trace()[1].rect.bottom, Trace()[0].rect.bottom);
    EXPECT_EQ(Pixel(w, 10, 50), RGB(0, 0, 0));
    EXPECT_EQ(Pixel(w, 10, 89), RGB(0, 0, 0));
    EXPECT_EQ(Pixel(w, 10, 90), RGB(255, 255, 255));
    // A bar of no height on the base line covers no pixel.
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc, black);
    Rectangle(dc, 300, 50, 400, 50);
    EXPECT_EQ(Pixel(w, 35, 95), RGB(255, 255, 255));
    EXPECT_EQ(Pixel(w, 35, 94), RGB(255, 255, 255));
    SelectObject(dc, old);
    DeleteObject(black);
    ReleaseDC(w, dc);
}

TEST(Drawing, DefaultsAreBlackPenWhiteBrushOpaqueBlackText) {
    Session session;
    HWND w = MakeTestWindow(200, 100);
    Drain();
    HDC dc = GetDC(w);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    EXPECT_EQ(oldPen, GetStockObject(BLACK_PEN));
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    EXPECT_EQ(oldBrush, GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(dc, oldPen), pen); // returns what it replaced
    EXPECT_FALSE(DeleteObject(brush));        // still selected
    SelectObject(dc, oldBrush);
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_FALSE(DeleteObject(GetStockObject(WHITE_BRUSH)));

    // Fill a blue area, then text over it: the text box becomes white.
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    RECT area{0, 0, 200, 50};
    FillRect(dc, &area, blue);
    DeleteObject(blue);
    ClearTrace();
    TextOut(dc, 10, 10, "Hello world", 5); // exactly five characters
    ASSERT_EQ(Trace().size(), 1u);
    const TraceOp& t = Trace()[0];
    EXPECT_EQ(t.text, "Hello");
    EXPECT_EQ(t.fill, RGB(0, 0, 0));
    EXPECT_EQ(t.background, RGB(255, 255, 255));
    EXPECT_EQ(t.rect.left, 10);
    EXPECT_EQ(t.rect.top, 10);
    EXPECT_EQ(t.rect.right, 10 + 5 * 8); // the system font's 8-pixel cells
    EXPECT_EQ(t.rect.bottom, 10 + 16);
    EXPECT_EQ(Pixel(w, 10, 10), RGB(255, 255, 255));     // opaque background
    EXPECT_EQ(Pixel(w, 11, 15), RGB(0, 0, 0));           // a glyph
    EXPECT_EQ(Pixel(w, 10 + 5 * 8, 10), RGB(0, 0, 255)); // after the fifth character
    ReleaseDC(w, dc);
}

// Text takes the context's colours as they are when it is drawn.
TEST(Drawing, TextIsDrawnInTheColoursSetLast) {
    Session session;
    HWND w = MakeTestWindow(200, 100);
    Drain();
    HDC dc = GetDC(w);
    EXPECT_EQ(SetTextColor(dc, RGB(200, 0, 0)), RGB(0, 0, 0));
    EXPECT_EQ(SetBkColor(dc, RGB(0, 150, 0)), RGB(255, 255, 255));
    TextOut(dc, 10, 10, "Hello", 5);
    EXPECT_EQ(Pixel(w, 10, 10), RGB(0, 150, 0)); // background
    EXPECT_EQ(Pixel(w, 11, 15), RGB(200, 0, 0)); // a glyph
    SetTextColor(dc, RGB(0, 0, 90));
    SetBkColor(dc, RGB(70, 70, 0));
    TextOut(dc, 10, 40, "Hello", 5);
    EXPECT_EQ(Pixel(w, 10, 40), RGB(70, 70, 0));
    EXPECT_EQ(Pixel(w, 11, 45), RGB(0, 0, 90));
    EXPECT_EQ(Pixel(w, 11, 15), RGB(200, 0, 0)) << "the first text keeps its colour";
    ReleaseDC(w, dc);
}

// A new object takes the lowest free handle, whichever was freed last, and a
// deleted one that failed (still selected) stays taken.
TEST(Drawing, NewObjectsTakeTheLowestFreeHandle) {
    Session session;
    HWND w = MakeTestWindow(200, 100);
    HDC dc = GetDC(w);
    HBRUSH a = CreateSolidBrush(RGB(1, 0, 0));
    HBRUSH b = CreateSolidBrush(RGB(2, 0, 0));
    HBRUSH c = CreateSolidBrush(RGB(3, 0, 0));
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_TRUE(DeleteObject(c));
    EXPECT_TRUE(DeleteObject(a));
    EXPECT_EQ(CreateSolidBrush(RGB(4, 0, 0)), a);
    EXPECT_EQ(CreateSolidBrush(RGB(5, 0, 0)), c);
    HGDIOBJ old = SelectObject(dc, b);
    EXPECT_FALSE(DeleteObject(b));
    const HBRUSH d = CreateSolidBrush(RGB(6, 0, 0));
    EXPECT_GT(d, c);
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(b));
    EXPECT_TRUE(DeleteObject(d));
    EXPECT_EQ(CreatePen(PS_SOLID, 1, RGB(7, 0, 0)), b);
    EXPECT_EQ(CreatePen(PS_SOLID, 1, RGB(8, 0, 0)), d);
    ReleaseDC(w, dc);
}

TEST(Painting, BeginPaintErasesWithTheClassBrushReportsAndValidates) {
    Session session;
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hbrBackground = CreateSolidBrush(RGB(0, 255, 0));
    wc.lpszClassName = "Green";
    RegisterClass(&wc);
    HWND w = CreateWindow("Green", "Green", WS_OVERLAPPEDWINDOW, 0, 0, 120, 80, 0, 0, 1, nullptr);
    ShowWindow(w, SW_SHOW);
    InvalidateRect(w, nullptr, TRUE);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    EXPECT_TRUE(dc);
    EXPECT_EQ(ps.rcPaint.left, 0);
    EXPECT_EQ(ps.rcPaint.top, 0);
    EXPECT_EQ(ps.rcPaint.right, 120);
    EXPECT_EQ(ps.rcPaint.bottom, 80);
    EndPaint(w, &ps);
    EXPECT_EQ(Pixel(w, 60, 40), RGB(0, 255, 0));
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE)); // validated: no WM_PAINT
}

// Glyphs of real fonts reach a row below the line box (descenders). Opaque
// text's background covers what its characters can cover, so a caption
// drawn over a longer or lower one in its trailing blanks leaves nothing of
// it, not even the last row of a "g" or "p".
TEST(Drawing, OpaqueTextCoversTheRowsItsCharactersCanReach) {
    InkyBackend inky;
    Session session;
    platform::SetBackend(&inky);
    HWND w = MakeTestWindow(200, 100);
    Drain();
    HDC dc = GetDC(w);
    const int lineHeight = platform::Metrics(platform::SystemFont).height;
    TextOut(dc, 10, 10, "gpy", 3);
    bool inked = false;
    for (int x = 10; x < 25; ++x) inked |= Pixel(w, x, 10 + lineHeight) != RGB(255, 255, 255);
    EXPECT_TRUE(inked) << "the glyphs reach the row below the line box";
    TextOut(dc, 10, 10, "   ", 3);
    for (int y = 10; y <= 10 + lineHeight; ++y)
        for (int x = 10; x < 25; ++x)
            EXPECT_EQ(Pixel(w, x, y), RGB(255, 255, 255)) << x << ", " << y;
    ReleaseDC(w, dc);
    platform::SetBackend(&platform::TheHeadlessBackend());
}

// An object made where a deleted one lay has nothing of it: not its width,
// its colour or its being the null pen.
TEST(Drawing, AnObjectInAFreedPlaceHasNothingOfTheOneBefore) {
    Session session;
    HWND w = MakeTestWindow(200, 100);
    HDC dc = GetDC(w);
    const HPEN wide = CreatePen(PS_SOLID, 5, RGB(1, 2, 3));
    const HPEN none = CreatePen(PS_NULL, 1, RGB(4, 5, 6));
    ASSERT_TRUE(DeleteObject(wide));
    ASSERT_TRUE(DeleteObject(none));
    const HPEN pen = CreatePen(PS_SOLID, 0, RGB(7, 8, 9));
    const HBRUSH brush = CreateSolidBrush(RGB(10, 11, 12));
    EXPECT_EQ(pen, wide);
    EXPECT_EQ(brush, none);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    ClearTrace();
    Rectangle(dc, 10, 10, 30, 30);
    ASSERT_EQ(Trace().size(), 1u);
    EXPECT_EQ(LastOp().penWidth, 1);
    EXPECT_EQ(LastOp().pen, RGB(7, 8, 9));
    EXPECT_TRUE(LastOp().filled);
    EXPECT_EQ(LastOp().fill, RGB(10, 11, 12));
    EXPECT_EQ(Pixel(w, 20, 20), RGB(10, 11, 12));
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    ReleaseDC(w, dc);
}

// An object selected into any context in use is not deleted; once every
// context that had it is released, freed by EndPaint or gone with its
// window, it is.
TEST(Drawing, AnObjectIsDeletedOnlyWhenNoContextInUseHasItSelected) {
    Session session;
    HWND w = MakeTestWindow(200, 100);
    HWND other = CreateWindow("TestClass", "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 50, 50,
                              0, 0, 1, nullptr);
    Drain();
    enum class Freed { ReleaseDc, EndPaint, DestroyWindow };
    for (Freed freed : {Freed::ReleaseDc, Freed::EndPaint, Freed::DestroyWindow}) {
        SCOPED_TRACE(static_cast<int>(freed));
        const HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
        const HPEN pen = CreatePen(PS_SOLID, 2, RGB(4, 5, 6));
        HDC first = GetDC(w);
        SelectObject(first, brush);
        SelectObject(first, pen);
        PAINTSTRUCT paint{};
        InvalidateRect(other, nullptr, FALSE);
        HDC second = BeginPaint(other, &paint);
        SelectObject(second, brush);
        // Released from the first context: the second still has the brush.
        SelectObject(first, GetStockObject(WHITE_BRUSH));
        EXPECT_TRUE(ReleaseDC(w, first));
        EXPECT_TRUE(DeleteObject(pen)) << "the pen went with the first context";
        EXPECT_FALSE(DeleteObject(brush));
        if (freed == Freed::ReleaseDc) {
            SelectObject(second, GetStockObject(WHITE_BRUSH));
        } else if (freed == Freed::EndPaint) {
            EndPaint(other, &paint);
        } else {
            DestroyWindow(other);
        }
        EXPECT_TRUE(DeleteObject(brush));
        EXPECT_FALSE(DeleteObject(brush)) << "deleted already";
        if (freed == Freed::ReleaseDc) EndPaint(other, &paint);
    }
    EXPECT_FALSE(IsWindow(other));
}

// Handles that name no object or no context in use: nothing is selected,
// deleted or changed.
TEST(Drawing, BadHandlesSelectAndDeleteNothing) {
    Session session;
    HWND w = MakeTestWindow(200, 100);
    HDC dc = GetDC(w);
    const HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    const HBRUSH deleted = CreateSolidBrush(RGB(4, 5, 6));
    ASSERT_TRUE(DeleteObject(deleted));
    HDC released = GetDC(w);
    ReleaseDC(w, released);
    for (HGDIOBJ bad : {HGDIOBJ{0}, deleted, static_cast<HGDIOBJ>(brush + 100), HGDIOBJ{0x3FFF},
                        HGDIOBJ{0xFFFF}, static_cast<HGDIOBJ>(dc)}) {
        EXPECT_EQ(SelectObject(dc, bad), 0) << bad;
        EXPECT_FALSE(DeleteObject(bad)) << bad;
    }
    for (HDC bad : {HDC{0}, released, static_cast<HDC>(dc + 5), HDC{0x5FFF}, HDC{0xFFFF},
                    static_cast<HDC>(brush)})
        EXPECT_EQ(SelectObject(bad, brush), 0) << bad;
    EXPECT_TRUE(DeleteObject(brush)) << "selected nowhere";
    for (int stock : {WHITE_BRUSH, NULL_BRUSH, BLACK_PEN, NULL_PEN, SYSTEM_FONT})
        EXPECT_FALSE(DeleteObject(GetStockObject(stock))) << stock;
    EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_BRUSH)), GetStockObject(WHITE_BRUSH));
    ReleaseDC(w, dc);
}

// Objects selected before the table of objects grows, and so moves, are
// drawn with after it as they were.
TEST(Drawing, ObjectsSelectedBeforeTheTableGrowsDrawAsBefore) {
    Session session;
    HWND w = MakeTestWindow(200, 100);
    Drain();
    HDC dc = GetDC(w);
    SelectObject(dc, CreateSolidBrush(RGB(0, 0, 200)));
    SelectObject(dc, CreatePen(PS_SOLID, 3, RGB(0, 120, 0)));
    const size_t before = platform::TheGdiTables().objects.capacity();
    std::vector<HGDIOBJ> more;
    while (platform::TheGdiTables().objects.capacity() == before)
        more.push_back(CreateSolidBrush(RGB(255, 0, 0)));
    Rectangle(dc, 10, 10, 40, 40);
    EXPECT_EQ(Pixel(w, 11, 11), RGB(0, 120, 0)); // the pen, 3 wide
    EXPECT_EQ(Pixel(w, 13, 13), RGB(0, 0, 200)); // the brush
    for (HGDIOBJ h : more) DeleteObject(h);
    ReleaseDC(w, dc);
}

// Full tables give no handle; the handle freed first comes back.
TEST(Drawing, FullTablesGiveNoHandleUntilOneIsFreed) {
    Session session;
    HWND w = MakeTestWindow(200, 100);
    std::vector<HGDIOBJ> objects;
    for (HGDIOBJ h; (h = CreateSolidBrush(RGB(1, 2, 3))) != 0;) {
        if (!objects.empty()) {
            ASSERT_EQ(h, objects.back() + 1);
        }
        objects.push_back(h);
    }
    EXPECT_EQ(objects.back(), platform::ObjectBase + platform::MaxObjects - 1);
    EXPECT_EQ(CreatePen(PS_SOLID, 1, 0), 0);
    ASSERT_TRUE(DeleteObject(objects[10]));
    EXPECT_EQ(CreatePen(PS_SOLID, 1, 0), objects[10]);
    EXPECT_EQ(CreateSolidBrush(0), 0);

    std::vector<HDC> dcs;
    for (HDC dc; (dc = GetDC(w)) != 0;) dcs.push_back(dc);
    EXPECT_EQ(dcs.size(), platform::MaxDcs);
    SelectObject(dcs[7], GetStockObject(WHITE_PEN));
    SetMapMode(dcs[7], MM_ANISOTROPIC);
    ASSERT_TRUE(ReleaseDC(w, dcs[7]));
    const HDC again = GetDC(w);
    EXPECT_EQ(again, dcs[7]);
    // Made afresh: nothing of the context that was there before.
    EXPECT_EQ(SelectObject(again, GetStockObject(BLACK_PEN)), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SetMapMode(again, MM_TEXT), MM_TEXT);
    EXPECT_EQ(GetDC(w), 0);
    for (HDC dc : dcs) ReleaseDC(w, dc);
}

// Every context divides by its own window extent, however the extents of
// the contexts change in turn: the quotients are those of plain division.
TEST(Mapping, ContextsWithOtherExtentsInTurnEachMapByTheirOwn) {
    Session session;
    HWND w = MakeTestWindow(800, 600);
    HDC a = GetDC(w), b = GetDC(w);
    SetMapMode(a, MM_ANISOTROPIC);
    SetMapMode(b, MM_ANISOTROPIC);
    SetViewportExt(a, 800, -600);
    SetViewportExt(b, 799, 601);
    const int extentsA[] = {1000, 1000, 7, 1, 1000, -3, 999};
    const int extentsB[] = {1000, 7, 7, 1000, 1, -3, 1000};
    auto expectMapped = [](HDC dc, int vx, int vy, int wx, int wy) {
        for (int x : {0, 1, 3, 7, 13, 40, 50, 499, 725, 1000}) {
            // The trace keeps 16-bit coordinates.
            if (std::abs(int64_t{x} * vx / wx) > 30000 || std::abs(int64_t{x} * vy / wy) > 30000)
                continue;
            ClearTrace();
            TextOut(dc, x, x, "x", 1);
            ASSERT_EQ(Trace().size(), 1u);
            EXPECT_EQ(Trace()[0].rect.left, int64_t{x} * vx / wx) << x << " / " << wx;
            EXPECT_EQ(Trace()[0].rect.top, int64_t{x} * vy / wy) << x << " / " << wy;
        }
    };
    for (size_t i = 0; i < std::size(extentsA); ++i) {
        SCOPED_TRACE(i);
        SetWindowExt(a, extentsA[i], extentsA[i]);
        SetWindowExt(b, extentsB[i], 1000);
        expectMapped(a, 800, -600, extentsA[i], extentsA[i]);
        expectMapped(b, 799, 601, extentsB[i], 1000);
    }
    ReleaseDC(w, a);
    ReleaseDC(w, b);
}
