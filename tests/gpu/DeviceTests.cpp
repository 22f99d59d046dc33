/*
 * Checks that device creation without a swap-chain description, or with one that names no window,
 * returns kInvalidArg, and that the latter leaves chain and device null.
 */
#include "tests/gpu/GpuTestSupport.h"

namespace gpu::testing {
namespace {

TEST(Device, ArgumentsThatCannotWorkAreRefused) {
  DeviceContext* context = nullptr;
  EXPECT_EQ(CreateDeviceAndSwapChain(nullptr, nullptr, nullptr, &context), kInvalidArg);
  SwapChainDesc desc;  // no window to present to
  SwapChain* chain = nullptr;
  Device* device = nullptr;
  EXPECT_EQ(CreateDeviceAndSwapChain(&desc, &chain, &device, &context), kInvalidArg);
  EXPECT_EQ(chain, nullptr);
  EXPECT_EQ(device, nullptr);
}

}  // namespace
}  // namespace gpu::testing
