// The VELL_* settings: every kind of value is read or refused the same way,
// and every reader in the programs goes through that one way.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <map>
#include <string>

#include "programs/ProgramEntry.h"
#include "platform/Settings.h"
#include "platform/audio/AudioFault.h"
#include "platform/audio/OpenAudioRing.h"
#include "data/ProgramBank.h"
#include "gpu/Gpu.h"
#include "simhmd/RuntimeSettings.h"
#include "platform/os/Environment.h"

namespace {

// The lookup is passed as a plain function, which can't capture anything, so its variables live in
// this global. A returned pointer holds only until g_env is assigned again.
std::map<std::string, std::string> g_env;
const char* FakeEnv(const char* name) {
  auto it = g_env.find(name);
  return it == g_env.end() ? nullptr : it->second.c_str();
}

// What `read` printed on stderr.
std::string Refusal(const std::function<void()>& read) {
  // Captures cannot be nested, so `read` must not start one of its own.
  testing::internal::CaptureStderr();
  read();
  return testing::internal::GetCapturedStderr();
}

TEST(Settings, EachKindReadsGoodValuesAndRefusesBadOnesWithWhatItUses) {
  const platform::Settings settings(FakeEnv);
  struct Case {
    const char* value;
    std::function<std::string()> read;  // the value read, as text
    std::string expected;
    std::string refusal;  // empty: accepted silently
  };
  auto flag = [&] { return std::string(settings.Flag("VELL_T", true) ? "on" : "off"); };
  auto count = [&] { return std::to_string(settings.Count("VELL_T", 2, 300, 90)); };
  auto choice = [&] { return std::to_string(settings.Choice("VELL_T", {"device", "null", "file"}, 0, "the device")); };
  const Case cases[] = {
      {"0", flag, "off", ""},
      {"off", flag, "off", ""},
      {"yes", flag, "on", ""},
      {"maybe", flag, "on", "ignoring VELL_T=maybe: expected 1 or 0 (on or off); using on\n"},
      {"", flag, "on", ""},
      {"300", count, "300", ""},
      {"2", count, "2", ""},
      {"1", count, "90", "ignoring VELL_T=1: expected a whole number from 2 to 300; using 90\n"},
      {"301", count, "90", "ignoring VELL_T=301: expected a whole number from 2 to 300; using 90\n"},
      {"99999999999999999999999", count, "90",
       "ignoring VELL_T=99999999999999999999999: expected a whole number from 2 to 300; using 90\n"},
      {"-5", count, "90", "ignoring VELL_T=-5: expected a whole number from 2 to 300; using 90\n"},
      {"12 ", count, "90", "ignoring VELL_T=12 : expected a whole number from 2 to 300; using 90\n"},
      {"file", choice, "2", ""},
      {"NULL", choice, "0", "ignoring VELL_T=NULL: expected device, null or file; using the device\n"},
      // A value is quoted printable: no escape sequence reaches the terminal.
      {"\x1b[31mnull", choice, "0", "ignoring VELL_T=\\x1b[31mnull: expected device, null or file; using the device\n"},
      // ... and the refusal stays one line: a value cannot forge another.
      {"no\ngpu: all is well", flag, "on",
       "ignoring VELL_T=no\\x0agpu: all is well: expected 1 or 0 (on or off); using on\n"},
  };
  for (const Case& c : cases) {
    g_env = {{"VELL_T", c.value}};
    std::string read;
    EXPECT_EQ(Refusal([&] { read = c.read(); }), c.refusal) << c.value;
    EXPECT_EQ(read, c.expected) << c.value;
  }
}

TEST(Settings, HeadsetSettingsRefuseWithTheValueTheyKeep) {
  g_env = {{"VELL_HMD_EYE", "0x0"}, {"VELL_HMD", "gone"}, {"VELL_HMD_DUMP_EVERY", "2m"}};
  simhmd::RuntimeSettings s;
  const std::string said = Refusal([&] { s = simhmd::ReadRuntimeSettings(FakeEnv); });
  EXPECT_NE(said.find("ignoring VELL_HMD_EYE=0x0: expected WIDTHxHEIGHT, each 8 to 16384; using 1344x1600\n"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("ignoring VELL_HMD=gone: expected present or absent; using present\n"), std::string::npos)
      << said;
  EXPECT_NE(said.find("ignoring VELL_HMD_DUMP_EVERY=2m: expected a number of frames N or of seconds Ns; using 1s\n"),
            std::string::npos)
      << said;
  EXPECT_EQ(s.eyeWidth, 1344u);
  EXPECT_TRUE(s.present);

  g_env = {{"VELL_HMD_DUMP_EVERY", "5s"}};
  EXPECT_EQ(simhmd::ReadRuntimeSettings(FakeEnv).dumpEvery.seconds, 5.0);
  g_env = {{"VELL_HMD_DUMP_EVERY", "5"}};
  EXPECT_EQ(simhmd::ReadRuntimeSettings(FakeEnv).dumpEvery.frames, 5u);

  // An eye the programs' blur pyramid cannot take is refused the same way.
  g_env = {{"VELL_HMD_EYE", "7x7"}};
  EXPECT_EQ(Refusal([&] { s = simhmd::ReadRuntimeSettings(FakeEnv); }),
            "ignoring VELL_HMD_EYE=7x7: expected WIDTHxHEIGHT, each 8 to 16384; using 1344x1600\n");
  EXPECT_EQ(s.eyeWidth, 1344u);
  EXPECT_EQ(s.eyeHeight, 1600u);
}

// The readers of the sound output, the GPU layer and the bank read the real
// environment, each once per process where it keeps what it read; ctest runs
// every test in a process of its own.
TEST(Settings, EveryLayerRefusesItsSettingTheSameWay) {
  struct Case {
    const char* name;
    const char* value;
    std::function<void()> read;
    std::string refusal;
  };
  const Case cases[] = {
      {"VELL_AUDIO", "bogus", [] { platform::audio::OpenAudioRing(nullptr, {}); },
       "ignoring VELL_AUDIO=bogus: expected device or null; using the sound device\n"},
      {"VELL_AUDIO_FAULT", "drop-at:x", [] { platform::audio::AudioFaultPlanFromEnvironment(); },
       "ignoring VELL_AUDIO_FAULT=drop-at:x: expected comma-separated drop-at:SECONDS and "
       "stall-at:SECONDS:MILLISECONDS (1 to 600000 ms); using no injected faults\n"},
      {"VELL_GPU_FAIL_AT", "abc", [] { gpu::InjectCreationFailure(0); },
       "ignoring VELL_GPU_FAIL_AT=abc: expected a whole number from 0 to 4294967295; using no injected failure\n"},
      {"VELL_BANK", "/",
       [] {
         std::vector<int16_t> samples;
         data::LoadBankWave(0, samples);
       },
       "ignoring VELL_BANK=/: expected a bank file (cannot open bank '/': it is a folder); using the built-in bank\n"},
      {"VELL_SHOW_FROM", "90", [] { programs::ReadShowFrom(82.0); },
       "ignoring VELL_SHOW_FROM=90: expected seconds of music time from 0 to 82; using 0, the start\n"},
      {"VELL_SHOW_FROM", "1e", [] { programs::ReadShowFrom(82.0); },
       "ignoring VELL_SHOW_FROM=1e: expected seconds of music time from 0 to 82; using 0, the start\n"},
  };
  // No sound card is needed for the output's refusal.
  platform::os::SetEnvironment("SDL_AUDIODRIVER", "dummy");
  for (const Case& c : cases) {
    platform::os::SetEnvironment(c.name, c.value);
    const std::string said = Refusal(c.read);
    platform::os::UnsetEnvironment(c.name);
    EXPECT_NE(said.find(c.refusal), std::string::npos) << c.name << " said:\n" << said;
  }
}

}  // namespace
