// The picture of a run as PNG, drawn with cairo from the same shapes as the
// SVG: the same outlines, dashes and fonts, antialiased.
#include <cairo.h>

#include "run_chart.h"

namespace {

// Cairo takes each channel as 0 to 1, so a byte is divided by 255.0: 51 becomes 0.2. An integer
// divisor would turn every value below 255 into 0.
void SetColor(cairo_t* cr, ChartColor c) {
    cairo_set_source_rgb(cr, c.Red / 255.0, c.Green / 255.0, c.Blue / 255.0);
}

void DrawHistogram(cairo_t* cr, const ChartPanel& panel) {
    cairo_set_line_width(cr, 1.5);
    for (const ChartBar& bar : panel.Bars) {
        // A bar of no height covers nothing, as in the window.
        if (!(bar.Box.Height > 0.0)) continue;
        cairo_rectangle(cr, bar.Box.Left, bar.Box.Top, bar.Box.Width, bar.Box.Height);
        SetColor(cr, bar.Fill);
        // Filling with preserve keeps the rectangle as the current path, so the stroke below can
        // outline it; a plain fill would clear the path.
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_stroke(cr);
    }
    cairo_move_to(cr, panel.BaseLeft, panel.BaseY);
    cairo_line_to(cr, panel.BaseRight, panel.BaseY);
    cairo_stroke(cr);
}

void DrawDashedCurve(cairo_t* cr, const ChartCurve& curve) {
    if (curve.X.empty()) return;
    // Clips only ever shrink by intersection, so without this save and its restore the legend
    // line, at y 102 to 120, would vanish under the theory curve's clip, which starts at y 126.
    cairo_save(cr);
    cairo_rectangle(cr, curve.Clip.Left, curve.Clip.Top, curve.Clip.Width, curve.Clip.Height);
    cairo_clip(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // cairo_clip has emptied the path, and the first line_to without a current point acts as a
    // move_to.
    for (size_t k = 0; k < curve.X.size(); ++k) cairo_line_to(cr, curve.X[k], curve.Y[k]);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 6);
    cairo_stroke_preserve(cr);
    static const double dashes[] = {12, 6};
    // Set only after the white band is stroked, so the band stays solid; it shows (6 - 2.5) / 2 =
    // 1.75 pixels on either side of a dash.
    cairo_set_dash(cr, dashes, 2, 0);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void DrawTexts(cairo_t* cr, const std::vector<ChartText>& texts) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (const ChartText& t : texts) {
        cairo_select_font_face(cr, "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL,
                               t.Bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, t.Size);
        cairo_move_to(cr, t.X, t.Baseline);
        cairo_show_text(cr, t.Text.c_str());
    }
}

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
    // Cairo hands over the PNG in successive pieces, so each is appended to the string that
    // ChartPng passes as closure.
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

bool PngChartsAvailable() {
    return true;
}

bool ChartPng(const ChartPicture& picture, std::string& bytes) {
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.Width, picture.Height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (const ChartPanel& panel : picture.Panels) DrawHistogram(cr, panel);
    DrawDashedCurve(cr, picture.Theory);
    DrawDashedCurve(cr, picture.LegendLine);
    DrawTexts(cr, picture.Texts);
    // A cairo context keeps its first error and ignores later drawing, so one check covers all the
    // calls above. It must be read before the context is destroyed.
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    // Cleared even when drawing failed; the bytes count only when the result is true, since a
    // write may stop partway.
    bytes.clear();
    const bool written = drawn && cairo_surface_write_to_png_stream(surface, AppendBytes, &bytes) ==
                                      CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}
