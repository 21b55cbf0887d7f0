#include "link/system/shared_library.h"

#include <utility>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// Older SDK headers only declare these for newer target versions; the flags
// work on every Windows still in service.
#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif
#ifndef LOAD_LIBRARY_SEARCH_DEFAULT_DIRS
#define LOAD_LIBRARY_SEARCH_DEFAULT_DIRS 0x00001000
#endif
#else
#include <dlfcn.h>
#endif

namespace kerrow::link {

namespace {

bool IsBareFileName(const std::string& fileName) {
  return !fileName.empty() && fileName.find_first_of("/\\:") == std::string::npos;
}

#ifndef _WIN32
// dlerror() starts with the file name; the caller names the file already.
std::string LoaderReason(const std::string& fileName) {
  const char* text = dlerror();
  std::string reason = text != nullptr ? text : "unknown loader error";
  const std::string prefix = fileName + ": ";
  if (reason.compare(0, prefix.size(), prefix) == 0) {
    reason.erase(0, prefix.size());
  }
  for (char& c : reason) {
    if (c == '\n' || c == '\r') {
      c = ' ';
    }
  }
  return reason;
}
#endif

}  // namespace

SharedLibrary::~SharedLibrary() { Close(); }

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

#ifdef _WIN32

SharedLibrary SharedLibrary::Open(const std::string& fileName, std::string& error) {
  if (!IsBareFileName(fileName)) {
    error = "not a bare file name";
    return SharedLibrary();
  }
  // The names are ASCII, so widening each character is the conversion.
  const std::wstring wideName(fileName.begin(), fileName.end());
  // The default directories are the program's folder, System32 (where the
  // NI installers put their DLLs) and folders added with AddDllDirectory:
  // not the current directory, not PATH.
  HMODULE module = LoadLibraryExW(wideName.c_str(), nullptr,
                                  LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (module == nullptr) {
    error = "Windows error " + std::to_string(GetLastError());
    return SharedLibrary();
  }
  error.clear();
  return SharedLibrary(static_cast<void*>(module));
}

SharedLibrary::Symbol SharedLibrary::Find(const char* name) const {
  if (handle_ == nullptr) {
    return nullptr;
  }
  return reinterpret_cast<Symbol>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

void SharedLibrary::Close() {
  if (handle_ != nullptr) {
    FreeLibrary(static_cast<HMODULE>(handle_));
    handle_ = nullptr;
  }
}

#else

SharedLibrary SharedLibrary::Open(const std::string& fileName, std::string& error) {
  if (!IsBareFileName(fileName)) {
    error = "not a bare file name";
    return SharedLibrary();
  }
  // Without a slash the name is looked up on the loader's search path only.
  void* handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    error = LoaderReason(fileName);
    return SharedLibrary();
  }
  error.clear();
  return SharedLibrary(handle);
}

SharedLibrary::Symbol SharedLibrary::Find(const char* name) const {
  if (handle_ == nullptr) {
    return nullptr;
  }
  return reinterpret_cast<Symbol>(dlsym(handle_, name));
}

void SharedLibrary::Close() {
  if (handle_ != nullptr) {
    dlclose(handle_);
    handle_ = nullptr;
  }
}

#endif

}  // namespace kerrow::link
