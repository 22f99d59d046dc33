// One eye's half sphere for a 180-degree video: an equirectangular picture,
// 180 degrees across (from the head's left to its right) and from straight
// down to straight up, put together from five faces of a cube about the
// eye (ahead, left, right, up, down) that the scene and the post chain draw
// as usual.
//
// The post chain's blurs and glow reach a share of each face, so a face is
// drawn wider than its quarter turn: its margin holds what the glow at its
// edge gathers, and neighbouring faces overlap there. The picture takes
// each direction from the faces that hold it, cross-faded over a narrow
// band about their common edge, so that the faces meet without a seam
// (each face's glow is its own, and near an edge two faces see it through
// differently stretched pixels).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace showcapture {

constexpr int kHalfSphereFaces = 5;

// A face's turn from the head's view: yaw about +Y (positive turns left),
// then pitch about +X (positive looks up), in degrees.
struct CubeFace {
  float yawDegrees;
  float pitchDegrees;
};
extern const CubeFace kCubeFaces[kHalfSphereFaces];  // ahead, left, right, up, down

struct HalfSphereLayout {
  uint32_t eyeSide = 0;   // the eye's picture: eyeSide x eyeSide
  uint32_t faceSide = 0;  // each face: faceSide x faceSide
  // A face spans tangents -reach to reach on each axis; the quarter turn is
  // -1 to 1.
  float reach = 1.0f;
  // Half the width of the cross-fade about an edge, in tangents.
  float blend = 0.0f;
  // What the post chain's blurs are scaled by on the faces.
  float blurScale = 1.0f;
};

// The layout for an eye of `eyeSide`: faces with enough pixels that the
// picture's middle is as sharp as its own pixels allow, margins that hold
// the glow (whose reach, scaled down, matches the headset eye's
// `eyeTangentSpan`, its tangents across and up and down averaged).
HalfSphereLayout LayoutHalfSphere(uint32_t eyeSide, float eyeTangentSpan);

// For the eye picture's pixel (x, y), the faces it is taken from, with their
// weights (summing to 1) and where in each face (pixel coordinates, centres
// at whole numbers). At most three faces meet at a point.
struct FaceSample {
  int face = -1;
  float weight = 0.0f;
  float x = 0.0f, y = 0.0f;
};
std::array<FaceSample, 3> SampleFaces(const HalfSphereLayout& layout, uint32_t x, uint32_t y);

// The eye's picture from the five faces' RGBA images (faceSide x faceSide,
// top row first), into `out` (eyeSide x eyeSide RGBA rows, `outStride`
// bytes apart).
void ComposeHalfSphere(const HalfSphereLayout& layout, const std::vector<uint8_t> (&faces)[kHalfSphereFaces],
                       uint8_t* out, size_t outStride);

}  // namespace showcapture
