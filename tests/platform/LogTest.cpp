/*
 * Checks the text, filtering and threading of log lines by catching them in a sink instead of
 * reading real output. The fixture's sink appends each line it is handed to lines_, and the tests
 * log first and then compare that list. The sink and the per-tag detail switches outlive a single
 * test, so the fixture undoes both afterwards.
 */
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

struct Captured {
  platform::LogLevel level;
  std::string line;
};

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetLogSink([this](platform::LogLevel level, const std::string& line) {
      lines_.push_back({level, line});
    });
  }
  void TearDown() override {
    // The installed sink holds this fixture's pointer, so it has to go before lines_ is destroyed.
    platform::SetLogSink({});
    platform::ShowLogDetail("hmd", false);
    platform::ShowLogDetail("gpu", false);
  }
  std::vector<Captured> lines_;
};

TEST_F(LogTest, LinesCarryTheirTagAndFormattedText) {
  platform::Log("hmd", platform::LogLevel::Note, "writing eye images to %s, one frame in %u", "out", 3u);
  platform::Log("gpu", platform::LogLevel::Error, "%s", "");
  platform::Log("", platform::LogLevel::Warning, "ignoring VELL_%s=%d", "T", 7);
  ASSERT_EQ(lines_.size(), 3u);
  EXPECT_EQ(lines_[0].line, "hmd: writing eye images to out, one frame in 3");
  EXPECT_EQ(lines_[0].level, platform::LogLevel::Note);
  EXPECT_EQ(lines_[1].line, "gpu: ");
  EXPECT_EQ(lines_[2].line, "ignoring VELL_T=7") << "the empty tag adds nothing in front";
}

TEST_F(LogTest, DetailLinesAreShownOnlyForTagsThatAskedForThem) {
  EXPECT_FALSE(platform::LogShown("hmd", platform::LogLevel::Detail));
  platform::Log("hmd", platform::LogLevel::Detail, "hidden");
  platform::ShowLogDetail("hmd", true);
  EXPECT_TRUE(platform::LogShown("hmd", platform::LogLevel::Detail));
  EXPECT_FALSE(platform::LogShown("gpu", platform::LogLevel::Detail));
  platform::Log("hmd", platform::LogLevel::Detail, "shown");
  platform::Log("gpu", platform::LogLevel::Detail, "hidden too");
  platform::ShowLogDetail("hmd", false);
  platform::Log("hmd", platform::LogLevel::Detail, "hidden again");
  // Of the four Detail lines logged, just the one sent while hmd detail was on arrives.
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_EQ(lines_[0].line, "hmd: shown");
  for (auto level : {platform::LogLevel::Note, platform::LogLevel::Warning, platform::LogLevel::Error})
    EXPECT_TRUE(platform::LogShown("gpu", level));
}

TEST_F(LogTest, LinesFromManyThreadsArriveWhole) {
  std::vector<std::thread> threads;
  const std::string long_text(500, 'x');
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) platform::Log("audio", platform::LogLevel::Warning, "%s", long_text.c_str());
    });
  // Joining first means no thread is still appending when lines_ is read.
  for (auto& t : threads) t.join();
  // 8 threads times 50 lines; the sink takes no lock, so the count relies on Log calling it one
  // line at a time.
  ASSERT_EQ(lines_.size(), 400u);
  for (const auto& c : lines_) EXPECT_EQ(c.line, "audio: " + long_text);
}

}  // namespace
