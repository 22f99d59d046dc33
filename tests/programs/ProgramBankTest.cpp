// A VELL_BANK that is no bank for the song is named on stderr, once, and the
// show and its music play on.
#include <fstream>
#include <iterator>

#include "tests/programs/ProgramsFixture.h"
#include "tools/bankc/DlsWriter.h"
#include "tools/bankc/TestWaves.h"

namespace programs_test {
namespace {

class ProgramBank : public Programs {
 protected:
  bool MusicAudible() const {
    std::ifstream in(audioFile_, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.find_first_not_of('\0') != std::string::npos;
  }
};

TEST_P(ProgramBank, ABadBankIsNamedAndTheMusicPlaysOn) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs a display (install Xvfb)";
  const std::string noise = (dir_ / "noise.dls").string(), other = (dir_ / "other.dls").string();
  {
    std::ofstream out(noise, std::ios::binary);
    for (uint32_t i = 0; i < 5000; ++i) out.put(char(i * 2654435761u >> 13));
    const bankc::WrittenBank bank = bankc::WriteDls(bankc::MakeTestWaves(), "other");
    std::ofstream(other, std::ios::binary).write(reinterpret_cast<const char*>(bank.bytes.data()), bank.bytes.size());
  }
  struct Case {
    std::string bank;
    std::string says;
  };
  // The test waves sit at other offsets than the song's waves, but for the first.
  const Case cases[] = {
      {noise, "ignoring VELL_BANK=" + noise + ": expected a bank file (" + noise +
                  " is not a DLS bank); using the built-in bank"},
      {other,
       "VELL_BANK: " + other + " has no wave at offset 32604, which the song names; that instrument stays silent"},
  };
  for (const Case& c : cases) {
    environment_["VELL_BANK"] = c.bank.c_str();
    fs::remove(audioFile_);
    musicSeen_.reset();
    programs::ProgramRun run(GetParam().path, environment_, OutputPath());
    ASSERT_TRUE(run.WaitFor([&] { return MusicStarted() && FrameWritten(2) && MusicAudible(); }, 120s))
        << c.bank << "\n"
        << run.Output();
    ASSERT_TRUE(run.WaitFor([&] { return xwindows::SendEscape(kMirrorTitle, run.Pid()); }, 10s));
    ASSERT_TRUE(run.WaitForExit(60s)) << run.Output();
    EXPECT_EQ(run.ExitCode(), 0) << run.Output();
    EXPECT_NE(run.Output().find(c.says), std::string::npos) << run.Output();
    // The song reads many waves from the bank: each distinct problem is said once.
    const std::string output = run.Output();
    EXPECT_EQ(output.find(c.says), output.rfind(c.says)) << output;
  }
}

// The bank is read by code both programs share; one of them shows it.
INSTANTIATE_TEST_SUITE_P(OneProgram, ProgramBank, ::testing::Values(programs_test::Program{"demo_ovr", DEMO_OVR_PATH}),
                         [](const ::testing::TestParamInfo<programs_test::Program>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace programs_test
