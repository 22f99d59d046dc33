/*
 * Checks the GSM sample player against audio that sox encoded and decoded. The fixture is read
 * once from a WAV file and a raw file; its blocks and format record are then repacked into the
 * sample list a song would carry, with single fields altered to imitate damage. A test machine is
 * built from that list plus some note rows, and each rendered row is compared with sox's samples.
 * The same lists, cut short, are also fed straight to the list reader.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "synth/machines/klyPlugGsmSampler.h"
#include "tests/machines/MachineFixture.h"

namespace machines_test {
namespace {

using G = synth::klyPlugGsmSampler;
// As a note effect or its value, 255 means there is no effect.
constexpr uint8_t kNone = 255;

// Opened in binary mode so no byte is translated. A missing file gives an empty vector, and the
// sizes asserted in the first test then fail.
std::vector<uint8_t> ReadFile(const std::string& name) {
  std::ifstream f(std::string(VELL_MACHINES_FIXTURES) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// Reads a little-endian value. The top byte is widened to uint32_t first, because shifting a byte
// of 0x80 or more by 24 as a plain int would overflow it.
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// A GSM 6.10 WAV made by sox, and sox's own decoding of it.
struct SoxFixture {
  std::vector<uint8_t> format;  // the 20-byte record
  std::vector<uint8_t> data;
  uint32_t samples = 0;  // from the fact chunk
  std::vector<int16_t> decoded;

  SoxFixture() {
    const std::vector<uint8_t> wav = ReadFile("gsm44100.wav");
    // Starts after the 12-byte RIFF header and goes on while a full chunk header of 8 bytes
    // remains.
    for (size_t pos = 12; pos + 8 <= wav.size();) {
      const uint32_t len = U32(&wav[pos + 4]);
      const uint8_t* chunk = &wav[pos + 8];
      if (!std::memcmp(&wav[pos], "fmt ", 4)) format.assign(chunk, chunk + 20);
      if (!std::memcmp(&wav[pos], "fact", 4)) samples = U32(chunk);
      if (!std::memcmp(&wav[pos], "data", 4)) data.assign(chunk, chunk + len);
      // Chunks start on even offsets, so an odd length is followed by one pad byte: a length of 5
      // moves on by 14.
      pos += 8 + len + (len & 1);
    }
    const std::vector<uint8_t> raw = ReadFile("gsm44100.raw");
    decoded.resize(raw.size() / 2);
    // The bytes are copied as they are, so the samples are read in the byte order of the host.
    std::memcpy(decoded.data(), raw.data(), raw.size());
  }
};

// The files are read on the first call and shared by all tests, which must not change them.
const SoxFixture& Sox() {
  static const SoxFixture fixture;
  return fixture;
}

// The defaults describe a sound entry in slot 0, so {{}} means one good sample and each test names
// just the fields it bends. Zero stands for the fixture's own value, so a declared size or count
// of 0 can't be expressed.
struct Entry {
  uint8_t slot = 0;
  uint32_t declaredSize = 0;  // 0: the data's own size
  uint32_t samples = 0;       // 0: the fact count
  uint16_t tag = 0x0031;
  uint32_t rate = 44100;
  size_t keepBytes = SIZE_MAX;  // how much of the data to include
};

// Writes a count byte, then for each entry 29 bytes of slot, size, sample count and format record,
// followed by the data. With the full 456 bytes of data an entry takes 485.
std::vector<uint8_t> SampleList(const std::vector<Entry>& entries) {
  const SoxFixture& sox = Sox();
  std::vector<uint8_t> out = {uint8_t(entries.size())};
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  };
  for (const Entry& e : entries) {
    const size_t bytes = std::min(e.keepBytes, sox.data.size());
    out.push_back(e.slot);
    // A declared size changes just this field and not the bytes that follow, which is how an entry
    // can claim more than the list holds.
    put32(e.declaredSize ? e.declaredSize : uint32_t(bytes));
    put32(e.samples ? e.samples : sox.samples);
    std::vector<uint8_t> format = sox.format;
    format[0] = uint8_t(e.tag), format[1] = uint8_t(e.tag >> 8);
    // In the format record the tag takes bytes 0 and 1 and the sample rate starts at byte 4.
    std::memcpy(&format[4], &e.rate, 4);
    out.insert(out.end(), format.begin(), format.end());
    out.insert(out.end(), sox.data.begin(), sox.data.begin() + bytes);
  }
  return out;
}

Row Note(uint8_t note, uint8_t slot = 0, uint8_t volume = 0, uint8_t effect = kNone, uint8_t value = kNone) {
  return {note, slot, volume, effect, value};
}

struct Sampler : OnTables<G> {
  Sampler(const std::vector<Entry>& entries, const std::vector<Row>& rows, int columns = 1)
      : OnTables(synth::kGsmSampler, rows, columns, SampleList(entries)) {}
  // Plays one song row: the row is advanced first so its note takes effect, then a block is
  // rendered. The buffer starts at 5.0 in both channels, so a machine that left samples untouched
  // would be noticed.
  Stereo Row(size_t frames, int32_t* result = nullptr) {
    machine->AdvanceRow();
    Stereo s(frames, 5.0f, 5.0f);
    const int32_t r = Render(*machine, s);
    if (result) *result = r;
    return s;
  }
};

// The expected output at unity volume and step 1. The index isn't checked and must stay below the
// number of decoded samples.
float Pcm(size_t i) { return Sox().decoded[i] / 32767.0f; }

TEST(GsmSampler, DecodesSoxDataSampleExactly) {
  ASSERT_EQ(Sox().samples, 2205u);
  ASSERT_EQ(Sox().data.size(), 7u * 65u + 1u);  // sox pads the chunk to an even length
  Sampler s({{}}, {});
  EXPECT_TRUE(s.machine->Problems().empty());
  const synth::GsmSampleSlot& slot = s.machine->Slot(0);
  // Seven blocks of 320 make 2240 samples, so the fact count trims the last 35.
  ASSERT_EQ(slot.DecodedBytes(), 2 * 2205u);
  for (size_t i = 0; i < 2205; ++i) ASSERT_EQ(slot.Pcm()[i], Sox().decoded[i]) << i;
}

TEST(GsmSampler, DecodedLengthIsWhatTheDataYields) {
  // The header asks for 100000 samples, but the seven blocks yield 2240, and that is the length
  // the slot must report.
  Sampler s({{.samples = 100000}}, {});
  const synth::GsmSampleSlot& slot = s.machine->Slot(0);
  ASSERT_EQ(slot.DecodedBytes(), 2 * 7 * 320u);  // seven blocks
  for (size_t i = 0; i < 7 * 320; ++i) ASSERT_EQ(slot.Pcm()[i], Sox().decoded[i]) << i;
}

TEST(GsmSampler, VolumeZeroPlaysAtUnity) {
  // The gain is the volume byte over 128: 128 is unity, 255 is about 1.99, and 0 is treated like
  // 128 instead of as silence.
  Sampler zero({{}}, {Note(0x41, 0, 0)}), unity({{}}, {Note(0x41, 0, 128)}), loud({{}}, {Note(0x41, 0, 255)});
  int32_t result = 0;
  // 2300 frames run past the 2205 samples, so the end of the sample falls inside the block.
  Stereo a = zero.Row(2300, &result);
  EXPECT_EQ(result, 1);
  Stereo b = unity.Row(2300), c = loud.Row(2300);
  EXPECT_EQ(a.samples, b.samples);
  for (size_t k = 0; k < 2205; ++k) {
    ASSERT_FLOAT_EQ(a.L(k), Pcm(k)) << k;  // step 1 at the recorded pitch
    ASSERT_FLOAT_EQ(a.R(k), Pcm(k)) << k;
    ASSERT_FLOAT_EQ(c.L(k), Pcm(k) * (255 / 128.0f)) << k;
  }
  // Past the end the voice stops and leaves the rest of the block cleared.
  for (size_t k = 2206; k < 2300; ++k) ASSERT_EQ(a.L(k), 0.0f) << k;
  EXPECT_FALSE(zero.machine->Voice(0).Playing());
}

TEST(GsmSampler, StartOffsetAndNoteDelay) {
  Sampler offset({{}}, {Note(0x41, 0, 0, 9, 128)});
  Stereo o = offset.Row(10);
  // The value is a fraction of the sample in 255ths, rounded down from 1106.8.
  const size_t start = 2205 * 128 / 255;  // 1106
  for (size_t k = 0; k < 10; ++k) EXPECT_FLOAT_EQ(o.L(k), Pcm(start + k)) << k;

  // Effect 237 with value 4 holds the note back for 1020 frames, which is 4 x 255. The 1100 frames
  // rendered leave 80 in which to hear the start.
  Sampler delayed({{}}, {Note(0x41, 0, 0, 237, 4)});
  Stereo d = delayed.Row(1100);
  for (size_t k = 0; k < 1020; ++k) ASSERT_EQ(d.L(k), 0.0f) << k;
  for (size_t k = 0; k < 80; ++k) ASSERT_FLOAT_EQ(d.L(1020 + k), Pcm(k)) << k;

  // Either effect byte 255 disables the effect.
  Sampler none({{}}, {Note(0x41, 0, 0, 9, kNone)});
  EXPECT_FLOAT_EQ(none.Row(1).L(0), Pcm(0));
}

TEST(GsmSampler, PitchFollowsTheNoteAndTheRecordedRate) {
  Sampler octave({{}}, {Note(0x51)});
  octave.Row(1);
  EXPECT_NEAR(octave.machine->Voice(0).Step(), 2.0f, 1e-5f);
  // Half the 44100 Hz output rate gives a step of 0.5, so the second output frame lies midway
  // between the first two samples.
  Sampler halfRate({{.rate = 22050}}, {Note(0x41)});
  Stereo h = halfRate.Row(4);
  EXPECT_FLOAT_EQ(halfRate.machine->Voice(0).Step(), 0.5f);
  EXPECT_FLOAT_EQ(h.L(1), 0.5f * (Pcm(0) + Pcm(1)));
}

TEST(GsmSampler, SecondNoteOnAColumnPlaysAlongsideTheFirst) {
  // The first note has played 100 frames when the second starts on the column's other voice, so
  // the mix is sample 100 + k plus sample k.
  Sampler s({{}}, {Note(0x41), Note(0x41), Note(255), Note(0)});
  s.Row(100);
  Stereo both = s.Row(10);
  EXPECT_TRUE(s.machine->Voice(0).Playing());
  EXPECT_TRUE(s.machine->Voice(1).Playing());
  for (size_t k = 0; k < 10; ++k) EXPECT_FLOAT_EQ(both.L(k), Pcm(100 + k) + Pcm(k)) << k;
  // Starts at 1 so that the 0 expected below must come from the machine.
  int32_t result = 1;
  Stereo off = s.Row(10, &result);  // a note off stops both at once
  EXPECT_EQ(result, 0);
  for (float v : off.samples) EXPECT_EQ(v, 0.0f);
}

TEST(GsmSampler, NotesOnMissingSlotsAreSilent) {
  // Slot 1 exists but is empty, 10 is the first number out of range and 200 lies far beyond it.
  // The second row, Note(0), starts nothing new.
  for (uint8_t slot : {uint8_t(1), uint8_t(10), uint8_t(200)}) {
    Sampler s({{}}, {Note(0x41, slot), Note(0)});
    // The started voice still counts as output for its first block (the
    // mixer routes the silence on); it has stopped by the next one.
    int32_t result = 0;
    Stereo out = s.Row(50, &result);
    EXPECT_EQ(result, 1) << int(slot);
    for (float v : out.samples) ASSERT_EQ(v, 0.0f);
    EXPECT_FALSE(s.machine->Voice(0).Playing());
    s.Row(50, &result);
    EXPECT_EQ(result, 0) << int(slot);
  }
}

TEST(GsmSampler, DamagedEntriesLeaveTheirSlotSilentAndAreReported) {
  // A block has 65 bytes. The full data, 7 x 65 + 1 = 456, is accepted with its pad byte, but 2 x
  // 65 + 1 = 131 is reported, since 130 is already even and needs no pad. A slot listed twice ends
  // up silent, not filled by either entry.
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    int silentSlot;
    const char* mentions;
  } cases[] = {
      {"slot 10", {{.slot = 10}, {.slot = 1}}, 0, "10 or more"},
      {"repeated slot", {{.slot = 0}, {.slot = 0}}, 0, "more than one entry"},
      {"format tag", {{.tag = 0x0002}}, 0, "0x0002"},
      {"truncated block", {{.keepBytes = 64}}, 0, "inside a 65-byte block"},
      {"truncated second block", {{.keepBytes = 65 + 30}}, 0, "inside a 65-byte block"},
      {"odd trailing byte", {{.keepBytes = 65 * 2 + 1}}, 0, "inside a 65-byte block"},
      {"size overruns", {{.slot = 1}, {.slot = 0, .declaredSize = 5000}}, 0, "past the block"},
  };
  for (const Case& c : cases) {
    // A note row after the list shows the track is still found.
    Sampler s(c.entries, {Note(0x41, 1)});
    const std::vector<std::string>& problems = s.machine->Problems();
    // Must stop the test here, because front() below needs at least one problem.
    ASSERT_FALSE(problems.empty()) << c.what;
    EXPECT_NE(problems.front().find(c.mentions), std::string::npos) << c.what << ": " << problems.front();
    EXPECT_FALSE(s.machine->Slot(c.silentSlot).HasPcm()) << c.what;
    // The problems can also be listed from the block alone, and both routes must give the same
    // texts in the same order.
    EXPECT_EQ(synth::ListGsmSampleProblems(s.bytes->block), problems);
  }
  // Good entries next to a bad one still load and play.
  Sampler mixed({{.slot = 10}, {.slot = 1}}, {Note(0x41, 1)});
  EXPECT_TRUE(mixed.machine->Slot(1).HasPcm());
  EXPECT_FLOAT_EQ(mixed.Row(2).L(1), Pcm(1));
}

TEST(GsmSampler, ListReaderStaysInsideItsBytes) {
  const std::vector<uint8_t> list = SampleList({{}, {.slot = 1}});
  const synth::GsmSampleList whole = synth::ReadGsmSampleList(list.data(), list.size());
  EXPECT_EQ(whole.entries.size(), 2u);
  EXPECT_EQ(whole.bytes, list.size());
  EXPECT_TRUE(whole.problems.empty());
  // The whole list is 971 bytes. The cuts leave nothing, the count alone, part of the first
  // header, the first entry plus 8 bytes of the second header (the first ends at 486), and all but
  // the last data byte.
  for (size_t cut : {size_t(0), size_t(1), size_t(20), size_t(29 + 455 + 10), list.size() - 1}) {
    const synth::GsmSampleList part = synth::ReadGsmSampleList(list.data(), cut);
    // The reader may report one byte used even for an empty input, which stands for the count
    // byte; otherwise it must not go past the cut.
    EXPECT_LE(part.bytes, std::max<size_t>(cut, 1)) << cut;
    EXPECT_FALSE(part.problems.empty()) << cut;
    EXPECT_LT(part.entries.size(), 2u) << cut;
  }
}

}  // namespace
}  // namespace machines_test
