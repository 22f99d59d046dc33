// The clipper machine: drive, then a hard cut at the threshold.
#include <gtest/gtest.h>

#include <cmath>

#include "synth/machines/klyPlugClipper.h"
#include "tests/machines/MachineFixture.h"

namespace machines_test {
namespace {

using synth::kClipper;

struct ClipCase {
  uint8_t drive, threshold;
  float in, out;
};

TEST(Clipper, DrivesThenCutsAtThreshold) {
  const ClipCase cases[] = {
      {0, 254, 0.5f, 0.5f},                                          // drive 1 passes values inside the threshold
      {0, 254, -0.99f, -0.99f},       {0, 254, 1.5f, 254 / 255.0f},  // and clips beyond it
      {0, 254, -3.0f, -254 / 255.0f}, {254, 254, 0.05f, 0.05f * float(254 / 25.5 + 1.0)},  // largest drive, 10.96
      {254, 254, 0.2f, 254 / 255.0f}, {200, 0, 0.7f, 0.0f},                                // threshold 0 silences
      {200, 0, -0.7f, 0.0f},
  };
  for (const ClipCase& c : cases) {
    auto l = Load<synth::klyPlugClipper>(kClipper, {{c.drive, c.threshold}});
    Stereo s(1, c.in, c.in);
    EXPECT_EQ(Render(*l.machine, s), 1);
    EXPECT_FLOAT_EQ(s.L(0), c.out) << int(c.drive) << " " << int(c.threshold) << " " << c.in;
    EXPECT_FLOAT_EQ(s.R(0), c.out);
  }
}

}  // namespace
}  // namespace machines_test
