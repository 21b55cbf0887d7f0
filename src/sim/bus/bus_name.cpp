/*
 * Turns a bus name into one file name: a plain name passes through, any other becomes "~" and 16
 * hex digits. As "~" is not allowed in a plain name, a digest can never equal a plain name.
 */
#include "sim/bus/bus_name.h"

#include <cstdint>
#include <cstdio>

namespace kerrow::sim::bus {

namespace {

constexpr std::size_t kMaxPlainName = 64;

bool PlainName(const std::string& name) {
  if (name.empty() || name.size() > kMaxPlainName || name[0] == '.') return false;
  for (const char ch : name) {
    const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                    (ch >= '0' && ch <= '9') || ch == '.' || ch == '_' || ch == '-';
    if (!ok) return false;
  }
  return true;
}

// FNV-1a, 64 bits: a file name for any other name.
std::string Digest(const std::string& name) {
  std::uint64_t h = 1469598103934665603ULL;
  for (const char ch : name) {
    // The cast keeps bytes above 127 from being sign-extended where char is signed, which would
    // change the digest.
    h ^= static_cast<unsigned char>(ch);
    h *= 1099511628211ULL;
  }
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return std::string("~") + text;
}

}  // namespace

std::string BusFileName(const std::string& name) {
  return "bus-" + (PlainName(name) ? name : Digest(name));
}

}  // namespace kerrow::sim::bus
