/*
 * Turns a view-projection matrix into six normalised planes and tests bounding spheres against
 * them. Planes come from sums and differences of matrix columns, then go through Normalized so
 * that SphereOutside can compare plain distances. EnclosingRadius supplies a radius from raw
 * vertex floats.
 */
#include "geometry/Frustum.h"

#include <algorithm>
#include <cmath>

namespace geometry {

namespace {

// Column j of the matrix is the clip coordinate j as a function of the point.
Plane Combine(const Matrix4& m, int column, double sign) {
  // Column 3 yields w, so sign +1 gives w + x >= 0 and sign -1 gives w - x >= 0.
  Plane p;
  p.a = static_cast<double>(m.m[0][3]) + sign * m.m[0][column];
  p.b = static_cast<double>(m.m[1][3]) + sign * m.m[1][column];
  p.c = static_cast<double>(m.m[2][3]) + sign * m.m[2][column];
  p.d = static_cast<double>(m.m[3][3]) + sign * m.m[3][column];
  return p;
}

Plane ClipColumn(const Matrix4& m, int column) {
  return {m.m[0][column], m.m[1][column], m.m[2][column], m.m[3][column]};
}

Plane Normalized(Plane p) {
  const double length = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
  // The negated test also catches NaN. The substitute plane has distance 1 everywhere, so it never
  // rejects a sphere of non-negative radius.
  if (!(length > 0.0) || !std::isfinite(length)) return {0.0, 0.0, 0.0, 1.0};
  return {p.a / length, p.b / length, p.c / length, p.d / length};
}

}  // namespace

Frustum FrustumFromViewProjection(const Matrix4& m) {
  Frustum f;
  f.planes[0] = Normalized(Combine(m, 0, 1.0));   // x >= -w
  f.planes[1] = Normalized(Combine(m, 0, -1.0));  // x <= w
  f.planes[2] = Normalized(Combine(m, 1, 1.0));   // y >= -w
  f.planes[3] = Normalized(Combine(m, 1, -1.0));  // y <= w
  f.planes[4] = Normalized(ClipColumn(m, 2));     // z >= 0
  f.planes[5] = Normalized(Combine(m, 2, -1.0));  // z <= w
  return f;
}

bool SphereOutside(const Frustum& frustum, const Vector3& centre, double radius, double margin) {
  // A sphere off a frustum corner, beyond no single plane, is kept.
  for (const Plane& p : frustum.planes)
    if (p.Distance(centre.x, centre.y, centre.z) < -(radius + margin)) return true;
  return false;
}

double EnclosingRadius(const float* firstPosition, size_t strideFloats, size_t count) {
  double farthest = 0.0;
  for (size_t k = 0; k < count; ++k) {
    const float* p = firstPosition + k * strideFloats;
    const double x = p[0], y = p[1], z = p[2];
    // Squares are compared and one root taken at the end; no points give 0.
    farthest = std::max(farthest, x * x + y * y + z * z);
  }
  return std::sqrt(farthest);
}

}  // namespace geometry
