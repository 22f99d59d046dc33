// An output that replaces an existing file holds exactly the bytes written,
// on every platform: no line-end translation, no refusal to rename over the
// old file, no temporary left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/cli/OutputFile.h"
#include "platform/os/Files.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(OutputBytes, ReplacingAFileKeepsEveryByte) {
  const fs::path dir = fs::temp_directory_path() / ("vell_output_bytes_" + std::to_string(platform::os::ProcessId()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path target = dir / "out.bin";
  std::ofstream(target, std::ios::binary) << "an older and longer content";

  // Line ends of both kinds, the old end-of-file mark and a zero byte.
  const std::string bytes(
      "a\nb\r\nc\x1a"
      "d\0e",
      10);
  std::string error;
  ASSERT_TRUE(platform::cli::WriteOutput(target.string(), bytes, error)) << error;
  EXPECT_EQ(Read(target), bytes);
  ASSERT_TRUE(platform::cli::WriteOutput(target.string(), "second", error)) << error;
  EXPECT_EQ(Read(target), "second");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "a temporary file stayed";
  fs::remove_all(dir);
}

}  // namespace
