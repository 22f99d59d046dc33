#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "synth/machines/BlitSawOscillator.h"
#include "synth/machines/klyPlugSawSynth.h"
#include "tests/machines/MachineFixture.h"

namespace machines_test {
namespace {

using P = synth::klyPlugSawSynth;
constexpr uint8_t kOff = 255;

// Neutral tuning, no filter, instant attack and decay to sustain 128.
Row SawRow(std::initializer_list<std::pair<int, uint8_t>> params, Row notes) {
  Row r = {128, 128, 0, 0, 128, 100, 0, 0, 0, 0, 0, 0, 0};
  for (auto [index, value] : params) r[index] = value;
  r.insert(r.end(), notes.begin(), notes.end());
  return r;
}

// A later row: every parameter kept unless given.
Row Then(std::initializer_list<std::pair<int, uint8_t>> params, Row notes) {
  Row r(P::kParamCount, 255);
  for (auto [index, value] : params) r[index] = value;
  r.insert(r.end(), notes.begin(), notes.end());
  return r;
}

struct Saw : OnTables<P> {
  Saw(const std::vector<Row>& rows, int columns = 1) : OnTables(synth::kSawSynth, rows, columns) {}
  Stereo Row(size_t frames, int32_t* result = nullptr) {
    machine->AdvanceRow();
    Stereo s(frames, 9.0f, 9.0f);  // an instrument overwrites its buffer
    const int32_t r = Render(*machine, s);
    if (result) *result = r;
    return s;
  }
  const synth::SawSynthVoice& A() const { return machine->Voice(0); }
  const synth::SawSynthVoice& B() const { return machine->Voice(1); }
};

TEST(SawSynth, NotesAlternateBetweenTheColumnsTwoVoices) {
  // Release 100 (44100 samples): A is still releasing at the third note,
  // which therefore restarts B.
  Saw slow({SawRow({{P::kRelease, 100}}, {0x41}), Then({}, {0x43}), Then({}, {0x45})});
  slow.Row(100);
  EXPECT_TRUE(slow.A().Active());
  slow.Row(100);
  EXPECT_EQ(slow.A().ReleaseCounter(), 44100u - 100u);
  EXPECT_TRUE(slow.B().Active());
  EXPECT_EQ(slow.B().ReleaseCounter(), 0u);
  slow.Row(100);
  EXPECT_EQ(slow.A().ReleaseCounter(), 44100u - 200u);  // release not restarted
  EXPECT_TRUE(slow.B().Active());
  EXPECT_EQ(slow.B().ReleaseCounter(), 0u);

  // Release 1 (441 samples): A has ended by the third note, which goes back
  // to A while B is sent into its release.
  Saw fast({SawRow({{P::kRelease, 1}}, {0x41}), Then({}, {0x43}), Then({}, {0x45})});
  fast.Row(100);
  fast.Row(1000);
  EXPECT_FALSE(fast.A().Active());
  EXPECT_FALSE(fast.machine->VoiceFlaggedActive(0));
  fast.Row(100);
  EXPECT_TRUE(fast.A().Active());
  EXPECT_EQ(fast.A().ReleaseCounter(), 0u);
  EXPECT_EQ(fast.B().ReleaseCounter(), 441u - 100u);
}

TEST(SawSynth, NoteOffRepeatsUntilTheNextNote) {
  // With release 0 the note off cannot end the note; once a later row
  // raises the release length the still-pending note off takes effect.
  Saw s({SawRow({}, {0x41}), Then({}, {kOff}), Then({}, {0}), Then({{P::kRelease, 10}}, {0})});
  s.Row(64);
  s.Row(64);
  s.Row(64);
  EXPECT_TRUE(s.A().Active());
  EXPECT_EQ(s.A().ReleaseCounter(), 0u);
  int32_t result = 0;
  s.Row(64, &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(s.A().ReleaseCounter(), 4410u - 64u);
}

TEST(SawSynth, ReleaseEndingInsideABlockSilencesTheRestOfIt) {
  Saw s({SawRow({{P::kRelease, 1}}, {0x41}), Then({}, {kOff}), Then({}, {0})});
  s.Row(500);
  int32_t result = 0;
  Stereo out = s.Row(1000, &result);
  EXPECT_EQ(result, 1);  // the voice was flagged at the block start
  float tail = 0;
  for (size_t k = 400; k < 440; ++k) tail = std::max(tail, std::fabs(out.L(k)));
  EXPECT_GT(tail, 0.0f);
  for (size_t k = 440; k < 1000; ++k) ASSERT_EQ(out.L(k), 0.0f) << k;
  s.Row(100, &result);
  EXPECT_EQ(result, 0);
}

TEST(SawSynth, ShorteningTheReleaseMidwayKeepsTheRampBelowTheLevel) {
  // The ramp runs over the length it started with; dividing by the new,
  // shorter length would lift the voice far above its envelope.
  Saw s({SawRow({{P::kRelease, 100}}, {0x41}), Then({}, {kOff}), Then({{P::kRelease, 1}}, {0})});
  auto peak = [](Stereo out) {
    float p = 0;
    for (float v : out.samples) p = std::max(p, std::fabs(v));
    return p;
  };
  const float sustained = peak(s.Row(2000));
  s.Row(2000);
  const float shortened = peak(s.Row(2000));
  EXPECT_GT(shortened, 0.0f);
  EXPECT_LE(shortened, sustained);
}

TEST(SawSynth, ZeroAttackAndDecayStartAtTheSustainLevel) {
  Saw half({SawRow({{P::kSustainLevel, 128}}, {0x41})});
  Saw quarter({SawRow({{P::kSustainLevel, 64}}, {0x41})});
  Stereo a = half.Row(300), b = quarter.Row(300);
  for (size_t k = 0; k < 300; ++k) ASSERT_FLOAT_EQ(a.L(k), 2.0f * b.L(k)) << k;
  EXPECT_NE(a.L(150), 0.0f);
}

TEST(SawSynth, FilterModesOutsideOneToFourLeaveTheMixUnfiltered) {
  auto render = [](uint8_t mode, uint8_t depth) {
    Saw s({SawRow({{P::kFilterMode, mode},
                   {P::kCutoff, 20},
                   {P::kResonance, 100},
                   {P::kFilterEnvLength, 50},
                   {P::kFilterEnvDepth, depth}},
                  {0x31})});
    return s.Row(512).samples;
  };
  const std::vector<float> unfiltered = render(0, 0);
  EXPECT_EQ(render(0, 200), unfiltered);  // no envelope without the filter
  EXPECT_EQ(render(5, 200), unfiltered);
  EXPECT_EQ(render(254, 0), unfiltered);
  EXPECT_NE(render(1, 0), unfiltered);
  EXPECT_NE(render(1, 200), render(1, 0));
}

TEST(SawSynth, ColumnsBeyondTenAreCarriedButNotPlayed) {
  Row notes(12, 0);
  notes[11] = 0x41;
  Saw s({SawRow({}, notes)}, 12);
  EXPECT_EQ(s.machine->Columns(), 10);
  int32_t result = 1;
  Stereo out = s.Row(64, &result);
  EXPECT_EQ(result, 0);
  for (float v : out.samples) EXPECT_EQ(v, 0.0f);
}

TEST(BlitSawOscillator, RepeatsEveryPeriodAroundZero) {
  synth::BlitSawOscillator saw;
  std::vector<float> y(4000);
  for (float& v : y) v = saw.Tick(0.01);  // 100 samples a cycle
  double mean = 0;
  for (size_t k = 3000; k < 4000; ++k) mean += y[k] / 1000.0;
  EXPECT_NEAR(mean, 0.0, 0.02);
  for (size_t k = 3000; k < 3900; k += 37) EXPECT_NEAR(y[k], y[k + 100], 2e-3f) << k;
  // The harmonics start at half a saw's and roll off, so a cycle spans a
  // little under 0.5 rather than 1.
  const auto [lo, hi] = std::minmax_element(y.begin() + 3000, y.begin() + 3100);
  EXPECT_GT(*hi - *lo, 0.4f);
  EXPECT_LT(*hi - *lo, 0.5f);
}

TEST(BlitSawOscillator, AboveHalfTheSampleRateOnlyTheDcTermIsLeft) {
  synth::BlitSawOscillator high, low;
  float highPeak = 0, lowPeak = 0;
  for (int i = 0; i < 2000; ++i) {
    highPeak = std::max(highPeak, std::fabs(high.Tick(0.6)));
    lowPeak = std::max(lowPeak, std::fabs(low.Tick(0.01)));
  }
  EXPECT_LT(highPeak, 1e-4f);
  EXPECT_GT(lowPeak, 0.3f);
}

}  // namespace
}  // namespace machines_test
