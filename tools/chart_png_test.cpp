// The PNG picture decodes with cairo to the picture's size, and every bar is
// painted in its colour where the layout puts it; an SVG renderer paints the
// SVG picture the same way.
#include <gtest/gtest.h>

#include <cairo.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "batch.h"
#include "run_chart.h"
#include "test_support.h"

namespace {

struct PngReader {
    const std::string* Bytes;
    size_t At;
};

cairo_status_t ReadBytes(void* closure, unsigned char* data, unsigned int length) {
    PngReader* r = static_cast<PngReader*>(closure);
    if (r->At + length > r->Bytes->size()) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, r->Bytes->data() + r->At, length);
    r->At += length;
    return CAIRO_STATUS_SUCCESS;
}

uint32_t PixelAt(cairo_surface_t* s, double x, double y) {
    const unsigned char* row =
        cairo_image_surface_get_data(s) + static_cast<int>(y) * cairo_image_surface_get_stride(s);
    uint32_t pixel;
    std::memcpy(&pixel, row + 4 * static_cast<int>(x), 4);
    return pixel & 0xffffff; // red, green, blue from the top byte down
}

cairo_surface_t* DecodePng(const std::string& bytes) {
    PngReader reader{&bytes, 0};
    cairo_surface_t* image = cairo_image_surface_create_from_png_stream(ReadBytes, &reader);
    cairo_surface_flush(image);
    return image;
}

ChartPicture PictureForTest() {
    StartRunForTest(Normal, 3, 1000, 5, 2);
    for (int i = 0; i < 5; ++i) RunBatch();
    return LayOutChart(1, 1, ComputeVariationStats(SimState));
}

// Every bar at least 8 pixels high is its colour in its lowest part, below
// the reach of the density curve, and the base line is dark.
void ExpectBarsPainted(cairo_surface_t* image, const ChartPicture& picture) {
    ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_image_surface_get_width(image), ChartWidth);
    ASSERT_EQ(cairo_image_surface_get_height(image), ChartHeight);
    int checked = 0;
    for (const ChartPanel& panel : picture.Panels) {
        for (const ChartBar& bar : panel.Bars) {
            if (bar.Box.Height < 8) continue;
            const double x = bar.Box.Left + bar.Box.Width / 2;
            const double y = bar.Box.Top + bar.Box.Height * 0.85;
            const uint32_t expected = bar.Fill.Red << 16 | bar.Fill.Green << 8 | bar.Fill.Blue;
            EXPECT_EQ(PixelAt(image, x, y), expected) << panel.Id << " cell " << bar.Cell;
            ++checked;
        }
        // Left of the first bar's outline.
        EXPECT_LT(PixelAt(image, panel.BaseLeft + 3, panel.BaseY) & 0xff, 0x80u) << panel.Id;
    }
    EXPECT_GT(checked, 20);
    EXPECT_EQ(PixelAt(image, 5, 5), 0xffffffu);
}

TEST(ChartPng, DecodesToThePictureWithItsBarsInTheirColours) {
    const ChartPicture picture = PictureForTest();
    std::string bytes;
    ASSERT_TRUE(ChartPng(picture, bytes));
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    cairo_surface_t* image = DecodePng(bytes);
    ExpectBarsPainted(image, picture);
    cairo_surface_destroy(image);
}

TEST(ChartSvg, RendersWithItsBarsInTheirColours) {
    if (std::system("command -v rsvg-convert >/dev/null") != 0)
        GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
    const ChartPicture picture = PictureForTest();
    const std::string svg = ChartSvg(picture);
    char dir[] = "/tmp/vorlex-svg-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string in = std::string(dir) + "/chart.svg", out = std::string(dir) + "/chart.png";
    std::ofstream(in, std::ios::binary) << svg;
    ASSERT_EQ(std::system(("rsvg-convert -o " + out + " " + in).c_str()), 0);
    std::ifstream file(out, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    std::filesystem::remove_all(dir);
    cairo_surface_t* image = DecodePng(bytes);
    ExpectBarsPainted(image, picture);
    cairo_surface_destroy(image);
}

} // namespace
