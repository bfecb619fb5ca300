#include "app/screenshot_name.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

#include <gtest/gtest.h>

namespace nesoria {
namespace {

using namespace std::chrono_literals;

// 2024-03-05 14:07:09 UTC.
const std::chrono::system_clock::time_point cMoment =
    std::chrono::system_clock::from_time_t(1709647629);

class InUtc : public ::testing::Test {
protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    oldTz_ = tz ? tz : "";
    hadTz_ = tz != nullptr;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    if (hadTz_)
      setenv("TZ", oldTz_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  std::string oldTz_;
  bool hadTz_ = false;
};

TEST_F(InUtc, TwoPressesInOneSecondGetTwoNamesAndATakenNameGetsACounter) {
  EXPECT_EQ(ScreenshotFileName(cMoment), "nesoria-20240305-140709-000.png");
  EXPECT_EQ(ScreenshotFileName(cMoment + 4ms), "nesoria-20240305-140709-004.png");
  EXPECT_EQ(ScreenshotFileName(cMoment + 999ms), "nesoria-20240305-140709-999.png");

  std::set<std::string> taken;
  const ClaimFileName claim = [&taken](const std::string& n) { return taken.insert(n).second; };
  EXPECT_EQ(UniqueScreenshotName(cMoment + 250ms, claim), "nesoria-20240305-140709-250.png");
  EXPECT_EQ(UniqueScreenshotName(cMoment + 251ms, claim), "nesoria-20240305-140709-251.png");
  // The same millisecond (a clock that moves in coarse steps): a counter.
  EXPECT_EQ(UniqueScreenshotName(cMoment + 250ms, claim), "nesoria-20240305-140709-250-2.png");
  EXPECT_EQ(UniqueScreenshotName(cMoment + 250ms, claim), "nesoria-20240305-140709-250-3.png");
  // Every name taken: none, rather than one that overwrites.
  EXPECT_EQ(UniqueScreenshotName(cMoment, [](const std::string&) { return false; }), "");
}

TEST(ScreenshotName, AFileIsClaimedOnlyIfItDoesNotExistAndOtherFailuresNameTheFile) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("nesoria_claim_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string existing = (dir / "a.png").string();
  std::ofstream(existing) << "someone's picture";
  EXPECT_FALSE(ClaimFileExclusively(existing));
  EXPECT_EQ(fs::file_size(existing), 17u) << "an existing file was touched";
  const std::string fresh = (dir / "b.png").string();
  EXPECT_TRUE(ClaimFileExclusively(fresh));
  EXPECT_TRUE(fs::exists(fresh));
  const std::string nowhere = (dir / "no-such-dir" / "c.png").string();
  try {
    ClaimFileExclusively(nowhere);
    ADD_FAILURE() << "no error for a missing directory";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(nowhere), std::string::npos) << e.what();
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace nesoria
