/*
 * Spells out the element tables that go into input layouts, the mesh tables alone or with the
 * instance elements added behind them. After the first element of a slot the offsets are appended,
 * so the order of the entries must match the order of the fields in memory.
 */
#include "render/InputElements.h"

namespace render {

namespace {
using gpu::InputClassification;
constexpr uint32_t kAppend = gpu::kAppendAlignedElement;
constexpr gpu::Format kFloat3 = gpu::kFormatR32G32B32Float;
constexpr gpu::Format kFloat2 = gpu::kFormatR32G32Float;
}  // namespace

const gpu::InputElementDesc kPositionNormalElements[2] = {
    {"POSITION", 0, kFloat3, 0, 0, InputClassification::PerVertex, 0},
    {"NORMAL", 0, kFloat3, 0, kAppend, InputClassification::PerVertex, 0},
};

// The offsets come to 0, 12 and 24, which makes a 32-byte vertex.
const gpu::InputElementDesc kPositionNormalTexcoordElements[3] = {
    {"POSITION", 0, kFloat3, 0, 0, InputClassification::PerVertex, 0},
    {"NORMAL", 0, kFloat3, 0, kAppend, InputClassification::PerVertex, 0},
    {"TEXCOORD", 0, kFloat2, 0, kAppend, InputClassification::PerVertex, 0},
};

const gpu::InputElementDesc kPositionTexcoordElements[2] = {
    {"POSITION", 0, kFloat3, 0, 0, InputClassification::PerVertex, 0},
    {"TEXCOORD", 0, kFloat2, 0, kAppend, InputClassification::PerVertex, 0},
};

// Offsets 0 and 12 match position and rotation in InstanceData.
const gpu::InputElementDesc kInstanceElements[2] = {
    {"TEXCOORD", 0, kFloat3, 1, 0, InputClassification::PerInstance, 1},
    {"TEXCOORD", 1, kFloat3, 1, kAppend, InputClassification::PerInstance, 1},
};

}  // namespace render
