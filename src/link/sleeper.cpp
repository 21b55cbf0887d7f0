/*
 * Blocks the calling thread for at least the given number of milliseconds.
 */
#include "link/sleeper.h"

#include <chrono>
#include <thread>

namespace kerrow::link {

void SystemSleeper::sleepMs(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace kerrow::link
