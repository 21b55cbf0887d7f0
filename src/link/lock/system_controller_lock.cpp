#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "link/controller_lock.h"
#include "link/lock/process_lock.h"

namespace kerrow::link {

namespace {

constexpr std::size_t kMaxPlainBus = 32;

bool IsPlainBus(const std::string& bus) {
  if (bus.empty() || bus.size() > kMaxPlainBus) return false;
  for (const char ch : bus) {
    if (!((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-')) return false;
  }
  return true;
}

// FNV-1a, 64 bits: a short plain name for any text a simulated bus is
// named by (a path, say), which no such text can lead out of its folder.
std::string Digest(const std::string& text) {
  std::uint64_t h = 1469598103934665603ULL;
  for (const char ch : text) {
    h ^= static_cast<unsigned char>(ch);
    h *= 1099511628211ULL;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return std::string("bus-") + hex;
}

class SystemControllerLock final : public ControllerLock {
 public:
  bool Take(const ControllerKey& key) override {
    Release();
    // Nobody outside this process can reach a bus of its own.
    if (key.bus.empty()) return true;
    held_ = ProcessLock::TryTake(LockScope::Machine, ControllerLockName(key));
    return held_.IsHeld();
  }

  void Release() override { held_.Release(); }

 private:
  ProcessLock held_;
};

}  // namespace

std::string ControllerLockName(const ControllerKey& key) {
  const std::string bus = IsPlainBus(key.bus) ? key.bus : Digest(key.bus);
  return "kerrow-control." + bus + ".board" + std::to_string(key.board) + ".pad" +
         std::to_string(key.address);
}

std::unique_ptr<ControllerLock> MakeSystemControllerLock() {
  return std::make_unique<SystemControllerLock>();
}

}  // namespace kerrow::link
