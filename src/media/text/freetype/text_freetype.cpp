// SPDX-License-Identifier: MIT
#include "media/text/freetype/text_freetype.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace lv {

namespace {

// Draws and measures text from a font file through FreeType, as one-bit glyphs without smoothing.
// Open loads a given file, and FromFontconfig picks one and passes it to Open. Drawing and
// measuring both take their glyphs from Impl::Get, which rasterises a size and code point on first
// use and keeps the result as horizontal runs. Runs are relative to the pen and the baseline, so
// callers add their own pen position and the baseline found with Ascender. The face has a single
// current size, so UseSize must come before any FreeType call that depends on it.
struct Glyph {
  int advance = 0;
  std::vector<GlyphRun> spans;
};

}  // namespace

struct FreeTypeText::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::string path;
  // No size that passes the callers' checks for points above 0 equals -1, so the first UseSize
  // always sets the face.
  int currentPoints = -1;
  long rasterised = 0;
  std::unordered_map<uint64_t, Glyph> glyphs;  // by points << 32 | code point
  std::unordered_map<int, int> ascender;       // whole pixels, by points
  // Reused by PrintOutlined: the line's glyphs with their pens, and the
  // composed picture (0 untouched, 1 outline, 2 text).
  std::vector<std::pair<const Glyph*, int>> line;
  std::vector<uint8_t> composed;

  // The face goes first: closing the library also frees its faces, and a later FT_Done_Face would
  // touch freed memory. The null checks serve an Open that stopped halfway.
  ~Impl() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }

  // FreeType takes sizes in 64ths of a point: 12 points are passed as 768 and come out as 16
  // pixels to the em.
  void UseSize(int points) {
    if (points == currentPoints) return;
    // 96 pixels per 72 points, as the window's text is measured.
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(points) * 64, 96, 96);
    currentPoints = points;
  }

  int Ascender(int points) {
    auto it = ascender.find(points);
    if (it != ascender.end()) return it->second;
    UseSize(points);
    // Font units times the scale give 64ths of a pixel, and adding 32 before the shift rounds to
    // the nearest pixel. An ascender of 880 in an em of 1000 at 16 pixels gives 901, and (901 +
    // 32) >> 6 is 14.
    FT_Long a = FT_MulFix(face->ascender, face->size->metrics.y_scale);
    int px = static_cast<int>((a + 32) >> 6);
    ascender.emplace(points, px);
    return px;
  }

  // The reference stays valid while later glyphs are added, since an unordered_map does not move
  // its elements on a rehash. Erasing entries would break PrintOutlined, which holds pointers to
  // them.
  const Glyph& Get(int points, char32_t cp) {
    const uint64_t key = (static_cast<uint64_t>(points) << 32) | cp;
    auto it = glyphs.find(key);
    if (it != glyphs.end()) return it->second;
    Glyph g;
    UseSize(points);
    // A code point the font lacks gives index 0, the font's own missing-glyph shape, which is then
    // drawn like any other.
    FT_UInt index = FT_Get_Char_Index(face, cp);
    // If loading or rendering fails, the glyph stays empty with an advance of 0 and is stored so,
    // and is not tried again.
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) == 0 &&
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) == 0) {
      ++rasterised;
      const FT_GlyphSlot slot = face->glyph;
      const FT_Bitmap& bm = slot->bitmap;
      g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
      for (unsigned r = 0; r < bm.rows; ++r) {
        // The pitch is signed and counts bytes, padding included; the cast keeps the product
        // signed too.
        const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
        // In a mono bitmap the leftmost pixel is the highest bit: column 10 is bit 5 of byte 1.
        // Other bitmaps are read as a byte a pixel, set from 128 up.
        auto bit = [&](unsigned c) {
          return bm.pixel_mode == FT_PIXEL_MODE_MONO ? (row[c >> 3] >> (7 - (c & 7))) & 1 : row[c] >= 128;
        };
        unsigned c = 0;
        while (c < bm.width) {
          if (!bit(c)) {
            ++c;
            continue;
          }
          unsigned start = c;
          while (c < bm.width && bit(c)) ++c;
          // bitmap_top counts up from the baseline while rows count down: with a top of 12, row 0
          // gets -12 and row 12 gets 0. The end column is exclusive, so pixels 0110 make the run
          // from 1 to 3.
          g.spans.push_back({static_cast<int>(r) - slot->bitmap_top,
                             slot->bitmap_left + static_cast<int>(start),
                             slot->bitmap_left + static_cast<int>(c)});
        }
      }
    }
    return glyphs.emplace(key, std::move(g)).first->second;
  }

  // Probes one hiragana, one katakana and one kanji; a font with kana alone does not pass.
  bool HasJapanese() const {
    for (char32_t cp : {U'\u3042', U'\u30B2', U'\u65E5'})
      if (FT_Get_Char_Index(face, cp) == 0) return false;
    return true;
  }
};

FreeTypeText::FreeTypeText(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here, where Impl is complete, since a unique_ptr needs the full type to delete it.
FreeTypeText::~FreeTypeText() = default;

Result<std::unique_ptr<FreeTypeText>> FreeTypeText::Open(const std::string& path, int index) {
  auto impl = std::make_unique<Impl>();
  // On each early return below, Impl's destructor releases whatever was already opened.
  if (FT_Init_FreeType(&impl->library) != 0) return ContentProblem("cannot start FreeType");
  auto refuse = [&](const char* doing, const char* reason) {
    FileProblem problem{path, reason};
    problem.doing = doing;
    return problem;
  };
  if (FT_New_Face(impl->library, path.c_str(), index, &impl->face) != 0) return refuse("cannot open the font", "");
  if (!FT_IS_SCALABLE(impl->face)) return refuse("the font", "not scalable");
  impl->path = path;
  return std::unique_ptr<FreeTypeText>(new FreeTypeText(std::move(impl)));
}

namespace {

// Fontconfig answers with the nearest font it has, so success does not mean that the family or
// language asked for was found; FromFontconfig checks the glyphs itself.
bool MatchFont(const char* query, std::string& file, int& index) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(query));
  if (!pattern) return false;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  FcChar8* f = nullptr;
  bool ok = FcPatternGetString(match, FC_FILE, 0, &f) == FcResultMatch && f;
  if (ok) {
    // The string belongs to `match`, so it is copied before the pattern is destroyed. The index
    // picks a face within a collection file.
    file = reinterpret_cast<const char*>(f);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  }
  FcPatternDestroy(match);
  return ok;
}

}  // namespace

Result<FreeTypeText::Found> FreeTypeText::FromFontconfig() {
  std::unique_ptr<FreeTypeText> fallback;
  for (const char* query : {"IPAGothic:lang=ja", "sans-serif:lang=ja"}) {
    std::string file;
    int index = 0;
    if (!MatchFont(query, file, index)) continue;
    Result<std::unique_ptr<FreeTypeText>> opened = Open(file, index);
    if (!opened) continue;
    std::unique_ptr<FreeTypeText> text = std::move(opened.value());
    if (text->HasJapanese()) return Found{std::move(text), std::nullopt};
    // Keeps the first font that opens, in query order, in case none has the Japanese glyphs.
    if (!fallback) fallback = std::move(text);
  }
  if (!fallback)
    return ContentProblem(
        "no usable font found through fontconfig (IPAGothic:lang=ja, sans-serif:lang=ja): install "
        "fonts-ipafont-gothic; texts are not drawn");
  std::string warning =
      "no font with Japanese glyphs found through fontconfig (install fonts-ipafont-gothic); using " +
      fallback->Path();
  return Found{std::move(fallback), std::move(warning)};
}

FreeTypeText::Shape FreeTypeText::GlyphShape(int points, char32_t cp) {
  Shape shape;
  if (points <= 0) return shape;
  const Glyph& g = impl_->Get(points, cp);
  shape.advance = g.advance;
  shape.runs = g.spans;
  return shape;
}

int FreeTypeText::Ascent(int points) { return points <= 0 ? 0 : impl_->Ascender(points); }
bool FreeTypeText::HasGlyph(char32_t cp) const { return FT_Get_Char_Index(impl_->face, cp) != 0; }
// FreeType leaves the name null when the font has none, and a std::string must not be built from
// null.
std::string FreeTypeText::Family() const { return impl_->face->family_name ? impl_->face->family_name : ""; }

long FreeTypeText::RasterisedGlyphs() const { return impl_->rasterised; }
const std::string& FreeTypeText::Path() const { return impl_->path; }
bool FreeTypeText::HasJapanese() const { return impl_->HasJapanese(); }

// y is the top of the line, not the baseline. A glyph without runs, such as a space, still moves
// the pen.
void FreeTypeText::Print(Canvas& dst, int x, int y, int points, Color color, const std::string& utf8) {
  if (points <= 0) return;
  const int baseline = y + impl_->Ascender(points);
  int pen = x;
  for (char32_t cp : DecodeUtf8(utf8)) {
    const Glyph& g = impl_->Get(points, cp);
    FillGlyphRuns(dst, pen, baseline, g.spans, color);
    pen += g.advance;
  }
}

bool FreeTypeText::Bounds(int x, int y, int points, const std::string& utf8, int box[4]) {
  box[0] = box[1] = box[2] = box[3] = 0;
  if (points <= 0) return true;
  const int baseline = y + impl_->Ascender(points);
  int pen = x;
  bool any = false;
  for (char32_t cp : DecodeUtf8(utf8)) {
    const Glyph& g = impl_->Get(points, cp);
    for (const GlyphRun& s : g.spans) {
      const int py = baseline + s.dy, a = pen + s.x0, b = pen + s.x1;
      if (a >= b) continue;
      // The first run replaces the zeros; otherwise text starting at x = 20 would get a box
      // reaching back to 0. Right and bottom are exclusive, and text without ink leaves the box
      // all zero.
      if (!any) {
        box[0] = a, box[1] = py, box[2] = b, box[3] = py + 1;
        any = true;
      }
      box[0] = std::min(box[0], a);
      box[1] = std::min(box[1], py);
      box[2] = std::max(box[2], b);
      box[3] = std::max(box[3], py + 1);
    }
    pen += g.advance;
  }
  return true;
}

bool FreeTypeText::PrintOutlined(Canvas& dst, int x, int y, int points, Color outline, Color color,
                                 const std::string& utf8) {
  if (points <= 0) return true;
  Impl& m = *impl_;
  const int baseline = y + m.Ascender(points);
  m.line.clear();
  int pen = x;
  int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
  for (char32_t cp : DecodeUtf8(utf8)) {
    const Glyph& g = m.Get(points, cp);  // map nodes stay put
    m.line.push_back({&g, pen});
    for (const GlyphRun& s : g.spans) {
      if (s.x0 >= s.x1) continue;
      x0 = std::min(x0, pen + s.x0);
      x1 = std::max(x1, pen + s.x1);
      y0 = std::min(y0, baseline + s.dy);
      y1 = std::max(y1, baseline + s.dy + 1);
    }
    pen += g.advance;
  }
  // Without ink the limits are still at INT_MAX and INT_MIN, and the arithmetic below would
  // overflow.
  if (x0 >= x1) return true;
  // The outline reaches one pixel further each way.
  --x0, --y0, ++x1, ++y1;
  const int w = x1 - x0, h = y1 - y0;
  // The one case that returns false: nothing has been drawn. Text that is empty or wholly clipped
  // returns true.
  if (w > 8192 || h > 8192) return false;
  // What the five prints leave, composed in a small picture: the outline
  // prints first, all in one colour, then the text over them.
  m.composed.assign(static_cast<size_t>(w) * h, 0);
  uint8_t* c = m.composed.data();
  // Each pass covers the whole line, so the outline of one glyph cannot cover the text of its
  // neighbour.
  for (int pass = 1; pass <= 2; ++pass)
    for (const auto& [g, gpen] : m.line)
      for (const GlyphRun& s : g->spans) {
        if (s.x0 >= s.x1) continue;
        const int r = baseline + s.dy - y0, a = gpen + s.x0 - x0, n = s.x1 - s.x0;
        uint8_t* row = c + static_cast<size_t>(r) * w;
        if (pass == 1) {
          // The run is marked one row up, one row down, and one pixel wider at each end of its own
          // row: 3 pixels mark 3, 3 and 5, leaving the corners free. The border added above keeps
          // these writes inside the picture.
          std::memset(row - w + a, 1, static_cast<size_t>(n));
          std::memset(row + w + a, 1, static_cast<size_t>(n));
          std::memset(row + a - 1, 1, static_cast<size_t>(n) + 2);
        } else {
          std::memset(row + a, 2, static_cast<size_t>(n));
        }
      }
  // Clipped to what the surface stores, as Print is.
  const int cx0 = std::max(x0, dst.StoreX()), cx1 = std::min(x1, dst.StoreX() + dst.StoreW());
  const int cy0 = std::max(y0, dst.StoreY()), cy1 = std::min(y1, dst.StoreY() + dst.StoreH());
  if (cx0 >= cx1 || cy0 >= cy1) return true;
  Color* out = dst.StoredRect(cx0, cy0, cx1 - cx0, cy1 - cy0);
  if (!out) return true;
  // Steps by the full stored width, not the clipped one, to reach the same column a row down.
  const size_t stride = static_cast<size_t>(dst.StoreW());
  for (int py = cy0; py < cy1; ++py, out += stride) {
    // Skips what was clipped off: with x0 = -1 and cx0 = 0, reading starts at column 1.
    const uint8_t* from = c + static_cast<size_t>(py - y0) * w + (cx0 - x0);
    for (int i = 0; i < cx1 - cx0; ++i) {
      const uint8_t v = from[i];
      out[i] = v == 0 ? out[i] : v == 1 ? outline : color;
    }
  }
  return true;
}

}  // namespace lv
