/*
 * Packs a ShaderInfo into one flat run of bytes and rebuilds it from them. SerializeShaderInfo and
 * ParseShaderInfo walk the same fields in the same order with no tags between them, so a change to
 * one needs the same change in the other. Numbers are 32-bit words in the machine's own byte
 * order, and strings and lists are preceded by their length. Parsing works on a local ShaderInfo
 * and hands it over only when everything has been checked, so a failure leaves the output
 * untouched.
 */
#include "gpu/impl/ShaderInfo.h"

#include <cstring>

namespace gpu {

namespace {

constexpr uint32_t kMagic = 0x56505356;  // "VSPV"
// Parsing accepts only this exact number, so it has to change with the layout, or old bytes would
// be read as the new fields.
constexpr uint32_t kVersion = 1;

class Writer {
 public:
  void U32(uint32_t v) { Raw(&v, 4); }
  void Str(const std::string& s) {
    U32(static_cast<uint32_t>(s.size()));
    Raw(s.data(), s.size());
  }
  void Raw(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }
  std::vector<uint8_t> bytes;
};

// Every read is bounds-checked: a truncated or foreign blob fails cleanly.
class Reader {
 public:
  Reader(const void* p, size_t n) : p_(static_cast<const uint8_t*>(p)), n_(n) {}
  bool U32(uint32_t* v) { return Raw(v, 4); }
  bool Str(std::string* s) {
    uint32_t len = 0;
    if (!U32(&len) || len > n_ - pos_) return false;
    s->assign(reinterpret_cast<const char*>(p_ + pos_), len);
    pos_ += len;
    return true;
  }
  bool Raw(void* out, size_t n) {
    // pos_ never exceeds n_, so n_ - pos_ cannot wrap; testing pos_ + n instead could overflow.
    if (n > n_ - pos_) return false;
    std::memcpy(out, p_ + pos_, n);
    pos_ += n;
    return true;
  }
  // Refuses a count the remaining bytes cannot hold before the caller resizes to it: a count of
  // 1000000 at 24 bytes each fails when 100 bytes are left.
  bool Count(uint32_t* v, size_t minBytesEach) { return U32(v) && static_cast<size_t>(*v) * minBytesEach <= n_ - pos_; }
  bool AtEnd() const { return pos_ == n_; }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t pos_ = 0;
};

}  // namespace

bool ShaderInfo::HasResource(SlotKind kind, uint32_t slot) const {
  // A resource covers a half-open range, so slot 2 with count 3 matches 2, 3 and 4 but not 5.
  for (const auto& r : resources)
    if (r.kind == kind && slot >= r.slot && slot < r.slot + r.count) return true;
  return false;
}

std::vector<uint8_t> SerializeShaderInfo(const ShaderInfo& info) {
  Writer w;
  w.U32(kMagic);
  w.U32(kVersion);
  w.U32(static_cast<uint32_t>(info.stage));
  w.Str(info.entryPoint);
  w.U32(static_cast<uint32_t>(info.resources.size()));
  for (const auto& r : info.resources) {
    w.Str(r.name);
    w.U32(static_cast<uint32_t>(r.kind));
    w.U32(r.slot);
    w.U32(r.count);
    w.U32(r.bufferSize);
    w.U32(static_cast<uint32_t>(r.variables.size()));
    for (const auto& v : r.variables) {
      w.Str(v.name);
      w.U32(v.offset);
      w.U32(v.size);
      w.U32(v.used ? 1 : 0);
    }
  }
  w.U32(static_cast<uint32_t>(info.inputs.size()));
  for (const auto& in : info.inputs) {
    w.Str(in.semanticName);
    w.U32(in.semanticIndex);
    w.U32(in.location);
    w.U32(in.componentType);
    w.U32(in.componentCount);
  }
  w.U32(info.outputCount);
  for (uint32_t g : info.threadGroup) w.U32(g);
  w.U32(static_cast<uint32_t>(info.spirv.size()));
  w.Raw(info.spirv.data(), info.spirv.size() * 4);
  return std::move(w.bytes);
}

bool ParseShaderInfo(const void* data, size_t size, ShaderInfo* out) {
  if (!data || !out) return false;
  Reader r(data, size);
  uint32_t magic = 0, version = 0, stage = 0, n = 0;
  if (!r.U32(&magic) || magic != kMagic || !r.U32(&version) || version != kVersion) return false;
  if (!r.U32(&stage) || stage > static_cast<uint32_t>(ShaderStage::Compute)) return false;
  ShaderInfo info;
  info.stage = static_cast<ShaderStage>(stage);
  // 24 is the smallest resource: six words for the name length, kind, slot, count, buffer size and
  // variable count. A variable takes at least 16 and an input 20.
  if (!r.Str(&info.entryPoint) || !r.Count(&n, 24)) return false;
  info.resources.resize(n);
  for (auto& res : info.resources) {
    uint32_t kind = 0, vars = 0;
    if (!r.Str(&res.name) || !r.U32(&kind) || kind > 3 || !r.U32(&res.slot) || !r.U32(&res.count) ||
        !r.U32(&res.bufferSize) || !r.Count(&vars, 16))
      return false;
    // kind was checked above, so it can index the table. With 14 constant buffer slots, slot 12
    // and count 3 fail, as only 2 remain.
    if (res.slot >= kMaxSlots[kind] || res.count == 0 || res.count > kMaxSlots[kind] - res.slot) return false;
    res.kind = static_cast<SlotKind>(kind);
    res.variables.resize(vars);
    for (auto& v : res.variables) {
      uint32_t used = 0;
      if (!r.Str(&v.name) || !r.U32(&v.offset) || !r.U32(&v.size) || !r.U32(&used)) return false;
      v.used = used != 0;
    }
  }
  if (!r.Count(&n, 20)) return false;
  info.inputs.resize(n);
  for (auto& in : info.inputs) {
    if (!r.Str(&in.semanticName) || !r.U32(&in.semanticIndex) || !r.U32(&in.location) || !r.U32(&in.componentType) ||
        !r.U32(&in.componentCount))
      return false;
  }
  if (!r.U32(&info.outputCount)) return false;
  for (uint32_t& g : info.threadGroup)
    if (!r.U32(&g)) return false;
  // A blob without SPIR-V is refused, and so are bytes left over after the last word.
  if (!r.Count(&n, 4) || n == 0) return false;
  info.spirv.resize(n);
  if (!r.Raw(info.spirv.data(), static_cast<size_t>(n) * 4) || !r.AtEnd()) return false;
  *out = std::move(info);
  return true;
}

}  // namespace gpu
