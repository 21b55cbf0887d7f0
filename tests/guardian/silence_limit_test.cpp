// The silence limit as the guardian's messages and the docs write it: from
// kSilenceLimit, so that a new limit cannot leave an old figure behind.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "guardian/messages.h"
#include "guardian/watch.h"
#include "support/recording_driver.h"

namespace kerrow::guardian {
namespace {

using namespace std::chrono_literals;

TEST(GuardianSilenceLimit, SecondsAreWrittenWithoutTrailingZeros) {
  const struct {
    std::chrono::milliseconds time;
    const char* text;
  } cases[] = {{1500ms, "1.5 s"}, {2000ms, "2 s"},     {1250ms, "1.25 s"},
               {100ms, "0.1 s"},  {1005ms, "1.005 s"}, {0ms, "0 s"}};
  for (const auto& c : cases) EXPECT_EQ(SecondsText(c.time), c.text) << c.text;
}

TEST(GuardianSilenceLimit, TheSilencesLogLineNamesTheLimit) {
  test::RecordingDriver driver;
  driver.addBoard(0);
  driver.addListener(0, 7);
  std::ostringstream log;
  Watch watch(&driver, log);
  const Clock::time_point t0 = Clock::now();
  watch.OnBytes("arm 0 7 E\n", t0);
  ASSERT_EQ(watch.OnTime(t0 + kSilenceLimit), Watch::Next::End);
  EXPECT_NE(log.str().find("not answered for " + SecondsText(kSilenceLimit) + " "),
            std::string::npos)
      << log.str();
}

#ifdef KERROW_SOURCE_DIR
// The pages that name the limit name the one in the code.
TEST(GuardianSilenceLimit, TheDocsNameTheLimitInTheCode) {
  const char* const kPages[] = {"docs/guardian.md", "docs/cannot-help.md",
                                "packaging/man/kerrow-control.1.in"};
  for (const char* page : kPages) {
    std::ifstream file(std::string(KERROW_SOURCE_DIR) + "/" + page);
    ASSERT_TRUE(file) << page;
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find(SecondsText(kSilenceLimit)), std::string::npos)
        << page << " does not name the silence limit, " << SecondsText(kSilenceLimit);
  }
}
#endif

}  // namespace
}  // namespace kerrow::guardian
