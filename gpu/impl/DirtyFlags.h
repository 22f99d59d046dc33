// What the immediate context must record again before its next draw: one
// flag set in place of a boolean per kind of state.
#pragma once

#include "gpu/impl/Private.h"

#include <cstdint>

namespace gpu {

enum class Dirty : uint8_t {
  GraphicsDescriptors = 1u << 0,
  VertexBuffers = 1u << 1,
};

constexpr uint8_t DirtyBit(Dirty d) { return static_cast<uint8_t>(d); }

class DirtyFlags {
 public:
  void Set(Dirty d) { bits_ |= DirtyBit(d); }
  // Everything a draw binds: after a new command buffer, pipeline or shader.
  void SetAll() { bits_ = kAll; }
  // True when `d` was set; it is clear afterwards.
  bool Take(Dirty d) {
    const bool was = (bits_ & DirtyBit(d)) != 0;
    bits_ &= static_cast<uint8_t>(~DirtyBit(d));
    return was;
  }

 private:
  static constexpr uint8_t kAll = DirtyBit(Dirty::GraphicsDescriptors) | DirtyBit(Dirty::VertexBuffers);
  uint8_t bits_ = kAll;
};

}  // namespace gpu
