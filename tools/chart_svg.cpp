// The picture of a run as an SVG document, written directly: rectangles for
// the bars, polylines for the density, text for the captions. It reads well
// printed in black and white: every bar has a black outline, and the density
// is a dashed black line on a white band.
#include <cstdio>

#include "run_chart.h"

namespace {

// A coordinate with at most three decimals, without trailing zeros.
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    std::string s = text;
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string Color(ChartColor c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.Red, c.Green, c.Blue);
    return text;
}

std::string Escaped(const std::string& text) {
    std::string out;
    for (char ch : text) {
        if (ch == '&')
            out += "&amp;";
        else if (ch == '<')
            out += "&lt;";
        else if (ch == '>')
            out += "&gt;";
        else if (ch == '\'')
            out += "&apos;";
        else
            out += ch;
    }
    return out;
}

std::string Box(const ChartBox& b) {
    return "x=\"" + Number(b.Left) + "\" y=\"" + Number(b.Top) + "\" width=\"" + Number(b.Width) +
           "\" height=\"" + Number(b.Height) + "\"";
}

std::string Points(const ChartCurve& curve) {
    std::string out;
    for (size_t k = 0; k < curve.X.size(); ++k) {
        if (k > 0) out += ' ';
        out += Number(curve.X[k]);
        out += ',';
        out += Number(curve.Y[k]);
    }
    return out;
}

// The white band first, the dashes on it, both clipped to `clip`.
std::string DashedCurve(const ChartCurve& curve, const char* id, const char* clip) {
    if (curve.X.empty()) return "";
    const std::string points = Points(curve);
    return "<clipPath id=\"" + std::string(clip) + "\"><rect " + Box(curve.Clip) +
           "/></clipPath>\n<g id=\"" + id + "\" clip-path=\"url(#" + clip +
           ")\" fill=\"none\" stroke-linejoin=\"round\">\n<polyline points=\"" + points +
           "\" stroke=\"#ffffff\" stroke-width=\"6\"/>\n<polyline class=\"dashed\" points=\"" +
           points +
           "\" stroke=\"#000000\" stroke-width=\"2.5\" stroke-dasharray=\"12 6\"/>\n</g>\n";
}

std::string Histogram(const ChartPanel& panel) {
    std::string out = "<g id=\"" + std::string(panel.Id) +
                      "\" class=\"histogram\" stroke=\"#000000\" stroke-width=\"1.5\">\n";
    for (const ChartBar& bar : panel.Bars)
        out += "<rect class=\"bar\" data-cell=\"" + std::to_string(bar.Cell) + "\" " +
               Box(bar.Box) + " fill=\"" + Color(bar.Fill) + "\"/>\n";
    out += "<line class=\"base\" x1=\"" + Number(panel.BaseLeft) + "\" y1=\"" +
           Number(panel.BaseY) + "\" x2=\"" + Number(panel.BaseRight) + "\" y2=\"" +
           Number(panel.BaseY) + "\"/>\n</g>\n";
    return out;
}

} // namespace

std::string ChartSvg(const ChartPicture& picture) {
    const std::string w = std::to_string(picture.Width), h = std::to_string(picture.Height);
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h + "\">\n" +
                      "<rect width=\"" + w + "\" height=\"" + h + "\" fill=\"#ffffff\"/>\n";
    for (const ChartPanel& panel : picture.Panels) out += Histogram(panel);
    out += DashedCurve(picture.Theory, "theory", "theory-clip");
    out += DashedCurve(picture.LegendLine, "legend", "legend-clip");
    out += "<g font-family=\"DejaVu Sans Mono, monospace\" fill=\"#000000\">\n";
    // Each text keeps its inner blanks, which line up the statistics; browsers
    // honour that only when the text element itself asks for it.
    for (const ChartText& t : picture.Texts)
        out += "<text xml:space=\"preserve\" x=\"" + Number(t.X) + "\" y=\"" + Number(t.Baseline) +
               "\" font-size=\"" + Number(t.Size) + "\"" + (t.Bold ? " font-weight=\"bold\"" : "") +
               ">" + Escaped(t.Text) + "</text>\n";
    return out + "</g>\n</svg>\n";
}
