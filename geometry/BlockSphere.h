// A spherical shell cut into a latitude-longitude grid of curved boxes, each
// with its own random outer radius. Every face carries texture coordinates
// running 0 to 1 across it so the shader can light the block edges; every
// vertex, also on the block sides, gets the radial normal.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/Matrix.h"
#include "platform/Random.h"

namespace geometry {

// 32 bytes: matches the position-normal-texcoord vertex layout.
struct SphereVertex {
  Vector3 position;
  Vector3 normal;
  float texCoord[2] = {0.0f, 0.0f};
};
static_assert(sizeof(SphereVertex) == 32);

// How the angles, sines and cosines are rounded. The two programs differ here
// only in the last bits of the positions: one works in double precision and
// rounds each product when stored, the other forms the angles and takes the
// sines in single precision.
enum class SpherePrecision { Double, Single };

struct BlockSphereDesc {
  uint32_t bands = 32;  // latitude bands; 2 x bands sectors each
  float outerRadius = 128.0f;
  float jitter = 32.0f;    // outer radius lies in outerRadius - jitter .. outerRadius
  float thickness = 3.0f;  // inner radius = outer radius - thickness
  SpherePrecision precision = SpherePrecision::Double;
};

// Draws one random number per block, band by band, from `random`. Exactly
// bands * bands * 72 vertices.
std::vector<SphereVertex> BuildBlockSphere(const BlockSphereDesc& desc, platform::Random& random);

// The vertex at (lon, lat) on a sphere of `radius`: lon is a fraction of a
// full turn (0 towards +z), lat of a half turn (0 the +y pole, 1 the -y pole).
SphereVertex SpherePoint(float lon, float lat, float radius, float texU, float texV, SpherePrecision precision);

}  // namespace geometry
