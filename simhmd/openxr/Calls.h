// The entry points, apart from the objects they act on: one group for each
// part of the API, each in a file of its own (InstanceCalls.cpp, ...), all
// found by name through xrGetInstanceProcAddr.
#pragma once

#include <span>

#include "simhmd/openxr/XrApi.h"

namespace simhmd::openxr {

std::span<const EntryPoint> InstanceCalls();
std::span<const EntryPoint> SystemCalls();
std::span<const EntryPoint> VulkanCalls();
std::span<const EntryPoint> SessionCalls();
std::span<const EntryPoint> SpaceCalls();
std::span<const EntryPoint> SwapchainCalls();
std::span<const EntryPoint> FrameCalls();
std::span<const EntryPoint> ActionCalls();

}  // namespace simhmd::openxr
