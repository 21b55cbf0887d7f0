// An ni4882.dll for the guardian's process test on Windows: every device
// answers, every call succeeds, and each call is appended at once, as one
// line, to the file that KERROW_GUARDIAN_TEST_LOG names: `ibwrt(1,"E\r\n")`.

#include <windows.h>

#include <cstddef>
#include <cstdlib>
#include <string>

// Applied to each entry point below, so that the names go out unmangled and a caller that looks
// them up by plain name finds them.
#define EXPORT extern "C" __declspec(dllexport)
#if defined(__i386__)
// On 32-bit x86 the called function pops its own arguments, so caller and DLL must agree on the
// convention or the stack is off after the call.
#define CALL __stdcall
#else
#define CALL
#endif

namespace {

// Opens, appends and closes for each call, so a line is already in the file if the process ends
// right afterwards. Without the variable nothing is logged and the calls still succeed.
void Log(const std::string& call) {
  const char* path = std::getenv("KERROW_GUARDIAN_TEST_LOG");
  if (path == nullptr) return;
  // Append access puts each write at the end of the file, and the sharing flags let the test read
  // it meanwhile.
  const HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  const std::string line = call + "\n";
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(file);
}

std::string Text(const void* bytes, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = static_cast<const char*>(bytes)[i];
    // Line ends are spelled out to keep one call on one line: the three bytes of a stop become
    // `E\r\n`, five visible characters.
    out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
  }
  return out;
}

}  // namespace

EXPORT int CALL ibdev(int board, int pad, int, int, int, int) {
  Log("ibdev(" + std::to_string(board) + "," + std::to_string(pad) + ")");
  return 1;
}
EXPORT unsigned long CALL ibconfig(int, int, int) { return 0; }
EXPORT unsigned long CALL ibln(int, int, int, short* listener) {
  *listener = 1;
  return 0;
}
EXPORT unsigned long CALL ibonl(int ud, int value) {
  Log("ibonl(" + std::to_string(ud) + "," + std::to_string(value) + ")");
  return 0;
}
EXPORT unsigned long CALL ibwrt(int ud, const void* bytes, std::size_t count) {
  Log("ibwrt(" + std::to_string(ud) + ",\"" + Text(bytes, count) + "\")");
  return 0;
}
EXPORT unsigned long CALL ibrd(int, void*, std::size_t) { return 0; }
EXPORT unsigned long CALL ibrsp(int, char* response) {
  *response = 0;
  return 0;
}
EXPORT unsigned long CALL ibwait(int, int) { return 0; }
