// kerrow-control-on-sim.exe: kerrow-control.exe itself, with its driver
// loader, on the simulated controller's ni4882.dll, in one click and with no
// GPIB board.
//
// kerrow-control.exe loads ni4882.dll only from its own folder or System32,
// never from the working folder or PATH, so that no stray copy can answer
// for the real driver. The simulator's ni4882.dll therefore lies in a folder
// of its own, "simulator", beside a copy of kerrow-control.exe, and not
// beside the kerrow-control.exe of the real bus. That copy needs the Qt and
// runtime DLLs and the plugins of this launcher's folder: this launcher
// starts it with this folder first on PATH, as its working folder, and as
// QT_PLUGIN_PATH, for it alone, then waits for it and ends with its exit
// status. The copy is named kerrow-control.bin: Explorer does not start a
// file of that name, so a double click cannot start it without its DLLs
// (Windows would only say that Qt's DLLs are missing); CreateProcess starts
// it whatever its name.

#include <windows.h>

#include <cstring>
#include <string>

namespace {

std::wstring OwnFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  return path.substr(0, path.find_last_of(L'\\'));
}

bool IsFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

int Refuse(const std::wstring& text) {
  MessageBoxW(nullptr, text.c_str(), L"kerrow-control-on-sim", MB_OK | MB_ICONERROR);
  return 1;
}

// An ASCII name as Windows' wide text.
std::wstring Wide(const char* ascii) { return std::wstring(ascii, ascii + std::strlen(ascii)); }

// This launcher's own arguments, as the system gave them, after its name.
std::wstring Arguments() {
  const wchar_t* line = GetCommandLineW();
  bool quoted = false;
  for (; *line != L'\0'; ++line) {
    if (*line == L'"') quoted = !quoted;
    if (!quoted && (*line == L' ' || *line == L'\t')) break;
  }
  return line;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::wstring folder = OwnFolder();
  const std::wstring simulator = folder + L"\\simulator";
  const std::wstring program = simulator + L"\\kerrow-control.bin";
  // Without the simulator's library the copy would find none, or a real
  // driver in System32 would answer in its place.
  if (folder.empty() || !IsFile(simulator + L"\\ni4882.dll") || !IsFile(program)) {
    return Refuse(L"No simulator in " + simulator +
                  L" (ni4882.dll and kerrow-control.bin): this launcher runs "
                  L"kerrow-control.exe on the simulator that comes with it.");
  }

  std::wstring path = folder;
  const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (size > 0) {
    std::wstring old(size, L'\0');
    const DWORD n = GetEnvironmentVariableW(L"PATH", old.data(), size);
    old.resize(n);
    if (!old.empty()) path += L";" + old;
  }
  SetEnvironmentVariableW(L"PATH", path.c_str());
  SetEnvironmentVariableW(L"QT_PLUGIN_PATH", folder.c_str());
  // The copy answers --help and --version as this launcher.
  SetEnvironmentVariableW(Wide(KERROW_ON_SIM_VARIABLE).c_str(), L"1");

  std::wstring commandLine = L"\"" + program + L"\"" + Arguments();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.c_str(), &startup, &process)) {
    return Refuse(L"Could not start " + program + L" (Windows error " +
                  std::to_wstring(GetLastError()) + L").");
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
