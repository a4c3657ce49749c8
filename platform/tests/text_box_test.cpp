// The boxes of text runs that TextOut keeps: every box the memo gives is the
// one measuring the run gives, whatever changed since the run was kept (the
// font, the screen's density, a character late in the run, the backend, the
// layer's reset), and a repainting of the same runs measures them once.
#include "gdi/gdi.h"
#include "inky_backend.h"
#include "surface/surface.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace headless;
using platform::FontSpec;
using platform::PixelRect;

namespace {

std::string Show(const PixelRect& r) {
    return "{" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
           std::to_string(r.right) + ", " + std::to_string(r.bottom) + "}";
}

// The layer on an inky backend whose larger fonts reach further, for the
// life of the object.
struct InkySession {
    InkyBackend inky{3};
    Session session;
    InkySession() { platform::SetBackend(&inky); }
    ~InkySession() { platform::SetBackend(&platform::TheHeadlessBackend()); }
};

PixelRect Measured(const FontSpec& font, const std::string& text) {
    return platform::TextBox(font, text.data(), static_cast<int>(text.size()));
}
PixelRect Kept(platform::TextBoxMemo& memo, const FontSpec& font, const std::string& text) {
    return platform::TextBox(memo, font, text.data(), static_cast<int>(text.size()));
}

// Any bytes, blanks among them; now and then longer than the memo keeps.
std::string RandomRun(std::mt19937& rng) {
    const int length = rng() % 8 == 0 ? 60 + static_cast<int>(rng() % 10) : rng() % 46;
    std::string run;
    for (int i = 0; i < length; ++i) run += rng() % 3 == 0 ? ' ' : static_cast<char>(rng() % 256);
    return run;
}

// Repaints of a changing set of runs, mostly in the order they came before,
// with their characters changed now and then (most often the last ones), in
// changing fonts and at changing densities.
TEST(TextBoxMemo, GivesTheBoxThatMeasuringTheRunGives) {
    InkySession s;
    platform::TextBoxMemo memo;
    std::mt19937 rng(19);
    const FontSpec fonts[] = {platform::SystemFont, {false, 11}, {false, 13}, {true, 20}};
    std::vector<std::string> runs;
    for (int i = 0; i < 20; ++i) runs.push_back(RandomRun(rng));
    for (int step = 0; step < 20000; ++step) {
        if (rng() % 200 == 0) s.inky.scale = 1 + static_cast<int>(rng() % 4);
        const size_t which = rng() % 10 == 0 ? rng() % runs.size() : step % runs.size();
        std::string& run = runs[which];
        if (rng() % 20 == 0) {
            if (rng() % 4 == 0)
                run = RandomRun(rng);
            else if (!run.empty())
                run[run.size() - 1 - rng() % std::min<size_t>(run.size(), 3)]++;
        }
        const FontSpec font = rng() % 20 == 0 ? fonts[rng() % 4] : fonts[which % 4];
        const PixelRect kept = Kept(memo, font, run);
        const PixelRect measured = Measured(font, run);
        ASSERT_EQ(Show(kept), Show(measured))
            << "step " << step << ", run " << which << " of " << run.size() << " characters";
    }
}

// What may change between two runs of the same characters, each changing
// the run's box.
struct Change {
    const char* what;
    std::function<void(InkySession&, FontSpec&, std::string&)> apply;
};

TEST(TextBoxMemo, MeasuresARunAgainWhenItsBoxCanHaveChanged) {
    const Change changes[] = {
        {"the font",
         [](InkySession&, FontSpec& font, std::string&) {
             font = {false, 11};
         }},
        {"the screen's density", [](InkySession& s, FontSpec&, std::string&) { s.inky.scale = 2; }},
        {"the last character", [](InkySession&, FontSpec&, std::string& t) { t.back() = 'W'; }},
        {"the backend",
         [](InkySession&, FontSpec&, std::string&) {
             platform::SetBackend(&platform::TheHeadlessBackend());
         }},
    };
    for (const Change& c : changes) {
        InkySession s;
        platform::TextBoxMemo memo;
        FontSpec font = platform::SystemFont;
        std::string text = "Averages = 1000 g";
        const PixelRect before = Kept(memo, font, text);
        ASSERT_EQ(Show(before), Show(Measured(font, text)));
        c.apply(s, font, text);
        const PixelRect after = Measured(font, text);
        ASSERT_NE(Show(after), Show(before)) << c.what << " changes the box";
        EXPECT_EQ(Show(Kept(memo, font, text)), Show(after)) << c.what;
        EXPECT_EQ(Show(Kept(memo, font, text)), Show(after)) << c.what << ", kept";
    }
}

TEST(TextBoxMemo, ACountBelowZeroIsAnEmptyRun) {
    InkySession s;
    platform::TextBoxMemo memo;
    const PixelRect line = Measured(platform::SystemFont, "");
    EXPECT_EQ(line.right, 0);
    EXPECT_GT(line.bottom, 0);
    for (int count : {-1, -1, -45})
        EXPECT_EQ(Show(platform::TextBox(memo, platform::SystemFont, "Averages", count)),
                  Show(line))
            << count;
}

// The chart's captions and axis labels after every batch, the caption with
// the count changing.
struct TextRun {
    int x, y;
    std::string text;
};
std::vector<TextRun> ChartText(int batch) {
    char right[46];
    std::snprintf(right, sizeof right, "Averages = %-34d", 1000 * batch);
    std::vector<TextRun> runs{{75, 10, "Distribution of Averages...        "},
                              {450, 10, "     N = 2                                   "},
                              {725, 10, right}};
    static const char* const labels[] = {"-5", "+5", "-4", "+4", "-3", "+3",
                                         "-2", "+2", "-1", "+1", " 0"};
    for (int j = 0; j < 11; ++j) runs.push_back({40 + 88 * j, 500, labels[j]});
    return runs;
}
void Draw(HDC dc, const std::vector<TextRun>& runs) {
    for (const TextRun& r : runs)
        TextOut(dc, r.x, r.y, r.text.data(), static_cast<int>(r.text.size()));
}

// A repainting measures only the runs changed; every box is the one
// measured, where the run is drawn.
TEST(TextBoxMemo, ARepaintingOfTheSameRunsMeasuresOnlyTheOnesChanged) {
    InkySession s;
    HWND w = MakeTestWindow(800, 600);
    Drain();
    HDC dc = GetDC(w);
    for (int batch = 1; batch <= 5; ++batch) {
        const std::vector<TextRun> runs = ChartText(batch);
        ClearTrace();
        const int measured = s.inky.measures;
        Draw(dc, runs);
        EXPECT_EQ(s.inky.measures - measured, batch == 1 ? 14 : 1) << "batch " << batch;
        ASSERT_EQ(Trace().size(), runs.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            const RECT& r = Trace()[i].rect;
            EXPECT_EQ(Show(PixelRect{r.left, r.top, r.right, r.bottom}),
                      Show(platform::Offset(Measured(platform::SystemFont, runs[i].text), runs[i].x,
                                            runs[i].y)))
                << runs[i].text;
        }
    }
    ReleaseDC(w, dc);
}

TEST(TextBoxMemo, TheLayersResetEmptiesIt) {
    InkySession s;
    for (int run = 0; run < 2; ++run) {
        HWND w = MakeTestWindow(800, 600);
        Drain();
        HDC dc = GetDC(w);
        const int measured = s.inky.measures;
        Draw(dc, ChartText(1));
        EXPECT_EQ(s.inky.measures - measured, 14) << "run " << run;
        ReleaseDC(w, dc);
        ResetLayer();
    }
}

} // namespace
