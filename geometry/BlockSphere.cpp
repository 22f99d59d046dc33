/*
 * Builds a sphere from separate thick blocks as a plain triangle list without indices.
 * BuildBlockSphere walks the latitude bands and the longitude steps, draws one random radius per
 * block and sends the 36 corners of kBlock through SpherePoint, which turns fractions of the
 * sphere into positions and normals.
 */
#include "geometry/BlockSphere.h"

#include <cmath>

namespace geometry {

// lat runs from 0 at the +y pole to 1 at the -y pole, and lon from 0 to 1 once round the y axis,
// starting at +z. With radius 1, lat 0.5 and lon 0.25 give about (1, 0, 0). The two precisions
// round at different steps, so their results may differ in the last bits.
SphereVertex SpherePoint(float lon, float lat, float radius, float texU, float texV, SpherePrecision precision) {
  SphereVertex v;
  if (precision == SpherePrecision::Double) {
    const double pi = 3.14159265358979323846;
    const double theta = pi * lat, phi = 2.0 * pi * lon;
    // Every product is rounded to float as it is stored, s included.
    const float s = static_cast<float>(std::sin(theta) * radius);
    v.position = {static_cast<float>(std::sin(phi) * s), static_cast<float>(std::cos(theta) * radius),
                  static_cast<float>(std::cos(phi) * s)};
  } else {
    const float pi = 3.1415927f;
    const float theta = lat * pi, phi = 2.0f * (lon * pi);
    // Sines and cosines come back from the double routines rounded to float.
    const float sinTheta = static_cast<float>(std::sin(static_cast<double>(theta)));
    const float cosTheta = static_cast<float>(std::cos(static_cast<double>(theta)));
    const float sinPhi = static_cast<float>(std::sin(static_cast<double>(phi)));
    const float cosPhi = static_cast<float>(std::cos(static_cast<double>(phi)));
    const float s = sinTheta * radius;
    v.position = {sinPhi * s, cosTheta * radius, cosPhi * s};
  }
  // Taken from the position, so corners of the sides and the inner face also get a normal along
  // the line through the centre, not one square to their face.
  v.normal = Normalize(v.position);
  v.texCoord[0] = texU;
  v.texCoord[1] = texV;
  return v;
}

namespace {

// Each flag picks one of two values for the block: lon1 over lon0, lat1 over lat0, inner radius
// over outer. u and v are passed on unchanged.
struct Corner {
  bool lon1, lat1, inner;
  float u, v;
};

// 36 corners per block, three per triangle: outer face, the sides at lat0,
// lat1, lon0 and lon1, then the inner face.
constexpr Corner kBlock[36] = {
    {0, 0, 0, 0, 0}, {0, 1, 0, 0, 1}, {1, 0, 0, 1, 0}, {1, 0, 0, 1, 0}, {0, 1, 0, 0, 1}, {1, 1, 0, 1, 1},
    {0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {0, 0, 1, 0, 1}, {1, 0, 0, 1, 0}, {1, 0, 1, 1, 1}, {0, 0, 1, 0, 1},
    {0, 1, 0, 0, 0}, {0, 1, 1, 0, 1}, {1, 1, 0, 1, 0}, {1, 1, 0, 1, 0}, {0, 1, 1, 0, 1}, {1, 1, 1, 1, 1},
    {0, 0, 0, 0, 0}, {0, 0, 1, 0, 1}, {0, 1, 0, 1, 0}, {0, 0, 1, 0, 1}, {0, 1, 1, 1, 1}, {0, 1, 0, 1, 0},
    {1, 0, 0, 0, 0}, {1, 1, 0, 1, 0}, {1, 0, 1, 0, 1}, {1, 0, 1, 0, 1}, {1, 1, 0, 1, 0}, {1, 1, 1, 1, 1},
    {0, 0, 1, 0, 0}, {1, 0, 1, 1, 0}, {0, 1, 1, 0, 1}, {1, 0, 1, 1, 0}, {1, 1, 1, 1, 1}, {0, 1, 1, 0, 1},
};

}  // namespace

// Zero bands give an empty list, since neither loop runs and the division by bands is never
// reached.
std::vector<SphereVertex> BuildBlockSphere(const BlockSphereDesc& desc, platform::Random& random) {
  const uint32_t n = desc.bands;
  std::vector<SphereVertex> vertices;
  // n bands of 2n blocks with 36 corners each make 72 n² vertices, 4608 for n = 8. The cast comes
  // first so that the product is not computed in 32 bits.
  vertices.reserve(static_cast<size_t>(n) * n * 72);
  const float bands = static_cast<float>(n);
  for (uint32_t i = 0; i < n; ++i) {
    // lat1 uses the same expression as the next band's lat0, so neighbouring bands meet at exactly
    // the same angle.
    const float lat0 = static_cast<float>(i) / bands, lat1 = static_cast<float>(i + 1) / bands;
    for (uint32_t j = 0; j < 2 * n; ++j) {
      // A draw of 0 keeps outerRadius and one of 32767 takes off the whole jitter. There is one
      // draw per block in loop order, so an extra draw would change every later block.
      const float outer = desc.outerRadius - (static_cast<float>(random.Next()) / 32767.0f) * desc.jitter;
      const float inner = outer - desc.thickness;
      // There are twice as many steps round as there are bands, hence the 0.5: with n = 8 the last
      // step, j = 15, ends at 16 / 8 * 0.5 = 1.
      const float lon0 = (static_cast<float>(j) / bands) * 0.5f, lon1 = (static_cast<float>(j + 1) / bands) * 0.5f;
      for (const Corner& c : kBlock)
        vertices.push_back(
            SpherePoint(c.lon1 ? lon1 : lon0, c.lat1 ? lat1 : lat0, c.inner ? inner : outer, c.u, c.v, desc.precision));
    }
  }
  return vertices;
}

}  // namespace geometry
