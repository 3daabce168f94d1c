// Every test runs without a sound card and, unless a test starts its own X
// server, without a display: SDL's dummy drivers, set before any test (and
// inherited by the programs the tests start).
#include <cstdlib>

namespace {

struct DummyDrivers {
  DummyDrivers() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
  }
} dummyDrivers;

}  // namespace
