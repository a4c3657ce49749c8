// The desktop backend's fonts (ttf_glyphs.h).
#include "ttf_glyphs.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>

namespace platform {

namespace {

// The file of `family` in `style`, or "" when fontconfig has no such family
// (it would otherwise answer with its closest other face).
std::string FindFontFile(const char* family, const char* style) {
    std::string path;
    const std::string pattern = std::string(family) + ":style=" + style;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
    if (!pat) return path;
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    if (match) {
        FcChar8* found = nullptr;
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &found) == FcResultMatch && found &&
            std::string(reinterpret_cast<const char*>(found)) == family &&
            FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            path = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return path;
}

// The dialogs are laid out for a face of the narrow proportions of the
// platform's own sans serif: Liberation Sans has them (texts such as "Sample
// Variance of Averages =" fit their boxes); DejaVu Sans, wider, is the
// fallback.
void FindFontFiles(std::string& sans, std::string& bold) {
    sans = FindFontFile("Liberation Sans", "Regular");
    bold = FindFontFile("Liberation Sans", "Bold");
    if (sans.empty() || bold.empty()) {
        sans = FindFontFile("DejaVu Sans", "Book");
        bold = FindFontFile("DejaVu Sans", "Bold");
    }
}

int Advance(TTF_Font* font, unsigned char c) {
    int minx, maxx, miny, maxy, advance;
    return TTF_GlyphMetrics32(font, c, &minx, &maxx, &miny, &maxy, &advance) == 0 ? advance : 0;
}

} // namespace

bool TtfGlyphs::FindFaces(std::string* error) {
    FindFontFiles(sansFile, boldFile);
    if (!sansFile.empty() && !boldFile.empty()) return true;
    if (error)
        *error = "fontconfig found neither Liberation Sans nor DejaVu Sans "
                 "(install fonts-liberation2 or fonts-dejavu-core)";
    return false;
}

void TtfGlyphs::CloseFonts() {
    for (auto& [key, font] : fonts)
        if (font) TTF_CloseFont(font);
    fonts.clear();
}

TTF_Font* TtfGlyphs::FontOf(const FontSpec& wanted) {
    auto key = std::make_pair(wanted.bold, wanted.pixelSize);
    auto it = fonts.find(key);
    if (it != fonts.end()) return it->second;
    const std::string& file = wanted.bold ? boldFile : sansFile;
    TTF_Font* font = TTF_OpenFont(file.c_str(), wanted.pixelSize);
    // Full hinting, by the faces' own instructions. Light hinting (rows
    // only) drew the 13-pixel bold digits of the axis labels a row short,
    // the 4's crossbar low over a stub of its stem, the bar's end standing
    // off like a full stop ("+4."). The advances are the same either way.
    if (font) TTF_SetFontHinting(font, TTF_HINTING_NORMAL);
    fonts[key] = font;
    return font;
}

FontMetrics TtfGlyphs::LoadMetrics(const FontSpec& wanted) {
    TTF_Font* font = FontOf(wanted);
    if (!font)
        return FontMetrics{wanted.pixelSize, wanted.pixelSize / 4,
                           wanted.pixelSize + wanted.pixelSize / 4, wanted.pixelSize / 2};
    FontMetrics m;
    m.ascent = TTF_FontAscent(font);
    m.descent = -TTF_FontDescent(font);
    m.height = m.ascent + m.descent;
    // The renderer's masks are the font's own height, a row or so below
    // the line box: the descenders' last row.
    m.inkHeight = std::max(m.height, TTF_FontHeight(font));
    int total = 0;
    for (char c = 'a'; c <= 'z'; ++c) total += Advance(font, static_cast<unsigned char>(c));
    m.averageWidth = (total + 13) / 26;
    return m;
}

void TtfGlyphs::LoadGlyph(const FontSpec& wanted, const FontMetrics& metrics, unsigned char c,
                          Glyph* g) {
    TTF_Font* font = FontOf(wanted);
    if (!font) {
        g->advance = metrics.averageWidth;
        return;
    }
    g->advance = Advance(font, c);
    if (c == ' ' || c < 0x20) return;
    char text[5] = {0};
    // Latin-1 to UTF-8 for the renderer.
    if (c < 0x80) {
        text[0] = static_cast<char>(c);
    } else {
        text[0] = static_cast<char>(0xC0 | (c >> 6));
        text[1] = static_cast<char>(0x80 | (c & 0x3F));
    }
    SDL_Color white{255, 255, 255, 255};
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, text, white);
    if (!s) return;
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    if (!conv) return;
    g->width = conv->w;
    g->height = conv->h;
    g->alpha.resize(static_cast<size_t>(g->width) * g->height);
    SDL_LockSurface(conv);
    for (int y = 0; y < g->height; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(conv->pixels) + y * conv->pitch);
        for (int x = 0; x < g->width; ++x) g->alpha[y * g->width + x] = row[x] >> 24;
    }
    SDL_UnlockSurface(conv);
    SDL_FreeSurface(conv);
}

} // namespace platform
