// SPDX-License-Identifier: MIT
#include "platform/precise_sleep.h"

#include <sched.h>
#include <time.h>

#include <cerrno>

namespace lv {

void SleepPrecisely(int ms) {
  if (ms <= 0) return;
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += ms / 1000;
  deadline.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_nsec -= 1000000000L;
    deadline.tv_sec += 1;
  }
  // The kernel wakes a sleeper a little late (a tenth of a millisecond and
  // more on a busy machine): sleep to just short of the deadline, then
  // yield the last stretch away.
  timespec early = deadline;
  early.tv_nsec -= 400000L;
  if (early.tv_nsec < 0) {
    early.tv_nsec += 1000000000L;
    early.tv_sec -= 1;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &early, nullptr) == EINTR) {
  }
  for (;;) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec > deadline.tv_sec || (now.tv_sec == deadline.tv_sec && now.tv_nsec >= deadline.tv_nsec)) break;
    sched_yield();
  }
}

}  // namespace lv
