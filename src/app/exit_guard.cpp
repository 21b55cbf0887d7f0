#include "app/exit_guard.h"

#include <cstdlib>
#include <utility>

namespace kerrow::app {

namespace {

std::function<void()> armedWords;
bool registered = false;

extern "C" void SayLastWords() {
  // Taken out first: whatever the words do, they run once.
  const std::function<void()> words = std::move(armedWords);
  armedWords = nullptr;
  if (words) words();
}

}  // namespace

ExitGuard::ExitGuard(std::function<void()> lastWords) {
  armedWords = std::move(lastWords);
  if (!registered) registered = std::atexit(SayLastWords) == 0;
}

ExitGuard::~ExitGuard() { armedWords = nullptr; }

void ExitGuard::SayNow() { SayLastWords(); }

}  // namespace kerrow::app
