// The six clip planes of a view-projection in row-vector form (clip = (p, 1)
// x M, visible where -w <= x <= w, -w <= y <= w and 0 <= z <= w), and a
// conservative test of bounding spheres against them. Double precision, so
// that the test's own rounding is far below the margin it is given.
#pragma once

#include <cstddef>

#include "geometry/Matrix.h"

namespace geometry {

// a x + b y + c z + d >= 0 on the visible side; (a, b, c) has unit length, so
// the left side is the signed distance in world units.
struct Plane {
  double a = 0.0, b = 0.0, c = 0.0, d = 0.0;

  double Distance(double x, double y, double z) const { return a * x + b * y + c * z + d; }
};

struct Frustum {
  Plane planes[6];  // left, right, bottom, top, near, far
};

// A degenerate plane (all-zero coefficients, from a broken matrix) keeps
// everything, so such a frustum culls nothing rather than everything.
Frustum FrustumFromViewProjection(const Matrix4& viewProjection);

// True only when the sphere lies wholly on the outer side of one plane by
// more than `margin`: anything touching or near the frustum is kept.
bool SphereOutside(const Frustum& frustum, const Vector3& centre, double radius, double margin);

// The distance from the origin of the farthest of `count` points, the first
// point's x at `firstPosition` and each next one `strideFloats` floats on:
// the radius of a sphere about a mesh's origin that holds every vertex
// however the mesh is turned.
double EnclosingRadius(const float* firstPosition, size_t strideFloats, size_t count);

}  // namespace geometry
