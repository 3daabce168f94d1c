// SPDX-License-Identifier: MIT
// One play frame of drawing: RefreshView, DrawActors with 50 flyers and
// 100 walkers on a 200 x 30 map, two PrintOutlined calls and the present
// step. Printed beside it, each with the number of actors in view:
// - the floor: the copies the frame itself makes, as plain memcpy (the view
//   square out of the level image, one 32 x 32 cell per actor in view, and
//   the copy into the client surface, shown apart since headless play only
//   makes it when something reads the window);
// - the peers: the same frame with SDL2's software blitter at its best:
//   colour-keyed sprites and glyphs with SDL_RLEACCEL, and surfaces whose
//   pitch keeps SDL's copy blit off its streaming-store path (16-byte
//   aligned rows go through non-temporal stores, which miss the cache).
//   The clipping peer draws only what lands in the view square and keeps
//   nothing of the rest; the exact peer does what exactness needs, as the
//   full-size layout does: a level-sized view buffer, the view square
//   restored out of a level-sized picture, every sprite blitted into the
//   buffer wherever it is, then the square copied to the window;
// and the peak resident memory of a process that draws one frame of a
// 1023 x 1024 map.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "headless/headless.h"
#include "media/text/freetype/text_freetype.h"
#include "services/draw.h"
#include "shell/form.h"

extern char** environ;

namespace {

constexpr int kCols = 200, kRows = 30;
constexpr uint32_t kGlyphKey = 0xFF00FF;  // no text colour of the frame

// The actors of frame i, moving as in play: a pixel a frame, walkers to
// and fro along their floors (facing their way), flyers diagonally, each
// over 64 pixels. (Standing still, they would let a renderer that keeps
// what it drew skip work that every peer does.)
void MoveActors(lv::GameState& s, int i) {
  constexpr int w = 32 * 200, h = 32 * 30;
  auto pace = [](int k) { return k % 128 < 64 ? k % 128 : 127 - k % 128; };
  for (int f = 0; f < 50; ++f) {
    s.FlyerX[f] = static_cast<int16_t>((f * 397) % (w - 128) + 32 + pace(i + f * 5));
    s.FlyerY[f] = static_cast<int16_t>((f * 131) % (h - 128) + 32 + pace(i + f * 11));
  }
  for (int k = 0; k < 100; ++k) {
    s.WalkerFacing[k] = static_cast<uint8_t>((i + k * 7) % 128 < 64 ? 1 : 0);
    s.WalkerX[k] = static_cast<int16_t>((k * 211) % (w - 128) + 32 + pace(i + k * 7));
    s.WalkerY[k] = static_cast<int16_t>(h - 64 - (k % 3) * 32);
  }
}

lv::Surface MakeSheet() {
  lv::Surface sheet(32 * 25, 288, 0);
  for (int n = 0; n < 25; ++n)
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        if (n <= 10) {
          bool opaque = x > 3 && y > 3 && x < 28 && y < 28;
          sheet.Set(32 * n + x, y, opaque ? lv::Rgb(40 + 20 * n, 200 - 15 * n, 30 + 7 * n) : 0);
          sheet.Set(32 * n + x, 32 + y, opaque ? 0 : 0xFFFFFF);
        } else {
          sheet.Set(32 * n + x, y, lv::Rgb(n * 9, x * 8, y * 8));
        }
      }
  return sheet;
}

struct Scene {
  lv::Platform platform;
  std::unique_ptr<lv::Game> game;

  Scene(int cols, int rows, bool text = true) {
    lv::InstallHeadless(platform, {});
    if (text) {
      auto font = lv::FreeTypeText::FromFontconfig();
      if (font) platform.text = std::move(font.value().text);
      if (!font || font.value().warning)
        std::fprintf(stderr, "leapvista: %s\n", (font ? *font.value().warning : font.problem().Line()).c_str());
    }
    game = std::make_unique<lv::Game>(platform);
    lv::GameState& s = game->state;
    s.Colors.v = lv::kDefaultColors;
    lv::CreateForm(*game);
    s.TileMap.Make(rows + 1, cols + 1);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c)
        s.TileMap.At(r, c) = static_cast<int16_t>(r == 0 || r == rows - 1 ? 2 : (r * 7 + c * 3) % 11 == 0 ? 7 : 0);
    lv::SizeLevelSurfaces(*game, 32 * cols + 4, 32 * rows + 4);
    game->form.Picture3 = MakeSheet();
    for (s.TileRow = 0; s.TileRow < rows; ++s.TileRow)
      for (s.TileCol = 0; s.TileCol < cols; ++s.TileCol)
        lv::DrawMapTile(*game, lv::SheetCellForCode(s.TileMap.At(s.TileRow, s.TileCol)));
    s.LastFlyer = 49;
    s.LastWalker = 99;
    for (int i = 0; i < 50; ++i) s.FlyerAlive[i] = 1;
    for (int i = 0; i < 100; ++i) s.WalkerState[i] = i % 10 == 0 ? 2 : 1;
    MoveActors(s, 0);
    s.PlayerX = 400;
    s.PlayerY = static_cast<int16_t>(32 * 30 / 2);
    s.PlayerFrame = 3;
  }

  // The hero walks to and fro, so the view square moves every frame.
  void Frame(int i) {
    lv::GameState& s = game->state;
    MoveActors(s, i);
    s.PlayerX = static_cast<int16_t>(300 + (i % 400));
    lv::RefreshView(*game);
    lv::DrawActors(*game);
    lv::PrintOutlined(*game, lv::Sub16(s.PlayerX, 36), lv::Sub16(s.PlayerY, 91), 16, s.Colors[1], s.Colors[2], "812");
    lv::PrintOutlined(*game, lv::Add16(s.PlayerX, 64), lv::Add16(s.PlayerY, 104), 16, s.Colors[1], s.Colors[2],
                      "Save...");
    lv::PresentFollow(*game);
  }
};

// Actors whose 32 x 32 cell meets the view square in frame i (the hero
// included), and their mean over the hero's walk.
// The hero's walk (400 frames) and the actors' paces (128) repeat together.
constexpr int kWalkPeriod = 3200;

int ActorsInView(lv::GameState s, int i) {
  MoveActors(s, i);
  const int px = 300 + (i % 400);
  const int cx = px - lv::sheet::kViewOffset, cy = s.PlayerY - lv::sheet::kViewOffset;
  auto in = [&](int x, int y) {
    return x + lv::sheet::kCell > cx && x < cx + lv::sheet::kView && y + lv::sheet::kCell > cy &&
           y < cy + lv::sheet::kView;
  };
  int n = 1;
  for (int w = 0; w <= s.LastWalker; ++w)
    if ((s.WalkerState[w] == 1 || s.WalkerState[w] == 2) && in(s.WalkerX[w], s.WalkerY[w])) ++n;
  for (int f = 0; f <= s.LastFlyer; ++f)
    if (s.FlyerAlive[f] == 1 && in(s.FlyerX[f], s.FlyerY[f])) ++n;
  return n;
}

struct InView {
  double mean = 0;
  int least = 0, most = 0;
};

InView ActorsOverTheWalk(const lv::GameState& s) {
  InView v{0, 1 << 30, 0};
  for (int i = 0; i < kWalkPeriod; ++i) {
    int n = ActorsInView(s, i);
    v.mean += n / double{kWalkPeriod};
    v.least = std::min(v.least, n);
    v.most = std::max(v.most, n);
  }
  return v;
}

std::string Describe(const InView& v) {
  char text[96];
  std::snprintf(text, sizeof text, "%.1f actors in view (%d-%d)", v.mean, v.least, v.most);
  return text;
}

// The same frame composed with SDL2's software blitter into 32-bit surfaces.
struct Peer {
  SDL_Surface* sheet = nullptr;
  std::map<int, SDL_Surface*> sprites;  // colour-keyed, by sheet cell
  std::map<std::pair<char32_t, uint32_t>, SDL_Surface*> glyphs;
  std::map<char32_t, int> advance;
  SDL_Surface* view = nullptr;
  SDL_Surface* window = nullptr;
  Scene& scene;

  // Rows one pixel longer than the picture: a pitch that is no multiple of
  // 16 bytes keeps SDL_BlitCopy on plain memcpy per row.
  std::vector<std::vector<uint32_t>> buffers;
  SDL_Surface* Argb(int w, int h) {
    const int pitch = (w + 1) * 4;
    buffers.emplace_back(static_cast<size_t>(pitch / 4) * h, 0);
    return SDL_CreateRGBSurfaceWithFormatFrom(buffers.back().data(), w, h, 32, pitch, SDL_PIXELFORMAT_RGB888);
  }
  static void KeyAndRle(SDL_Surface* s, uint32_t key) {
    SDL_SetColorKey(s, SDL_TRUE, key);
    SDL_SetSurfaceRLE(s, 1);
  }

  explicit Peer(Scene& sc) : scene(sc) {
    const lv::Surface& p3 = sc.game->form.Picture3;
    sheet = Argb(p3.Width(), p3.Height());
    for (int y = 0; y < p3.Height(); ++y)
      for (int x = 0; x < p3.Width(); ++x)
        static_cast<uint32_t*>(sheet->pixels)[y * sheet->pitch / 4 + x] = p3.Get(x, y);
    for (int cell = 0; cell <= 10; ++cell) {
      SDL_Surface* s = Argb(32, 32);
      SDL_Rect src{32 * cell, 0, 32, 32};
      SDL_BlitSurface(sheet, &src, s, nullptr);
      KeyAndRle(s, 0);
      sprites[cell] = s;
    }
    view = Argb(224, 224);
    window = Argb(224, 224);
    // Glyph surfaces from the same font, one per character and colour.
    lv::GameState& st = sc.game->state;
    for (const char* text : {"812", "Save..."})
      for (char32_t ch : lv::DecodeUtf8(text))
        for (uint32_t colour : {static_cast<uint32_t>(st.Colors[1]), static_cast<uint32_t>(st.Colors[2])}) {
          if (glyphs.count({ch, colour})) continue;
          lv::Surface probe(40, 40, 0x123456);
          std::string one;
          one += static_cast<char>(ch);
          if (sc.platform.text) sc.platform.text->Print(probe, 0, 0, 16, 0xFFFFFF, one);
          SDL_Surface* g = Argb(40, 40);
          int right = 0;
          for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
              bool ink = probe.Get(x, y) == 0xFFFFFFu;
              if (ink) right = std::max(right, x + 1);
              static_cast<uint32_t*>(g->pixels)[y * g->pitch / 4 + x] = ink ? colour : kGlyphKey;
            }
          KeyAndRle(g, kGlyphKey);
          glyphs[{ch, colour}] = g;
          advance[ch] = right + 1;
        }
    timeLine = &Resolve("812", static_cast<uint32_t>(st.Colors[1]), static_cast<uint32_t>(st.Colors[2]));
    saveLine = &Resolve("Save...", static_cast<uint32_t>(st.Colors[1]), static_cast<uint32_t>(st.Colors[2]));
  }

  // A text resolved to its glyph surfaces once, as a cache of glyph
  // surfaces would hand them out.
  struct Line {
    std::vector<SDL_Surface*> outline, colour;
    std::vector<int> advance;
  };
  std::map<std::string, Line> lines;
  Line& Resolve(const char* text, uint32_t outline, uint32_t colour) {
    auto it = lines.find(text);
    if (it != lines.end()) return it->second;
    Line l;
    for (char32_t ch : lv::DecodeUtf8(text)) {
      l.outline.push_back(glyphs[{ch, outline}]);
      l.colour.push_back(glyphs[{ch, colour}]);
      l.advance.push_back(advance[ch]);
    }
    return lines.emplace(text, std::move(l)).first->second;
  }
  Line* timeLine = nullptr;
  Line* saveLine = nullptr;

  // The outlined text: four outline prints, then the text, into `to`.
  static void Text(int x, int y, Line& line, SDL_Surface* to) {
    const int dx[] = {0, -1, 0, 1, 0}, dy[] = {-1, 0, 1, 0, 0};
    for (int pass = 0; pass < 5; ++pass) {
      int pen = x + dx[pass];
      for (size_t k = 0; k < line.advance.size(); ++k) {
        SDL_Rect at{pen, y + dy[pass], 40, 40};
        SDL_BlitSurface(pass == 4 ? line.colour[k] : line.outline[k], nullptr, to, &at);
        pen += line.advance[k];
      }
    }
  }

  void Frame(int i, bool present = true) {
    lv::GameState& s = scene.game->state;
    MoveActors(s, i);
    s.PlayerX = static_cast<int16_t>(300 + (i % 400));
    const int cx = s.PlayerX - 96, cy = s.PlayerY - 96;
    for (int r = cy / 32; r <= (cy + 223) / 32; ++r)
      for (int c = cx / 32; c <= (cx + 223) / 32; ++c) {
        int cell = lv::SheetCellForCode(s.TileMap.At(r, c));
        SDL_Rect src{32 * cell, 0, 32, 32}, at{32 * c - cx, 32 * r - cy, 32, 32};
        SDL_BlitSurface(sheet, &src, view, &at);
      }
    auto sprite = [&](int cell, int x, int y) {
      SDL_Rect at{x - cx, y - cy, 32, 32};
      SDL_BlitSurface(sprites[cell], nullptr, view, &at);
    };
    for (int w = 0; w <= s.LastWalker; ++w)
      if (s.WalkerState[w] == 1) sprite(8 + s.WalkerFacing[w], s.WalkerX[w], s.WalkerY[w]);
      else if (s.WalkerState[w] == 2) sprite(10, s.WalkerX[w], s.WalkerY[w]);
    for (int f = 0; f <= s.LastFlyer; ++f)
      if (s.FlyerAlive[f] == 1) sprite(7, s.FlyerX[f], s.FlyerY[f]);
    sprite(s.PlayerFrame, s.PlayerX, s.PlayerY);
    Text(60, 5, *timeLine, view);
    Text(160, 200, *saveLine, view);
    if (present) SDL_BlitSurface(view, nullptr, window, nullptr);
  }
};

// The exact peer: the frame as the full-size layout draws it, with SDL2's
// blits: the view buffer and the level picture at the level's size.
struct ExactPeer {
  Peer& base;  // its sheet, sprites and glyphs
  SDL_Surface* level = nullptr;
  SDL_Surface* buffer = nullptr;

  explicit ExactPeer(Peer& p) : base(p) {
    const lv::GameState& s = p.scene.game->state;
    const int w = 32 * kCols, h = 32 * kRows;
    level = base.Argb(w, h);
    buffer = base.Argb(w, h);
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) {
        int cell = lv::SheetCellForCode(s.TileMap.At(r, c));
        SDL_Rect src{32 * cell, 0, 32, 32}, at{32 * c, 32 * r, 32, 32};
        SDL_BlitSurface(base.sheet, &src, level, &at);
      }
    SDL_BlitSurface(level, nullptr, buffer, nullptr);
  }

  void Frame(int i) {
    lv::GameState& s = base.scene.game->state;
    MoveActors(s, i);
    s.PlayerX = static_cast<int16_t>(300 + (i % 400));
    const int cx = s.PlayerX - 96, cy = s.PlayerY - 96;
    SDL_Rect square{cx, cy, 224, 224}, at = square;
    SDL_BlitSurface(level, &square, buffer, &at);
    auto sprite = [&](int cell, int x, int y) {
      SDL_Rect to{x, y, 32, 32};
      SDL_BlitSurface(base.sprites[cell], nullptr, buffer, &to);
    };
    for (int w = 0; w <= s.LastWalker; ++w)
      if (s.WalkerState[w] == 1) sprite(8 + s.WalkerFacing[w], s.WalkerX[w], s.WalkerY[w]);
      else if (s.WalkerState[w] == 2) sprite(10, s.WalkerX[w], s.WalkerY[w]);
    for (int f = 0; f <= s.LastFlyer; ++f)
      if (s.FlyerAlive[f] == 1) sprite(7, s.FlyerX[f], s.FlyerY[f]);
    sprite(s.PlayerFrame, s.PlayerX, s.PlayerY);
    Peer::Text(cx + 60, cy + 5, *base.timeLine, buffer);
    Peer::Text(cx + 160, cy + 200, *base.saveLine, buffer);
    SDL_Rect from = square;
    SDL_BlitSurface(buffer, &from, base.window, nullptr);
  }
};

// The floor: the frame's own copies as plain memcpy, row by row as the
// frame's blits copy (one memcpy of the whole square would take glibc's
// non-temporal path). The view square moves with the hero over a
// level-sized picture; one sheet cell is copied per actor in view; the
// client copy is optional.
struct Floor {
  static constexpr int kW = 32 * kCols + 4, kH = 32 * kRows + 4, kSheetW = 800;
  std::vector<uint32_t> level = std::vector<uint32_t>(static_cast<size_t>(kW) * kH, 1);
  std::vector<uint32_t> sheet = std::vector<uint32_t>(static_cast<size_t>(kSheetW) * 64, 2);
  // View and client in one block, half a page apart modulo 4 kB: rows at
  // the same offset in their pages would make every load wait on the store
  // before it (4K aliasing), a cost of where malloc put them, not of the copy.
  std::vector<uint32_t> block = std::vector<uint32_t>(2 * 224 * 224 + 512);
  uint32_t* view = block.data();
  uint32_t* client = block.data() + 224 * 224 + 512;
  std::vector<int> actors;  // by frame of the hero's walk
  int y0 = 0;

  explicit Floor(const lv::GameState& s) : y0(s.PlayerY - lv::sheet::kViewOffset) {
    for (int i = 0; i < kWalkPeriod; ++i) actors.push_back(ActorsInView(s, i));
  }

  void Frame(int i, bool present) {
    const int x0 = 300 + (i % 400) - lv::sheet::kViewOffset;
    for (int y = 0; y < 224; ++y)
      std::memcpy(&view[static_cast<size_t>(y) * 224], &level[static_cast<size_t>(y0 + y) * kW + x0], 224 * 4);
    const int n = actors[static_cast<size_t>(i % kWalkPeriod)];
    for (int a = 0; a < n; ++a) {
      const int x = (a * 37) % 192, top = (a * 53) % 192, cell = 32 * (a % 11);
      for (int y = 0; y < 32; ++y)
        std::memcpy(&view[static_cast<size_t>(top + y) * 224 + x], &sheet[static_cast<size_t>(y) * kSheetW + cell], 32 * 4);
    }
    if (present)
      for (int y = 0; y < 224; ++y)
        std::memcpy(&client[static_cast<size_t>(y) * 224], &view[static_cast<size_t>(y) * 224], 224 * 4);
    benchmark::DoNotOptimize(view);
    benchmark::DoNotOptimize(client);
    benchmark::ClobberMemory();
  }
};

void BM_PlayFrame(benchmark::State& state) {
  Scene scene(kCols, kRows);
  int i = 0;
  for (auto _ : state) scene.Frame(i++);
  state.SetItemsProcessed(state.iterations());
  state.counters["actors_in_view"] = ActorsOverTheWalk(scene.game->state).mean;
}
BENCHMARK(BM_PlayFrame);

void BM_FloorCopies(benchmark::State& state) {
  Scene scene(kCols, kRows, false);
  Floor floor(scene.game->state);
  int i = 0;
  for (auto _ : state) floor.Frame(i++, state.range(0) != 0);
  state.SetItemsProcessed(state.iterations());
  state.counters["actors_in_view"] = ActorsOverTheWalk(scene.game->state).mean;
}
BENCHMARK(BM_FloorCopies)->ArgName("client_copy")->Arg(0)->Arg(1);

void BM_PeerSdlBlit(benchmark::State& state) {
  Scene scene(kCols, kRows);
  Peer peer(scene);
  int i = 0;
  for (auto _ : state) peer.Frame(i++, state.range(0) != 0);
  state.SetItemsProcessed(state.iterations());
  state.counters["actors_in_view"] = ActorsOverTheWalk(scene.game->state).mean;
}
BENCHMARK(BM_PeerSdlBlit)->ArgName("window_blit")->Arg(0)->Arg(1);

void BM_ExactPeerSdlBlit(benchmark::State& state) {
  Scene scene(kCols, kRows);
  Peer peer(scene);
  ExactPeer exact(peer);
  int i = 0;
  for (auto _ : state) exact.Frame(i++);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExactPeerSdlBlit);

// Frames per second, the median of seven runs of 20,000 frames.
template <typename F>
double MedianFps(F frame) {
  std::vector<double> fps;
  for (int run = 0; run < 7; ++run) {
    const int n = 20000;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) frame(i);
    std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
    fps.push_back(n / d.count());
  }
  std::sort(fps.begin(), fps.end());
  return fps[fps.size() / 2];
}

long PeakMemoryChild() {
  // A fresh process, so nothing of this one counts.
  const std::string self = "/proc/self/exe";
  char arg0[] = "draw_bench", arg1[] = "--peak-memory";
  char* argv[] = {arg0, arg1, nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The high-water mark of this process's own memory: getrusage's maxrss
// would carry the spawning process's over the exec.
long HighWaterKb() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kb = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
  std::fclose(f);
  return kb;
}

int PeakMemory() {
  Scene scene(1023, 1024);
  scene.Frame(0);
  const long kb = HighWaterKb();
  long mb = (kb + 1023) / 1024;
  std::printf("peak resident memory, 1023 x 1024 map and one frame: %ld MB (%ld kB)\n", mb, kb);
  std::fflush(stdout);
  return static_cast<int>(std::min<long>(mb, 255));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--peak-memory") == 0) return PeakMemory();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  Scene scene(kCols, kRows);
  Scene peerScene(kCols, kRows), exactScene(kCols, kRows);
  Peer peer(peerScene), exactBase(exactScene);
  ExactPeer exact(exactBase);
  Floor floor(scene.game->state);
  const std::string actors = Describe(ActorsOverTheWalk(scene.game->state));
  const double ours = MedianFps([&](int i) { scene.Frame(i); });
  const double floorBare = MedianFps([&](int i) { floor.Frame(i, false); });
  const double floorClient = MedianFps([&](int i) { floor.Frame(i, true); });
  const double sdl = MedianFps([&](int i) { peer.Frame(i, true); });
  const double sdlBare = MedianFps([&](int i) { peer.Frame(i, false); });
  const double sdlExact = MedianFps([&](int i) { exact.Frame(i); });
  std::printf("every figure: the 200 x 30 map, the hero walking to and fro, the actors moving, %s\n",
              actors.c_str());
  std::printf("play frame (median of 7 x 20000):            %8.0f frames/s\n", ours);
  std::printf("floor, view square + a cell per actor:       %8.0f frames/s (ours at %.2f of it)\n", floorBare,
              ours / floorBare);
  std::printf("floor, the same + the client copy:           %8.0f frames/s (ours at %.2f of it)\n", floorClient,
              ours / floorClient);
  std::printf("exact peer, SDL2 blits into a full-size buffer: %5.0f frames/s (ours %.2f x the peer)\n", sdlExact,
              ours / sdlExact);
  std::printf("clipping peer, SDL2 with the window blit:    %8.0f frames/s (ours %.2f x the peer)\n", sdl,
              ours / sdl);
  std::printf("clipping peer, SDL2 without the window blit: %8.0f frames/s (ours %.2f x the peer)\n", sdlBare,
              ours / sdlBare);
  std::printf("the exact peer at %.2f of the clipping peer with its window blit\n", sdlExact / sdl);
  if (const lv::TiledView* view = scene.game->form.Picture1.As<lv::TiledView>())
    std::printf("records after the runs: %zu sprites not drawn yet, %zu kB with their index\n",
                view->RecordedSprites(), view->RecordBytes() / 1024);
  // SDL encodes a surface's runs at its first blit: by now they are.
  std::printf("peer: sprites %s RLE, view pitch %d bytes (%s 16)\n",
              (peer.sprites[7]->flags & SDL_RLEACCEL) ? "with" : "WITHOUT", peer.view->pitch,
              peer.view->pitch % 16 ? "not a multiple of" : "A MULTIPLE OF");
  std::fflush(stdout);
  long mb = PeakMemoryChild();
  if (mb < 0) std::printf("peak memory: the child process failed\n");
  return 0;
}
