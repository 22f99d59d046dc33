#include "tools/showcapture/HalfSphere.h"

#include <algorithm>
#include <cmath>

#include "simhmd/HeadsetMath.h"

namespace showcapture {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The blurs reach 0.18 of an image at most (three levels of 0.03, 0.06 and
// 0.09); the cross-fade is some six degrees wide at an edge.
constexpr float kBlurReach = 0.18f, kBlend = 0.1f;

struct Axes {
  simhmd::Vec3 right, up, ahead;
};

// Each face's axes in the head's frame, turned as the face's camera is.
const std::array<Axes, kHalfSphereFaces>& FaceAxes() {
  static const std::array<Axes, kHalfSphereFaces> axes = [] {
    std::array<Axes, kHalfSphereFaces> out;
    for (int f = 0; f < kHalfSphereFaces; ++f) {
      const simhmd::Quat q = simhmd::QuatFromYawPitch(float(kCubeFaces[f].yawDegrees * kPi / 180.0),
                                                      float(kCubeFaces[f].pitchDegrees * kPi / 180.0));
      out[f] = {simhmd::Rotate(q, {1, 0, 0}), simhmd::Rotate(q, {0, 1, 0}), simhmd::Rotate(q, {0, 0, -1})};
    }
    return out;
  }();
  return axes;
}

float Dot(const simhmd::Vec3& a, double x, double y, double z) { return float(a.x * x + a.y * y + a.z * z); }

}  // namespace

const CubeFace kCubeFaces[kHalfSphereFaces] = {{0, 0}, {90, 0}, {-90, 0}, {0, 90}, {0, -90}};

HalfSphereLayout LayoutHalfSphere(uint32_t eyeSide, float eyeTangentSpan) {
  HalfSphereLayout layout;
  layout.eyeSide = eyeSide;
  layout.blend = kBlend;
  // The glow reaches as far in tangents as in the headset's eye; the margin
  // holds it and the cross-fade beyond the quarter turn.
  const float glow = kBlurReach * eyeTangentSpan;
  layout.reach = 1.0f + kBlend + glow + 0.02f;
  layout.blurScale = eyeTangentSpan / (2.0f * layout.reach);
  // At a face's middle a pixel spans 2 reach / faceSide tangents, and the
  // picture's pixel pi / eyeSide radians: no coarser.
  const double side = std::ceil(2.0 * layout.reach * eyeSide / kPi);
  layout.faceSide = std::max<uint32_t>(16, uint32_t(side) + (uint32_t(side) & 1));
  return layout;
}

std::array<FaceSample, 3> SampleFaces(const HalfSphereLayout& layout, uint32_t x, uint32_t y) {
  // Longitude from -90 (left) to 90 degrees, latitude from 90 (up) to -90.
  const double lon = ((x + 0.5) / layout.eyeSide - 0.5) * kPi;
  const double lat = (0.5 - (y + 0.5) / layout.eyeSide) * kPi;
  const double dx = std::cos(lat) * std::sin(lon), dy = std::sin(lat), dz = -std::cos(lat) * std::cos(lon);
  std::array<FaceSample, 3> samples{};
  int n = 0;
  float total = 0.0f;
  for (int f = 0; f < kHalfSphereFaces && n < 3; ++f) {
    const Axes& a = FaceAxes()[f];
    const float ahead = Dot(a.ahead, dx, dy, dz);
    if (ahead <= 1e-6f) continue;
    const float u = Dot(a.right, dx, dy, dz) / ahead, v = Dot(a.up, dx, dy, dz) / ahead;
    const float edge = std::max(std::fabs(u), std::fabs(v));
    const float weight = std::clamp((1.0f + layout.blend - edge) / (2.0f * layout.blend), 0.0f, 1.0f);
    if (weight <= 0.0f) continue;
    const float scale = 0.5f * layout.faceSide / layout.reach;
    samples[size_t(n++)] = {f, weight, (u + layout.reach) * scale - 0.5f, (layout.reach - v) * scale - 0.5f};
    total += weight;
  }
  for (int k = 0; k < n; ++k) samples[size_t(k)].weight /= total;
  return samples;
}

void ComposeHalfSphere(const HalfSphereLayout& layout, const std::vector<uint8_t> (&faces)[kHalfSphereFaces],
                       uint8_t* out, size_t outStride) {
  const int last = int(layout.faceSide) - 1;
  for (uint32_t y = 0; y < layout.eyeSide; ++y) {
    uint8_t* row = out + size_t(y) * outStride;
    for (uint32_t x = 0; x < layout.eyeSide; ++x) {
      float sum[4] = {0, 0, 0, 0};
      for (const FaceSample& s : SampleFaces(layout, x, y)) {
        if (s.face < 0) break;
        const std::vector<uint8_t>& image = faces[s.face];
        // Bilinear, the texels at the border repeated.
        const float fx = std::clamp(s.x, 0.0f, float(last)), fy = std::clamp(s.y, 0.0f, float(last));
        const int x0 = std::min(int(fx), last - 1), y0 = std::min(int(fy), last - 1);
        const float ax = fx - x0, ay = fy - y0;
        const uint8_t* p00 = &image[(size_t(y0) * layout.faceSide + x0) * 4];
        const uint8_t* p10 = p00 + 4;
        const uint8_t* p01 = p00 + size_t(layout.faceSide) * 4;
        const uint8_t* p11 = p01 + 4;
        for (int c = 0; c < 4; ++c) {
          const float top = p00[c] + (p10[c] - p00[c]) * ax, bottom = p01[c] + (p11[c] - p01[c]) * ax;
          sum[c] += s.weight * (top + (bottom - top) * ay);
        }
      }
      for (int c = 0; c < 4; ++c) row[x * 4 + c] = uint8_t(std::clamp(std::lround(sum[c]), 0l, 255l));
    }
  }
}

}  // namespace showcapture
