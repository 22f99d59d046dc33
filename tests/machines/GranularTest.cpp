// The granular sampler: loop rules of a grain, pitch from the root key,
// grain rate, the note-off rule and silence without a bank wave.
#include <gtest/gtest.h>

#include <cmath>

#include "synth/MachineTypes.h"
#include "synth/machines/Grain.h"
#include "synth/machines/GranularVoice.h"
#include "synth/machines/klyPlugGranular.h"
#include "tests/machines/MachineFixture.h"

namespace machines_test {
namespace {

using namespace synth;
using P = klyPlugGranular::Param;

// The bank and the headers must use the same offset, since the wave is looked up by it.
constexpr uint32_t kWaveOffset = 0x1234;

// Packs the 14-byte wave header: flags, root key, then three 32-bit values with the low byte
// first, so 0x1234 becomes 34 12 00 00. Nothing is validated, which lets the tests pass in broken
// loop points.
std::vector<uint8_t> Header(uint8_t flags, int8_t rootKey, uint32_t offset, uint32_t loopStart, uint32_t loopEnd) {
  std::vector<uint8_t> h = {flags, static_cast<uint8_t>(rootKey)};
  for (uint32_t v : {offset, loopStart, loopEnd})
    for (int b = 0; b < 4; ++b) h.push_back(static_cast<uint8_t>(v >> (8 * b)));
  return h;
}

// A slow sine of 20000 samples.
FixtureBank SineBank() {
  FixtureBank bank;
  std::vector<int16_t> wave(20000);
  // One cycle takes about 628 samples, so neighbouring samples differ little.
  for (size_t i = 0; i < wave.size(); ++i) wave[i] = int16_t(20000 * std::sin(i * 0.01));
  bank.Add(kWaveOffset, wave);
  return bank;
}

// Grains every 100 samples, long grain and voice envelopes.
Row Patch(uint8_t note) {
  Row p(P::kParamCount, 0);
  // Zero starts a grain on each sample: the slot test below counts 100 active grains after 100
  // samples.
  p[P::kInterval] = 0;
  p[P::kCentre] = 128;
  p[P::kGain] = 254;
  p[P::kGrainAttack] = 60;
  p[P::kGrainSustain] = 254;
  p[P::kGrainSustainTime] = 60;
  p[P::kGrainRelease] = 60;
  p[P::kVoiceAttack] = 10;
  p[P::kVoiceSustain] = 254;
  p[P::kVoiceSustainTime] = 200;
  p[P::kVoiceRelease] = 60;
  // The note byte comes after all parameters, as the machine has one note column in these tests.
  p.push_back(note);
  return p;
}

// Takes the grain by value, so the caller's copy stays as it was. The list holds the position
// after each move, not the starting one, and stops right after the -1 of the move that ended the
// grain.
std::vector<float> Positions(Grain g, const GrainLoop& loop, int moves, int64_t length = 100) {
  std::vector<float> out;
  for (int i = 0; i < moves && g.active; ++i) {
    g.Move(loop, length);
    out.push_back(g.active ? g.position : -1.0f);
  }
  return out;
}

TEST(Grain, LoopRules) {
  struct Case {
    const char* what;
    uint8_t mode;
    float position, direction;
    std::vector<float> expected;  // -1 marks the move that ends the grain
  };
  // The loop is 10 to 14 in a wave of 100 samples. Back and forth plays both ends: 13, 14, 13. A
  // forward loop treats the end it runs towards as the wrap point, so going up it steps from 13 to
  // 10 and never rests on 14, and going down it steps from 11 to 14 and never rests on 10.
  const Case cases[] = {
      {"back and forth: jumps to the loop start, bounces at the end",
       GrainLoop::kBackAndForth,
       5,
       1,
       {10, 11, 12, 13, 14, 13, 12, 11, 10, 11, 12}},
      {"back and forth from behind the loop end", GrainLoop::kBackAndForth, 30, -1, {14, 13}},
      {"forward loop wraps at the end", GrainLoop::kForward, 12, 1, {13, 10, 11, 12, 13, 10}},
      {"forward loop read backwards wraps at the start", GrainLoop::kForward, 12, -1, {11, 14, 13, 12}},
      {"no loop: ends at the last but one sample", GrainLoop::kNone, 96, 1, {97, 98, -1}},
      {"no loop: ends at the first sample", GrainLoop::kNone, 3, -1, {2, 1, -1}},
      {"mode 3 acts as no loop", 3, 97, 1, {98, -1}},
  };
  for (const Case& c : cases) {
    Grain g;
    g.active = true;
    g.position = c.position;
    g.direction = c.direction;
    // Whole steps from whole positions are exact in a float, so the lists can be compared for
    // equality.
    g.step = 1;
    const GrainLoop loop{c.mode, 10, 14};
    EXPECT_EQ(Positions(g, loop, int(c.expected.size())), c.expected) << c.what;
  }
}

TEST(Grain, ReadsStayInsideTheWaveWhereverTheHeadIs) {
  const std::vector<int16_t> wave = {100, 200, 300};
  Grain g;
  g.gain = 1;
  // These heads lie before, on and far beyond the three samples. Whatever the position, the value
  // must stay between the smallest and largest sample; 1e12 is also too large for a 32-bit index.
  for (float position : {-5.5f, -0.5f, 0.0f, 1.5f, 2.0f, 2.5f, 1e12f}) {
    g.position = position;
    const float v = g.Read(wave.data(), 3);
    EXPECT_GE(v, 100 / 32766.0f - 1e-6f) << position;
    EXPECT_LE(v, 300 / 32766.0f + 1e-6f) << position;
  }
  g.position = 1.5f;
  // Halfway between 200 and 300 gives 250, which shows the linear interpolation and the scale of
  // 32766.
  EXPECT_FLOAT_EQ(g.Read(wave.data(), 3), 250 / 32766.0f);
}

TEST(GranularMachine, RootKeySetsTheSpeedOfTheStoredWave) {
  const FixtureBank bank = SineBank();
  struct Case {
    int8_t root;
    uint8_t note;
    float step;
  };
  // The step is 2 to the power of the semitones above the root over 12. Note 0x41 equals key 60,
  // so root 72 gives 0.5 and root 48 gives 2. The low digit counts semitones from 1: 0x48 is seven
  // above 0x41, hence 1.4983.
  for (const Case c : {Case{60, 0x41, 1.0f}, Case{72, 0x41, 0.5f}, Case{48, 0x41, 2.0f}, Case{60, 0x48, 1.4983071f}}) {
    auto granular = Make<klyPlugGranular>(kGranular, {Patch(c.note)}, 1, Header(4, c.root, kWaveOffset, 0, 0), &bank);
    granular->AdvanceRow();
    // The first note goes to the column's second voice.
    EXPECT_NEAR(granular->Voice(1).NoteStep(), c.step, 1e-5) << int(c.root) << " " << int(c.note);
  }
}

TEST(GranularMachine, CentreIsLengthTimesByteOver255) {
  // trunc((L - 3) x v / 255 + 1): for L = 66049 and v = 254 that is 65787;
  // (L - 3) x (v / 255) rounds the fraction first and lands on 65788.
  FixtureBank bank;
  // With this length the product 66046 x 254 = 16775684 is still below 2^24, so a float holds it
  // exactly. Divided by 255 it is 65786.996, and adding 1 and truncating gives 65787.
  bank.Add(kWaveOffset, std::vector<int16_t>(66049, 1000));
  Row patch = Patch(0x41);
  patch[P::kCentre] = 254;
  auto granular = Make<klyPlugGranular>(kGranular, {patch}, 1, Header(4, 60, kWaveOffset, 0, 0), &bank);
  granular->AdvanceRow();
  Frames block = Silence(1);
  granular->Process(block.data(), 1, 1.0f);
  // No position spread, forward grains at the stored speed: one step past the centre.
  ASSERT_TRUE(granular->Voice(1).Grains()[0].active);
  // The first grain starts at 65787 and has moved once by the time the block ends.
  EXPECT_EQ(granular->Voice(1).Grains()[0].position, 65788.0f);
}

TEST(GranularMachine, IntervalZeroStartsAGrainEverySampleUntilTheSlotsAreFull) {
  const FixtureBank bank = SineBank();
  auto granular = Make<klyPlugGranular>(kGranular, {Patch(0x41)}, 1, Header(5, 60, kWaveOffset, 100, 19000), &bank);
  granular->AdvanceRow();
  Frames block = Silence(100);
  EXPECT_EQ(granular->Process(block.data(), 100, 1.0f), 1);
  // One grain per sample and none ended yet, because the patch gives grains a long envelope.
  EXPECT_EQ(granular->Voice(1).ActiveGrains(), 100);
  granular->Process(block.data(), 100, 1.0f);
  // After 200 samples the count has stopped at the slot limit, so this holds only while
  // kGrainSlots is no more than 200.
  EXPECT_EQ(granular->Voice(1).ActiveGrains(), GranularVoice::kGrainSlots);
  float peak = 0;
  for (float x : block) peak = std::max(peak, std::fabs(x));
  EXPECT_GT(peak, 0.0f);
}

TEST(GranularMachine, NoteOffMovesTheVoiceEnvelopeToTheGrainRelease) {
  const FixtureBank bank = SineBank();
  Row patch = Patch(0x41);
  patch[P::kVoiceAttack] = 200;  // far longer than grain attack + decay + sustain
  // A row of 255 bytes keeps all parameters, and the 255 in the note column is the note-off.
  Row off(P::kParamCount, 255);
  off.push_back(255);
  auto granular = Make<klyPlugGranular>(kGranular, {patch, off, off}, 1, Header(4, 60, kWaveOffset, 0, 0), &bank);
  granular->AdvanceRow();
  Frames block = Silence(1000);
  granular->Process(block.data(), 1000, 1.0f);
  const GranularVoice& voice = granular->Voice(1);
  const uint32_t grainRelease = voice.GrainEnvelope().ReleaseStart();
  // The jump can be seen only if the counter hasn't yet reached the release point, so the test
  // stops here if the patch makes grains too short.
  ASSERT_LT(voice.EnvelopeCounter(), grainRelease);

  granular->AdvanceRow();
  // The note-off sets the voice's counter to the point where a grain's release would start, not to
  // the voice's own release.
  EXPECT_EQ(voice.EnvelopeCounter(), grainRelease);
  SegmentEnvelope voiceEnvelope;
  voiceEnvelope.attack = GranularVoice::TimeOf(200);
  EXPECT_LT(grainRelease, voiceEnvelope.attack);  // so the voice is still in its attack
  EXPECT_FALSE(voice.IsFinished());

  // A voice already past that point is not pulled back.
  granular->Process(block.data(), 1000, 1.0f);
  // The counter has now run 1000 samples past the release point, so the second note-off must leave
  // it alone: the rule moves it forward, never back.
  const uint32_t later = voice.EnvelopeCounter();
  granular->AdvanceRow();
  EXPECT_EQ(voice.EnvelopeCounter(), later);
}

TEST(GranularMachine, WithoutAWaveItIsSilentAndReportsNoOutput) {
  const FixtureBank bank = SineBank();
  FixtureBank tiny;
  tiny.Add(kWaveOffset, {1234});
  struct Case {
    const char* what;
    const synth::BankWaveReader* bank;
    uint32_t offset;
  };
  // Three ways to end up without a wave: no reader at all, an offset the bank doesn't know, and a
  // wave of a single sample, which counts as none.
  for (const Case& c : {Case{"no bank", nullptr, kWaveOffset}, Case{"unreadable offset", &bank, 99},
                        Case{"one-sample wave", &tiny, kWaveOffset}}) {
    auto granular = Make<klyPlugGranular>(kGranular, {Patch(0x41)}, 1, Header(4, 60, c.offset, 0, 0), c.bank);
    granular->AdvanceRow();
    // The block starts at 0.5 rather than zero, so the comparison below proves that Process clears
    // it even when it reports no output.
    Frames block(200, 0.5f);
    EXPECT_FALSE(granular->HasWave()) << c.what;
    EXPECT_EQ(granular->Process(block.data(), 100, 1.0f), 0) << c.what;
    EXPECT_EQ(block, Silence(100)) << c.what;
  }
}

TEST(GranularMachine, MalformedLoopPointsNeverReadOutsideTheWave) {
  const FixtureBank bank = SineBank();
  // The note is ten octaves above 0x41, a ratio of 1024, so a single step can cross the whole
  // loop.
  Row patch = Patch(0xE1);  // far above the root: large steps
  patch[P::kPitchSpread] = 254;
  patch[P::kPositionSpread] = 254;
  // The wave has 20000 samples. The headers give an end far past it, a start past it that also
  // lies after the end, and a start on the last sample with an end of 0. The last one adds the
  // lowest possible root key, which raises the step further.
  for (const auto& header : {Header(1, 60, kWaveOffset, 5, 4000000000u), Header(2, 60, kWaveOffset, 30000, 10),
                             Header(1, -128, kWaveOffset, 19999, 0)}) {
    auto granular = Make<klyPlugGranular>(kGranular, {patch}, 1, header, &bank);
    granular->AdvanceRow();
    Frames block = Silence(20000);
    granular->Process(block.data(), 20000, 1.0f);
    for (float x : block) ASSERT_TRUE(std::isfinite(x));
  }
}

}  // namespace
}  // namespace machines_test
