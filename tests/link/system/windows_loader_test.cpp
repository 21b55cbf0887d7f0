// The system driver on Windows, over stand-ins for NI's ni4882.dll and
// gpib-32.dll laid out as a machine may have them: one library, both, none,
// a look-alike in the working directory or on PATH (which the loader must
// never take), a DLL that exports its calls under decorated names only.
//
// Each scenario is a folder beside this program (scenarios/<name>, laid out by
// the build). A folder the loader is meant to search is added to the DLL
// search with AddDllDirectory, as an installer adds its driver folder; the
// others become the working directory or go on PATH. Every scenario starts
// and ends with neither library in the process.
//
// On 32-bit Windows the stand-ins' calls are __stdcall, as NI's are. Built
// with optimisation, a call made with the wrong convention leaves the stack
// pointer off by the arguments' size, and the tests below crash or fail.

#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "every_call_fails.h"
#include "fake_library.h"
#include "link/connection.h"
#include "link/controller_lock.h"
#include "link/gpib_driver.h"
#include "link/sleeper.h"
#include "link/system/no_driver_advice.h"
#include "link/system/shared_library.h"
#include "link/system/system_driver.h"
#include "link/wait_events.h"

namespace kerrow::link {
namespace {

// Where a scenario's folder is put.
enum class Place {
  kDllSearch,         // added with AddDllDirectory: searched
  kWorkingDirectory,  // the current directory: never searched
  kPath,              // first on PATH: never searched
};

struct Scenario {
  const char* folder;  // under scenarios/
  Place place;
  // The library the driver must use; nullptr when none is usable.
  const wchar_t* loaded;
  // What the one diagnostic line says of the files tried when none is
  // usable ("" otherwise); the advice of what to do next follows it.
  const char* diagnostic;
};

constexpr const char* kNoneFound =
    "kerrow: no usable GPIB driver library; tried ni4882.dll (Windows error 126), "
    "gpib-32.dll (Windows error 126)";

const Scenario kLoading[] = {
    {"ni4882-only", Place::kDllSearch, L"ni4882.dll", ""},
    {"gpib-32-only", Place::kDllSearch, L"gpib-32.dll", ""},
    // ni4882.dll is NI's current library and comes first.
    {"both", Place::kDllSearch, L"ni4882.dll", ""},
    // A useless ni4882.dll does not stop the search.
    {"decorated-and-gpib-32", Place::kDllSearch, L"gpib-32.dll", ""},
};

const Scenario kRefusing[] = {
    {"none", Place::kDllSearch, nullptr, kNoneFound},
    {"both", Place::kWorkingDirectory, nullptr, kNoneFound},
    {"both", Place::kPath, nullptr, kNoneFound},
    {"decorated-only", Place::kDllSearch, nullptr,
     "kerrow: no usable GPIB driver library; tried ni4882.dll (has no ibconfig, ibdev, ibln, "
     "ibonl, ibwrt, ibrd, ibrsp, ibwait), gpib-32.dll (Windows error 126)"},
};

std::string Narrow(const wchar_t* wide) { return std::string(wide, wide + wcslen(wide)); }

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, n);
  return folder.substr(0, folder.find_last_of(L'\\'));
}

bool IsInProcess(const wchar_t* fileName) { return GetModuleHandleW(fileName) != nullptr; }

const char* PlaceName(Place place) {
  switch (place) {
    case Place::kDllSearch:
      return "searched";
    case Place::kWorkingDirectory:
      return "cwd";
    case Place::kPath:
      return "path";
  }
  return "?";
}

std::string ScenarioName(const ::testing::TestParamInfo<Scenario>& info) {
  std::string name = std::string(info.param.folder) + "_" + PlaceName(info.param.place);
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
}

// Puts the scenario's folder in its place for the test, and back afterwards.
class FolderScenario : public ::testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(IsInProcess(L"ni4882.dll")) << "left over from an earlier test";
    ASSERT_FALSE(IsInProcess(L"gpib-32.dll")) << "left over from an earlier test";
    const Scenario& s = GetParam();
    folder_ =
        ProgramFolder() + L"\\scenarios\\" + std::wstring(s.folder, s.folder + strlen(s.folder));
    ASSERT_NE(GetFileAttributesW(folder_.c_str()), INVALID_FILE_ATTRIBUTES)
        << "no scenario folder " << s.folder;
    switch (s.place) {
      case Place::kDllSearch:
        cookie_ = AddDllDirectory(folder_.c_str());
        ASSERT_NE(cookie_, nullptr);
        break;
      case Place::kWorkingDirectory: {
        wchar_t cwd[MAX_PATH];
        GetCurrentDirectoryW(MAX_PATH, cwd);
        savedCwd_ = cwd;
        ASSERT_TRUE(SetCurrentDirectoryW(folder_.c_str()));
        ExpectThePlainSearchFindsIt();
        break;
      }
      case Place::kPath: {
        wchar_t path[32767];
        const DWORD n = GetEnvironmentVariableW(L"PATH", path, 32767);
        savedPath_ = std::wstring(path, n);
        pathChanged_ = true;
        ASSERT_TRUE(SetEnvironmentVariableW(L"PATH", (folder_ + L";" + savedPath_).c_str()));
        ExpectThePlainSearchFindsIt();
        break;
      }
    }
    driver_ = LoadSystemDriver(diagnostics_);
    ASSERT_NE(driver_, nullptr);
  }

  void TearDown() override {
    driver_.reset();
    if (cookie_ != nullptr) RemoveDllDirectory(cookie_);
    if (!savedCwd_.empty()) SetCurrentDirectoryW(savedCwd_.c_str());
    if (pathChanged_) SetEnvironmentVariableW(L"PATH", savedPath_.c_str());
    EXPECT_FALSE(IsInProcess(L"ni4882.dll")) << "the driver did not let its library go";
    EXPECT_FALSE(IsInProcess(L"gpib-32.dll")) << "the driver did not let its library go";
  }

  // Shows that the scenario means something: the ordinary search, which
  // takes the working directory and PATH, would have found a library there.
  void ExpectThePlainSearchFindsIt() {
    HMODULE module = LoadLibraryW(L"ni4882.dll");
    EXPECT_NE(module, nullptr) << "the ordinary DLL search does not reach the folder";
    if (module != nullptr) FreeLibrary(module);
  }

  std::wstring folder_;
  DLL_DIRECTORY_COOKIE cookie_ = nullptr;
  std::wstring savedCwd_;
  std::wstring savedPath_;
  bool pathChanged_ = false;
  std::ostringstream diagnostics_;
  std::unique_ptr<GpibDriver> driver_;
};

// ---- scenarios in which a library is used

class NoSleep : public Sleeper {
 public:
  void sleepMs(int) override {}
};

// The events of the end-of-motion wait: the controller asks for service in
// the second pass.
class Window : public WaitEvents {
 public:
  explicit Window(const testing::FakeLibrary& fake) : fake_(fake) {}
  void ProcessPendingEvents() override {
    if (++passes == 2) fake_.SetSrq(true);
  }
  bool StopRequested() const override { return false; }

  int passes = 0;

 private:
  const testing::FakeLibrary& fake_;
};

using LoadingScenario = FolderScenario;

TEST_P(LoadingScenario, UsesItsLibraryAndNoOther) {
  const Scenario& s = GetParam();
  EXPECT_EQ(diagnostics_.str(), "");
  EXPECT_TRUE(IsInProcess(s.loaded));
  // The other library is not even loaded.
  const std::wstring other =
      std::wstring(s.loaded) == L"ni4882.dll" ? L"gpib-32.dll" : L"ni4882.dll";
  EXPECT_FALSE(IsInProcess(other.c_str()));
}

TEST_P(LoadingScenario, ConnectionRunsThroughTheLibraryCallForCall) {
  const testing::FakeLibrary fake(Narrow(GetParam().loaded).c_str());
  ASSERT_TRUE(fake.IsFake());
  fake.Reset();
  NoSleep sleeper;
  // The stand-in is a library of the machine's boards, whose lock is the
  // machine's: the scenarios, run side by side, would take board 0,
  // address 7 from each other. The lock has tests of its own.
  link::NoControllerLock noLock;
  Connection connection(*driver_, sleeper, noLock);

  ASSERT_EQ(connection.OpenDevice(0, 7), OpenOutcome::Opened);
  ASSERT_EQ(connection.hDevice(), 16);

  fake.SetReply(std::string("\x05\x80\x00\x00", 4));
  std::int16_t words[3] = {0, 0, 0x1111};
  EXPECT_TRUE(connection.SendCommand("%X1"));
  EXPECT_TRUE(connection.ReceiveWords(words, 4));
  EXPECT_EQ(words[0], static_cast<std::int16_t>(0x8005));
  EXPECT_EQ(words[1], 0);
  EXPECT_EQ(words[2], 0x1111);

  fake.SetReply("-1234\r\n");
  std::string reply;
  EXPECT_TRUE(connection.SendCommand("?X1"));
  EXPECT_TRUE(connection.ReceiveString(reply));
  EXPECT_EQ(reply, "-1234\r\n" + std::string(249, ' '));

  Window window(fake);
  connection.WaitMoveEnd(0, window);
  EXPECT_EQ(window.passes, 2);

  // A request left over from before: one poll reads it, the next reads 0.
  fake.SetPollByte(0x40);
  connection.ClearSrq();

  connection.CloseDevice();
  EXPECT_EQ(connection.hDevice(), 0);
  EXPECT_EQ(fake.Written(), "%X1\r\n?X1\r\n");
  EXPECT_EQ(fake.Log(),
            "ibconfig(0,7,0)\n"
            "ibdev(0,7,0,11,1,0x140a)\n"
            "ibln(0,7,0)\n"
            "ibwrt(16,\"%X1\\r\\n\",5)\n"
            "ibrd(16,4)\n"
            "ibwrt(16,\"?X1\\r\\n\",5)\n"
            "ibrd(16,256)\n"
            "ibwait(0,0x0)\n"
            "ibwait(0,0x0)\n"
            "ibrsp(16)\n"
            "ibrsp(16)\n"
            "ibrsp(16)\n"
            "ibonl(16,0)\n");
}

TEST_P(LoadingScenario, StatusErrorAndCountComeThroughTheLibrarysTypes) {
  const testing::FakeLibrary fake(Narrow(GetParam().loaded).c_str());
  ASSERT_TRUE(fake.IsFake());
  fake.Reset();
  std::int16_t handle = 0;
  ASSERT_FALSE(hasError(driver_->ibdev(0, 7, NO_SAD, T1s, 1, kOpenEos, handle)));
  // A partial read that timed out, with junk above the status word's 16 bits.
  fake.FailNext(static_cast<int>(0xFFFFC000u), err::EABO, 3);
  std::uint8_t storage[8] = {};
  EXPECT_EQ(driver_->ibrd(handle, storage, 8), sta::ERR | sta::TIMO);
  EXPECT_EQ(driver_->iberr(), err::EABO);
  EXPECT_EQ(driver_->ibcnt(), 3);
  // A missing board: the library's own error and count.
  std::int16_t refused = 0;
  EXPECT_TRUE(hasError(driver_->ibdev(3, 7, NO_SAD, T1s, 1, kOpenEos, refused)));
  EXPECT_EQ(refused, -1);
  EXPECT_EQ(driver_->iberr(), err::EDVR);
  EXPECT_EQ(driver_->ibcnt(), 2);
  EXPECT_FALSE(hasError(driver_->ibonl(handle, 0)));
}

INSTANTIATE_TEST_SUITE_P(Folders, LoadingScenario, ::testing::ValuesIn(kLoading), ScenarioName);

// ---- scenarios in which no library is usable

using RefusingScenario = FolderScenario;

TEST_P(RefusingScenario, OneDiagnosticLineAndNoLibraryKept) {
  EXPECT_EQ(diagnostics_.str(),
            std::string(GetParam().diagnostic) + ". " +
                EnglishAdvice(FindingsFor(Installation::kUnknown, System::kWindows, {})) + "\n");
  EXPECT_FALSE(IsInProcess(L"ni4882.dll"));
  EXPECT_FALSE(IsInProcess(L"gpib-32.dll"));
}

TEST_P(RefusingScenario, EveryCallIsADriverError) {
  testing::ExpectEveryCallADriverError(*driver_);
}

INSTANTIATE_TEST_SUITE_P(Folders, RefusingScenario, ::testing::ValuesIn(kRefusing), ScenarioName);

// ---- names

TEST(WindowsSharedLibrary, RefusesAnythingButABareFileName) {
  for (const char* name : {"scenarios\\both\\ni4882.dll", "scenarios/both/ni4882.dll",
                           ".\\ni4882.dll", "..\\gpib-32.dll", "C:ni4882.dll",
                           "C:\\Windows\\System32\\gpib-32.dll", "\\\\server\\share\\ni4882.dll"}) {
    SCOPED_TRACE(name);
    std::string error;
    const SharedLibrary library = SharedLibrary::Open(name, error);
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(error, "not a bare file name");
  }
}

}  // namespace
}  // namespace kerrow::link
