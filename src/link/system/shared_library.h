#pragma once
// A shared library opened through the platform's own loader. This class and
// its .cpp are the only place that knows dlopen or LoadLibraryExW.
//
// Libraries are opened by bare file name only, so the loader looks where the
// system keeps its libraries (LD_LIBRARY_PATH, the loader cache and system
// folders on Linux; the program's folder and System32 on Windows) and never in
// the working directory, where anyone could have placed a look-alike.

#include <string>

namespace kerrow::link {

class SharedLibrary {
 public:
  // Any exported function, to be cast to its real type by the caller.
  using Symbol = void (*)();

  SharedLibrary() = default;
  ~SharedLibrary();
  SharedLibrary(SharedLibrary&& other) noexcept;
  SharedLibrary& operator=(SharedLibrary&& other) noexcept;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Opens `fileName`, which must be a bare file name (a name with a path
  // separator is refused). On failure the result is not loaded and `error`
  // holds the loader's reason on one line.
  static SharedLibrary Open(const std::string& fileName, std::string& error);

  bool IsLoaded() const { return handle_ != nullptr; }

  // The exported function `name`, or nullptr when the library has none.
  Symbol Find(const char* name) const;

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  void Close();

  void* handle_ = nullptr;
};

}  // namespace kerrow::link
