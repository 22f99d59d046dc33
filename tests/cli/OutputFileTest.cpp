// An output replaces its target only on Commit, and only as a file: a link
// keeps pointing where it did, a device is written in place, a mode stays.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/cli/OutputFile.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vell_output_file_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "old") << "old";
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(OutputFileTest, OnlyACommitReplacesTheTarget) {
  std::string error;
  {
    cli::OutputFile out;
    ASSERT_TRUE(out.Open((dir / "old").string(), error)) << error;
    ASSERT_TRUE(out.Write("half", error)) << error;
    EXPECT_EQ(Read(dir / "old"), "old");
  }
  EXPECT_EQ(Read(dir / "old"), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "a temporary file stayed";

  ASSERT_EQ(chmod((dir / "old").c_str(), 0640), 0);
  ASSERT_TRUE(cli::WriteOutput((dir / "old").string(), "new", error)) << error;
  EXPECT_EQ(Read(dir / "old"), "new");
  EXPECT_EQ(fs::status(dir / "old").permissions(), fs::perms(0640));
}

TEST_F(OutputFileTest, ALinkKeepsPointingAtTheFileItNames) {
  fs::create_symlink("old", dir / "link");
  std::string error;
  ASSERT_TRUE(cli::WriteOutput((dir / "link").string(), "through", error)) << error;
  EXPECT_TRUE(fs::is_symlink(dir / "link"));
  EXPECT_EQ(Read(dir / "old"), "through");
}

// A pipe stands for any file that is not a regular one (/dev/null, a
// terminal): renaming over it would replace it.
TEST_F(OutputFileTest, APipeIsWrittenInPlaceAndAFolderIsRefused) {
  const fs::path pipe = dir / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::string error;
  EXPECT_TRUE(cli::WriteOutput(pipe.string(), "through the pipe", error)) << error;
  char got[64] = {};
  EXPECT_EQ(read(reader, got, sizeof got - 1), 16);
  close(reader);
  EXPECT_STREQ(got, "through the pipe");
  EXPECT_TRUE(fs::is_fifo(pipe));

  EXPECT_FALSE(cli::WriteOutput(dir.string(), "x", error));
  EXPECT_NE(error.find("it is a folder"), std::string::npos) << error;
}

}  // namespace
