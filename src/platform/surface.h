#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace lv {

// A colour value as the game writes it: red + 256 x green + 65536 x blue.
using Color = uint32_t;

constexpr Color Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

enum class RasterOp { SrcCopy, SrcAnd, SrcInvert };

// Composes rows of a surface that stores nothing itself.
class RowSource {
 public:
  virtual ~RowSource() = default;
  // Fills `count` pixels of row y starting at x; only called for pixels
  // inside the drawing area.
  virtual void Row(int x, int y, int count, Color* out) const = 0;
};

// An off-screen picture surface. Coordinates are pixels of the drawing area;
// the outer size adds the 2-pixel frame on each side.
//
// Storage may cover only a window of the drawing area (a level of 1023 x 1024
// cells would need gigabytes): pixels outside the storage read as black and
// writes there are dropped. A surface may instead be backed by a generator
// that composes any row on demand (the level image is a pure function of the
// map and the sheet).
class Surface {
 public:
  // Fills `count` pixels of row y starting at x; only called for pixels
  // inside the drawing area.
  using RowGenerator = std::function<void(int x, int y, int count, Color* out)>;

  Surface() = default;
  Surface(int width, int height, Color background = 0) { Resize(width, height, background); }

  int Width() const { return width_; }
  int Height() const { return height_; }
  int OuterWidth() const { return width_ + 4; }
  int OuterHeight() const { return height_ + 4; }

  // New drawing area, all of it stored and cleared to `background`.
  void Resize(int width, int height, Color background = 0);
  // Keeps the logical size but stores only the given rectangle (clipped to
  // the drawing area), cleared to `background`; the generator, if any, is
  // dropped.
  void SetStorageWindow(int x, int y, int w, int h, Color background = 0);
  // Keeps the logical size, stores nothing; reads come from the generator.
  void SetGenerator(RowGenerator generator);
  void SetSource(std::shared_ptr<RowSource> source);
  RowSource* Source() const { return source_.get(); }
  // New drawing area that stores nothing and has no source yet.
  void SetArea(int width, int height, Color background = 0);
  // Moves the stored rectangle, keeping the pixels that lie in both the old
  // and the new one; the rest of the new one is `background`. With
  // `beyondArea` the rectangle is not clipped to the drawing area (reads and
  // writes there work as inside it). With `discard` the kept pixels are left
  // unspecified: for a caller that overwrites every stored pixel next.
  void MoveStorageWindow(int x, int y, int w, int h, bool beyondArea, bool discard = false);
  size_t StoredBytes() const { return pixels_.capacity() * sizeof(Color); }

  int StoreX() const { return storeX_; }
  int StoreY() const { return storeY_; }
  int StoreW() const { return storeW_; }
  int StoreH() const { return storeH_; }
  bool HasGenerator() const { return static_cast<bool>(source_); }

  Color Get(int x, int y) const;
  void Set(int x, int y, Color c);
  // Reads count pixels of row y from x into out; outside the surface black.
  void ReadRow(int x, int y, int count, Color* out) const;
  // Pointer to stored pixel (x, y), or nullptr when not stored.
  Color* StoredPixel(int x, int y);
  const Color* StoredPixel(int x, int y) const;

  Color fillColor = 0;  // the colour circles are filled with
  Color background = 0;

 private:
  int width_ = 0, height_ = 0;
  int storeX_ = 0, storeY_ = 0, storeW_ = 0, storeH_ = 0;
  std::vector<Color> pixels_;
  std::shared_ptr<RowSource> source_;
};

// The three block transfers of the game. The destination rectangle is clipped
// to the destination's drawing area; a source pixel outside the source's
// drawing area reads as black.
void BitBlt(Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy, RasterOp op);

// Filled box between two corners, both included, outline and inside alike.
void FillBox(Surface& s, int x1, int y1, int x2, int y2, Color c);

// Circle of the given radius: the pixels with dx*dx + dy*dy <= r*r take the
// surface's fill colour, the rim (the outermost ring) takes `c`.
void DrawCircle(Surface& s, int cx, int cy, int radius, Color c);

}  // namespace lv
