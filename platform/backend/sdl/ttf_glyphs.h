// The desktop backend's fonts: the two faces found through fontconfig, each
// opened by SDL2_ttf at every size asked for, and each character rendered
// alone into an alpha mask for the shared glyph cache.
#pragma once

#include "backend/glyph_cache.h"

#include <SDL_ttf.h>

#include <map>
#include <string>
#include <utility>

namespace platform {

class TtfGlyphs final : public GlyphSource {
  public:
    // Finds the two faces (fontconfig and SDL2_ttf started); false, with a
    // message in `error`, when neither family is installed.
    bool FindFaces(std::string* error);
    // The face of `font` at its size, opened on first use; null when it
    // does not open.
    TTF_Font* FontOf(const FontSpec& font);
    // Closes every font opened; before SDL2_ttf is shut down.
    void CloseFonts();

    FontMetrics LoadMetrics(const FontSpec& font) override;
    void LoadGlyph(const FontSpec& font, const FontMetrics& metrics, unsigned char code,
                   Glyph* glyph) override;

  private:
    std::string sansFile, boldFile;
    std::map<std::pair<bool, int>, TTF_Font*> fonts; // null when the face did not open
};

} // namespace platform
