// The wave bank: banks written by the bank tool read back through the one
// checked reader; counts and offsets that leave the bank give no wave; the
// program bank comes from VELL_BANK or the built-in bank; songs can name
// bank waves.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <utility>

#include "data/ProgramBank.h"
#include "synth/bank/BankReader.h"
#include "synth/bank/CheckedBank.h"
#include "synth/bank/DlsIndex.h"
#include "synth/bank/SynthBank.h"
#include "synth/bank/WaveBank.h"
#include "platform/os/Environment.h"
#include "platform/os/Files.h"
#include "synth/SongText.h"
#include "tools/bankc/DlsWriter.h"

namespace machines_test {
namespace {

using synth::bank::BankReader;

// Two waves that differ where the reader could go wrong. "ramp" has 301 distinct samples from
// -15000 to 15000, a root key and a loop; "odd" has three samples and leaves its loop unset. The
// tests below rely on this order: dataOffsets[0] belongs to "ramp", dataOffsets[1] to "odd".
std::vector<bankc::BankWave> SmallWaves() {
  bankc::BankWave a;
  a.name = "ramp";
  a.rootKey = 64;
  for (int i = 0; i < 301; ++i) a.samples.push_back(int16_t(i * 100 - 15000));
  a.loopStart = 10;
  a.loopEnd = 290;
  bankc::BankWave b;
  b.name = "odd";
  b.samples = {1, -2, 3};  // odd byte count in the pool: the writer pads
  return {a, b};
}

// A file that exists as long as the object does, so the readers that take a path can be tested
// beside the ones that take bytes.
class TempFile {
 public:
  explicit TempFile(const std::vector<uint8_t>& bytes)
      // ctest runs each test in its own process, several at once: the process
      // id keeps their files apart.
      : path_(testing::TempDir() + "vell_bank_test_" + std::to_string(platform::os::ProcessId()) + "_" +
              std::to_string(counter_++) + ".dls") {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and a
    // reader opened after the constructor sees the whole file.
    std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  // Shared by all objects, so that several files alive in one test, such as the three in the
  // CheckedBank test, get different names.
  static inline int counter_ = 0;
  std::string path_;
};

// Sets a variable, or unsets it when value is null, and puts the former state back on leaving the
// scope. The name is kept as a pointer, so it must outlive the object; the tests pass literals.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before the change, because changing the environment may invalidate
    // the pointer getenv returned.
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    value ? platform::os::SetEnvironment(name, value) : platform::os::UnsetEnvironment(name);
  }
  ~ScopedEnv() { had_ ? platform::os::SetEnvironment(name_, old_) : platform::os::UnsetEnvironment(name_); }

 private:
  const char* name_;
  std::string old_;
  // Tells a variable that was unset from one that was set to an empty string; old_ is empty in
  // both cases.
  bool had_ = false;
};

TEST(WaveBank, WrittenBankReadsBackFromMemoryAndFile) {
  const auto waves = SmallWaves();
  const bankc::WrittenBank bank = bankc::WriteDls(waves, "test");
  const TempFile file(bank.bytes);
  // The same checks run over memory and over a file, since both kinds of reader must give the same
  // index and samples; the trace says which one failed.
  for (const BankReader& reader : {BankReader::FromMemory(bank.bytes), BankReader::OpenFile(file.path())}) {
    SCOPED_TRACE(reader.Name());
    const synth::bank::DlsIndex index = synth::bank::ReadDlsIndex(reader);
    ASSERT_EQ(index.error, "");
    ASSERT_EQ(index.waves.size(), 2u);
    for (size_t i = 0; i < waves.size(); ++i) {
      const synth::bank::DlsWave* found = index.Find(waves[i].name);
      ASSERT_NE(found, nullptr);
      // The writer's own offsets are the reference: they are what LoadBankWave takes, so the index
      // has to report exactly the same numbers.
      EXPECT_EQ(found->dataOffset, bank.dataOffsets[i]);
      EXPECT_EQ(found->rootKey, waves[i].rootKey);
      std::vector<int16_t> samples;
      ASSERT_TRUE(synth::bank::LoadBankWave(reader, found->dataOffset, samples));
      EXPECT_EQ(samples, waves[i].samples);
    }
    EXPECT_TRUE(index.waves[0].looped);
    EXPECT_EQ(index.waves[0].loopStart, 10u);
    EXPECT_EQ(index.waves[0].loopEnd, 290u);
    EXPECT_FALSE(index.waves[1].looped);
  }
}

TEST(WaveBank, ReadsThatLeaveTheBankGiveNoWave) {
  const bankc::WrittenBank bank = bankc::WriteDls(SmallWaves(), "test");
  const uint32_t ramp = bank.dataOffsets[0];
  std::vector<uint8_t> huge = bank.bytes;  // a count of almost 4 GB
  // A wave's data starts with a four-byte little-endian byte count. These bytes make it
  // 0xFFF0F0F0, which is also negative when taken as a signed 32-bit number.
  huge[ramp] = huge[ramp + 1] = huge[ramp + 2] = 0xF0;
  huge[ramp + 3] = 0xFF;
  std::vector<uint8_t> oneOver = bank.bytes;  // one sample more than the file holds
  const uint32_t last = bank.dataOffsets[1];
  // The bytes that follow the four-byte count, plus two for one 16-bit sample more. With 6 bytes
  // left in the file the count claims 8.
  const uint32_t count = uint32_t(oneOver.size() - (last + 4) + 2);
  for (int b = 0; b < 4; ++b) oneOver[last + b] = uint8_t(count >> (8 * b));
  // Keeps the count and the 96 bytes after it, so 48 of the 301 samples remain while the count
  // still asks for all of them.
  std::vector<uint8_t> truncated(bank.bytes.begin(), bank.bytes.begin() + ramp + 100);

  struct Case {
    const char* what;
    const std::vector<uint8_t>* bytes;
    uint32_t offset;
  };
  // The first two cases fail before a count can be read: one offset lies past the end, the other
  // leaves two of the count's four bytes. The last three have a readable count that asks for more
  // than is there.
  const Case cases[] = {
      {"offset past the end", &bank.bytes, uint32_t(bank.bytes.size() + 10)},
      {"count cut off by the end", &bank.bytes, uint32_t(bank.bytes.size() - 2)},
      {"count of almost 4 GB", &huge, ramp},
      {"count one sample too long", &oneOver, last},
      {"file cut inside the samples", &truncated, ramp},
  };
  for (const Case& c : cases) {
    const TempFile file(*c.bytes);
    for (const BankReader& reader : {BankReader::FromMemory(*c.bytes), BankReader::OpenFile(file.path())}) {
      // Starts with a sample in it, so the check for emptiness shows that a failed load clears the
      // caller's vector and leaves no old samples to be played.
      std::vector<int16_t> samples = {7};
      EXPECT_FALSE(synth::bank::LoadBankWave(reader, c.offset, samples)) << c.what << " in " << reader.Name();
      EXPECT_TRUE(samples.empty()) << c.what;
    }
  }
  // The index notices the cut as well, without any wave being loaded.
  EXPECT_FALSE(synth::bank::ReadDlsIndex(BankReader::FromMemory(truncated)).error.empty());
}

TEST(WaveBank, MalformedBanksGiveAnErrorNotACrash) {
  const bankc::WrittenBank bank = bankc::WriteDls(SmallWaves(), "test");
  std::vector<uint8_t> overrun = bank.bytes;  // the pool's LIST claims more than the file
  // In a RIFF list the type "wvpl" comes after the four letters LIST and a four-byte size, so the
  // list starts 8 bytes before it. Setting the two low size bytes at offset 4 to 0xFF makes it
  // claim at least 65535 bytes, far more than these two small waves fill.
  const size_t pool = std::string(overrun.begin(), overrun.end()).find("wvpl") - 8;
  overrun[pool + 4] = overrun[pool + 5] = 0xFF;
  // A well-formed RIFF file of 12 bytes whose form type is not the one of a DLS bank; its size of
  // 4 covers just that type.
  const std::vector<uint8_t> notDls = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
  // as_const gives both pointers the same type; with one pointer to const and one to non-const the
  // braced list would not compile.
  for (const std::vector<uint8_t>* bytes : {&std::as_const(overrun), &notDls}) {
    const synth::bank::DlsIndex index = synth::bank::ReadDlsIndex(BankReader::FromMemory(*bytes));
    EXPECT_FALSE(index.error.empty());
  }
  // Opening a missing file still yields a reader object; the failure shows in IsOpen and in an
  // error that names the path.
  const BankReader missing = BankReader::OpenFile("/nonexistent/vell.dls");
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_NE(missing.Error().find("/nonexistent/vell.dls"), std::string::npos);
}

TEST(WaveBank, ProgramBankIsVellBankOrTheBuiltInOne) {
  {
    // Null unsets the variable, so a VELL_BANK in the developer's own environment cannot change
    // which bank is tested here.
    const ScopedEnv env("VELL_BANK", nullptr);
    const synth::bank::DlsIndex index = synth::bank::ReadDlsIndex(data::OpenProgramBank());
    ASSERT_EQ(index.error, "");
    for (const char* name : {"voice", "glass", "breath"}) {
      const synth::bank::DlsWave* wave = index.Find(name);
      ASSERT_NE(wave, nullptr) << name;
      std::vector<int16_t> samples;
      EXPECT_TRUE(data::LoadBankWave(wave->dataOffset, samples)) << name;
      // Strictly greater, so the loop end is itself the index of a sample: a loop end of 290 needs
      // at least 291 samples.
      EXPECT_GT(samples.size(), wave->loopEnd) << name;
    }
    EXPECT_LE(data::EmbeddedBank().size(), 2u * 1024 * 1024);
  }
  const auto waves = SmallWaves();
  const bankc::WrittenBank bank = bankc::WriteDls(waves, "test");
  const TempFile file(bank.bytes);
  {
    // The built-in bank has already been used in this process, so this also shows that a later
    // change of VELL_BANK takes effect.
    const ScopedEnv env("VELL_BANK", file.path().c_str());
    std::vector<int16_t> samples;
    ASSERT_TRUE(data::LoadBankWave(bank.dataOffsets[0], samples));
    EXPECT_EQ(samples, waves[0].samples);
  }
  {
    // A wave the song names but the setting's bank lacks stays silent.
    const ScopedEnv env("VELL_BANK", file.path().c_str());
    std::vector<int16_t> samples;
    // Two bytes on is the middle of the second wave's count: inside the file, but not where a wave
    // starts.
    EXPECT_FALSE(data::LoadBankWave(bank.dataOffsets[1] + 2, samples));
  }
  // A setting that names no bank gives way to the built-in bank: the music
  // plays on.
  const synth::bank::DlsIndex builtIn = synth::bank::ReadDlsIndex(BankReader::FromMemory(data::EmbeddedBank()));
  ASSERT_FALSE(builtIn.waves.empty());
  std::vector<int16_t> expected;
  ASSERT_TRUE(
      synth::bank::LoadBankWave(BankReader::FromMemory(data::EmbeddedBank()), builtIn.waves[0].dataOffset, expected));
  // One path does not exist, the other is a folder. Comparing samples, not just the result, shows
  // that the wave really came from the built-in bank.
  for (const char* bad : {"/nonexistent/vell.dls", "/tmp"}) {
    const ScopedEnv env("VELL_BANK", bad);
    std::vector<int16_t> samples;
    EXPECT_TRUE(data::LoadBankWave(builtIn.waves[0].dataOffset, samples)) << bad;
    EXPECT_EQ(samples, expected) << bad;
  }
}

// What a song's sampled machines read through: only a DLS bank is taken, and
// only at offsets where it holds a wave; offsets asked for in vain are named.
TEST(WaveBank, CheckedBankRefusesWhatIsNoBankAndNamesMissingWaves) {
  const auto waves = SmallWaves();
  const bankc::WrittenBank bank = bankc::WriteDls(waves, "test");
  std::vector<uint8_t> noise(4000);
  // A fixed pattern, the same in each run. It begins with the bytes 0 and 187, so there is no RIFF
  // header.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 2654435761u >> 13);
  // A bank written properly but without waves, to be refused for its content and not for its
  // format.
  const bankc::WrittenBank empty = bankc::WriteDls({}, "empty");
  const TempFile noiseFile(noise), emptyFile(empty.bytes), bankFile(bank.bytes);
  struct Case {
    std::string path;
    const char* says;
  };
  const Case refused[] = {
      {noiseFile.path(), "is not a DLS bank"},
      {emptyFile.path(), "holds no waves"},
      {testing::TempDir(), "it is a folder"},
      {"/nonexistent/vell.dls", "No such file"},
  };
  // Each refusal must give both the reason and the path, and a refused bank must give no wave even
  // at an offset that is good in the real one.
  for (const Case& c : refused) {
    const synth::bank::CheckedBank checked(BankReader::OpenFile(c.path));
    EXPECT_NE(checked.Error().find(c.says), std::string::npos) << c.path << ": " << checked.Error();
    EXPECT_NE(checked.Error().find(c.path), std::string::npos) << checked.Error();
    std::vector<int16_t> samples;
    EXPECT_FALSE(checked.ReadWave(bank.dataOffsets[0], samples));
  }

  const synth::bank::CheckedBank checked(BankReader::OpenFile(bankFile.path()));
  ASSERT_EQ(checked.Error(), "");
  std::vector<int16_t> samples;
  ASSERT_TRUE(checked.ReadWave(bank.dataOffsets[0], samples));
  EXPECT_EQ(samples, waves[0].samples);
  EXPECT_EQ(checked.MissingMessage(), "");
  // Inside the bank but not where a wave starts: bytes, not a wave.
  const uint32_t inside = bank.dataOffsets[0] + 8;
  EXPECT_FALSE(checked.ReadWave(inside, samples));
  // Asked twice on purpose: the offset must be listed once, however often a song's machine asks
  // for it.
  EXPECT_FALSE(checked.ReadWave(inside, samples));
  EXPECT_EQ(checked.MissingOffsets(), std::vector<uint32_t>{inside});
  EXPECT_EQ(checked.MissingMessage(),
            bankFile.path() + " has no wave at offset " + std::to_string(inside) + ", which the song names");
}

TEST(WaveBank, SongTextNamesBankWaves) {
  const auto waves = SmallWaves();
  const bankc::WrittenBank bank = bankc::WriteDls(waves, "test");
  const auto index =
      std::make_shared<const synth::bank::DlsIndex>(synth::bank::ReadDlsIndex(BankReader::FromMemory(bank.bytes)));
  // The symbols translate both ways: the compiler turns wave names into numbers, and the dump
  // turns the bank offset back into "ramp" while loop points come out as the numbers 10 and 290.
  const synth::SongSymbols symbols = synth::bank::BankSongSymbols(index);
  const std::string text =
      "tag TST\ntempo 120\nrows-per-beat 4\norder 1 0\nconnect 1 0 255\n"
      "machine 0 master\nend\n"
      "machine 1 granular columns 1\n"
      "  header flags 1 root 64 bank ramp loop-start ramp loop-end ramp\n"
      "  0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 C-4\n"
      "end\n";
  std::vector<uint8_t> song;
  std::string error;
  ASSERT_TRUE(synth::CompileSongText(text, song, error, &symbols)) << error;
  std::string dumped;
  ASSERT_TRUE(synth::DumpSongText(song.data(), song.size(), dumped, error, &symbols)) << error;
  EXPECT_NE(dumped.find("bank ramp loop-start 10 loop-end 290"), std::string::npos) << dumped;

  // An unknown name is an error, not offset 0.
  std::string unknown = text;
  // Replaces the first match only, so the loop points still name "ramp" and the bank name is the
  // one unknown word.
  unknown.replace(unknown.find("bank ramp"), 9, "bank nope");
  EXPECT_FALSE(synth::CompileSongText(unknown, song, error, &symbols));
}

}  // namespace
}  // namespace machines_test
