// An output replaces its target only on Commit, and only as a file: a link
// keeps pointing where it did, a device is written in place, a mode stays.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/cli/CommandLine.h"
#include "platform/cli/OutputFile.h"
#include "platform/cli/ToolMain.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vell_output_file_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::ofstream(dir_ / "old") << "old";
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(OutputFileTest, OnlyACommitReplacesTheTarget) {
  std::string error;
  {
    platform::cli::OutputFile out;
    ASSERT_TRUE(out.Open((dir_ / "old").string(), error)) << error;
    ASSERT_TRUE(out.Write("half", error)) << error;
    EXPECT_EQ(Read(dir_ / "old"), "old");
  }
  EXPECT_EQ(Read(dir_ / "old"), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1) << "a temporary file stayed";

  ASSERT_EQ(chmod((dir_ / "old").c_str(), 0640), 0);
  ASSERT_TRUE(platform::cli::WriteOutput((dir_ / "old").string(), "new", error)) << error;
  EXPECT_EQ(Read(dir_ / "old"), "new");
  EXPECT_EQ(fs::status(dir_ / "old").permissions(), fs::perms(0640));
}

TEST_F(OutputFileTest, ALinkKeepsPointingAtTheFileItNames) {
  fs::create_symlink("old", dir_ / "link");
  std::string error;
  ASSERT_TRUE(platform::cli::WriteOutput((dir_ / "link").string(), "through", error)) << error;
  EXPECT_TRUE(fs::is_symlink(dir_ / "link"));
  EXPECT_EQ(Read(dir_ / "old"), "through");
  // A link to a file not made yet makes that file.
  fs::create_symlink("new", dir_ / "ahead");
  ASSERT_TRUE(platform::cli::WriteOutput((dir_ / "ahead").string(), "made", error)) << error;
  EXPECT_TRUE(fs::is_symlink(dir_ / "ahead"));
  EXPECT_EQ(Read(dir_ / "new"), "made");
}

// A pipe stands for any file that is not a regular one (/dev/null, a
// terminal): renaming over it would replace it.
TEST_F(OutputFileTest, APipeIsWrittenInPlaceAndAFolderIsRefused) {
  const fs::path pipe = dir_ / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::string error;
  EXPECT_TRUE(platform::cli::WriteOutput(pipe.string(), "through the pipe", error)) << error;
  char got[64] = {};
  EXPECT_EQ(read(reader, got, sizeof got - 1), 16);
  close(reader);
  EXPECT_STREQ(got, "through the pipe");
  EXPECT_TRUE(fs::is_fifo(pipe));

  EXPECT_FALSE(platform::cli::WriteOutput(dir_.string(), "x", error));
  EXPECT_NE(error.find("it is a folder"), std::string::npos) << error;
}

// A stop signal arrives most often as a system call returns: the one that
// has just made the temporary file among them. A child opens and drops
// outputs without pause until it is stopped; whenever the signal lands, the
// handler must know the file and take it away.
TEST_F(OutputFileTest, AStopAtAnyMomentLeavesNoTemporaryFile) {
  fs::remove(dir_ / "old");
  for (int round = 0; round < 40; ++round) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      platform::cli::EndOnInterrupt();
      if (write(ready[1], "r", 1) != 1) _exit(4);
      std::string error;
      for (;;) {
        platform::cli::OutputFile out;
        if (!out.Open((dir_ / "out").string(), error)) _exit(3);
      }
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    close(ready[1]);
    usleep(useconds_t(500 + round * 100));
    kill(child, round % 2 ? SIGTERM : SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "round " << round;
    ASSERT_EQ(WEXITSTATUS(status), 130) << "round " << round;
    ASSERT_TRUE(fs::is_empty(dir_)) << "round " << round << ": " << fs::directory_iterator(dir_)->path();
  }
}

// A help text longer than the stream's buffer fails while it is written,
// not at the flush: the reason must still reach the user.
TEST(ToolAnswer, AHelpLongerThanOneBufferToAFullOutputSaysWhy) {
  const std::string description(3 * BUFSIZ, 'x');
  const platform::cli::ToolInfo tool{"longhelp", "[options]", description, {}, {}, {}};
  const char* argv[] = {"longhelp", "--help"};
  const platform::cli::ParseResult parsed = platform::cli::ParseCommandLine(tool, 2, argv);
  ASSERT_EQ(parsed.kind, platform::cli::ParseResult::Kind::Help);
  EXPECT_EXIT(
      {
        if (!std::freopen("/dev/full", "w", stdout)) _exit(3);
        const std::optional<int> code = platform::cli::AnswerCommandLine(tool, parsed);
        std::fflush(stderr);
        _exit(code.value_or(4));
      },
      ::testing::ExitedWithCode(1), "longhelp: cannot write standard output: No space left on device");
}

}  // namespace
