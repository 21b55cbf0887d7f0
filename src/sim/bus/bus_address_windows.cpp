#include "sim/bus/bus_address_windows.h"

#include <windows.h>

#include "sim/bus/bus_name.h"

namespace kerrow::sim::bus {

namespace {

// Read from the process's own environment block, not from a C runtime's
// copy of it: the DLL and the program may each have a runtime of their own.
std::wstring Environment(const wchar_t* name) {
  wchar_t value[256];
  const DWORD n = ::GetEnvironmentVariableW(name, value, 256);
  return n > 0 && n < 256 ? std::wstring(value, n) : std::wstring();
}

// Text for bus_name.h: a character beyond ASCII becomes one that is not
// plain, so that the name is replaced by its digest.
std::string Narrow(const std::wstring& text) {
  std::string out;
  for (const wchar_t ch : text) out += ch < 0x80 ? static_cast<char>(ch) : '\x7F';
  return out;
}

std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

}  // namespace

std::wstring PipeName() {
  wchar_t user[257];
  DWORD size = 257;
  const std::wstring who = ::GetUserNameW(user, &size) ? std::wstring(user) : L"unknown";
  std::wstring name = Environment(L"KERROW_SIM_BUS");
  if (name.empty()) name = L"default";
  // BusFileName gives "bus-<name>": for the user, only the part after it.
  return L"\\\\.\\pipe\\kerrow-sim-" + Widen(BusFileName(Narrow(who)).substr(4)) + L"-" +
         Widen(BusFileName(Narrow(name)));
}

}  // namespace kerrow::sim::bus
