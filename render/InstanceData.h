// One instance of an instanced draw: where it stands and how it is turned.
// The vertex shaders rotate about x, then y, then z, then add the position.
#pragma once

namespace render {

struct InstanceData {
  float position[3];  // world units
  float rotation[3];  // radians about x, y, z
};
static_assert(sizeof(InstanceData) == 24, "the instance stream has a 24-byte stride");

}  // namespace render
