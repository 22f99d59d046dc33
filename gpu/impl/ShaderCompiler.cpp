// HLSL -> SPIR-V with shaderc, reflected once with SPIRV-Cross into the
// ShaderInfo carried by the blob; Reflect() answers from that record alone.
#include "gpu/ShaderCompiler.h"

#include <glslang/build_info.h>
#include <shaderc/shaderc.h>
#include <spirv-tools/libspirv.h>
#include <spirv_cross/spirv_cross_c.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <mutex>
#include <string>

#include "gpu/impl/BlobImpl.h"
#include "gpu/impl/Diagnostics.h"
#include "gpu/impl/DiskCache.h"
#include "gpu/impl/ShaderInfo.h"

namespace gpu {

namespace {

// The two letters and the underscore decide the stage, so vs_4_0 and vs_5_0 both give Vertex; the
// version after them is not looked at. A two-character string passes the length test, but its
// terminator at index 2 then fails the underscore test. On false neither output is written.
bool StageFromProfile(const char* profile, ShaderStage* stage, shaderc_shader_kind* kind) {
  if (!profile || std::strlen(profile) < 2 || profile[2] != '_') return false;
  const std::string p(profile, 2);
  if (p == "vs") {
    *stage = ShaderStage::Vertex;
    *kind = shaderc_vertex_shader;
    return true;
  }
  if (p == "ps") {
    *stage = ShaderStage::Pixel;
    *kind = shaderc_fragment_shader;
    return true;
  }
  if (p == "gs") {
    *stage = ShaderStage::Geometry;
    *kind = shaderc_geometry_shader;
    return true;
  }
  if (p == "cs") {
    *stage = ShaderStage::Compute;
    *kind = shaderc_compute_shader;
    return true;
  }
  // Prefixes such as hs and ds end here; Compile turns the false into its unsupported-profile
  // message.
  return false;
}

shaderc_compiler_t SharedCompiler() {
  // The function-local static is initialised once, even when several threads arrive together, and
  // is kept for the life of the process. Callers must not release it.
  static shaderc_compiler_t compiler = shaderc_compiler_initialize();
  return compiler;
}

// Names must survive (binding is by name), so no optimisation; the per-stage
// per-kind binding bases make the compiler's register numbers our slot numbers.
shaderc_compile_options_t MakeOptions(ShaderStage stage, shaderc_shader_kind kind) {
  // The caller owns the returned options and releases them, as Compile does right after the
  // compile call.
  shaderc_compile_options_t o = shaderc_compile_options_initialize();
  shaderc_compile_options_set_source_language(o, shaderc_source_language_hlsl);
  shaderc_compile_options_set_target_env(o, shaderc_target_env_vulkan, shaderc_env_version_vulkan_1_3);
  shaderc_compile_options_set_optimization_level(o, shaderc_optimization_level_zero);
  // A resource declared without a register still needs a binding number, because ReflectSpirv
  // works every slot out from the binding decoration.
  shaderc_compile_options_set_auto_bind_uniforms(o, true);
  shaderc_compile_options_set_auto_map_locations(o, true);
  // This makes the compiler write the HLSL semantics into the SPIR-V as string decorations.
  // ReflectSpirv reads them to name the inputs, and StripSemanticStrings removes them afterwards.
  shaderc_compile_options_set_hlsl_functionality1(o, true);
  // These bases have to agree with VulkanBinding, which ReflectSpirv subtracts again. For a pixel
  // shader the stage base is 2 * 256 = 512 and textures add 64, so register t3 becomes binding 576
  // + 3 = 579.
  const uint32_t base = StageBindingBase(stage);
  auto set = [&](shaderc_uniform_kind k, SlotKind slotKind) {
    shaderc_compile_options_set_binding_base_for_stage(o, kind, k,
                                                       base + kKindBindingBase[static_cast<uint32_t>(slotKind)]);
  };
  set(shaderc_uniform_kind_buffer, SlotKind::ConstantBuffer);
  set(shaderc_uniform_kind_texture, SlotKind::Texture);
  set(shaderc_uniform_kind_sampler, SlotKind::Sampler);
  set(shaderc_uniform_kind_image, SlotKind::Uav);
  set(shaderc_uniform_kind_unordered_access_view, SlotKind::Uav);
  return o;
}

// Owns the SPIRV-Cross context. The IR, compiler, resource lists and strings obtained through it
// are freed with it, so each early return in ReflectSpirv cleans up, and whatever must outlive the
// call is copied into ShaderInfo.
struct SpvcContext {
  spvc_context ctx = nullptr;
  ~SpvcContext() {
    if (ctx) spvc_context_destroy(ctx);
  }
};

// Cuts the trailing digits off a semantic: "TexCoord12" becomes name "TEXCOORD" and index 12,
// while "POSITION" has no digits and gets index 0. A null semantic gives an empty name and index
// 0.
void SplitSemantic(const char* semantic, ShaderInputInfo* in) {
  std::string s = semantic ? semantic : "";
  size_t digits = s.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(s[digits - 1]))) --digits;
  in->semanticIndex = digits < s.size() ? static_cast<uint32_t>(std::stoul(s.substr(digits))) : 0;
  s.resize(digits);
  // Semantics are case-insensitive in HLSL, so one spelling is stored and later comparisons can be
  // exact.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  in->semanticName = s;
}

// Produces the codes documented at ShaderInputInfo::componentType. Whatever is neither a 32-bit
// uint nor a 32-bit int is reported as 3, the float code.
uint32_t ComponentType(spvc_basetype t) {
  switch (t) {
    case SPVC_BASETYPE_UINT32:
      return 1;
    case SPVC_BASETYPE_INT32:
      return 2;
    default:
      return 3;
  }
}

// Fills everything but the SPIR-V words; false with a message on a shader the
// device could not bind (an unsupported resource type or a register out of range).
bool ReflectSpirv(ShaderInfo* info, std::string* error) {
  // Needs info->stage and info->spirv filled in beforehand, and the SPIR-V must still hold its
  // semantic strings, so this runs before StripSemanticStrings. On failure info may be partly
  // filled, and Compile then discards it.
  SpvcContext holder;
  if (spvc_context_create(&holder.ctx) != SPVC_SUCCESS) {
    *error = "reflection: out of memory";
    return false;
  }
  spvc_parsed_ir ir = nullptr;
  spvc_compiler comp = nullptr;
  spvc_resources res = nullptr;
  // The three steps depend on each other, and the short-circuit stops at the first that fails so
  // that its error text is the one reported. The compiler takes over the parsed IR, so ir is not
  // used after this.
  if (spvc_context_parse_spirv(holder.ctx, info->spirv.data(), info->spirv.size(), &ir) != SPVC_SUCCESS ||
      spvc_context_create_compiler(holder.ctx, SPVC_BACKEND_NONE, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &comp) !=
          SPVC_SUCCESS ||
      spvc_compiler_create_shader_resources(comp, &res) != SPVC_SUCCESS) {
    *error = std::string("reflection: ") + spvc_context_get_last_error_string(holder.ctx);
    return false;
  }

  struct Kind {
    spvc_resource_type type;
    SlotKind kind;
  };
  // Pairs each SPIR-V resource class the device can bind with its register kind. A class added
  // here also needs its binding base set in MakeOptions, or the subtraction below works from the
  // wrong base.
  const Kind kinds[] = {{SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, SlotKind::ConstantBuffer},
                        {SPVC_RESOURCE_TYPE_SEPARATE_IMAGE, SlotKind::Texture},
                        {SPVC_RESOURCE_TYPE_SEPARATE_SAMPLERS, SlotKind::Sampler},
                        {SPVC_RESOURCE_TYPE_STORAGE_IMAGE, SlotKind::Uav}};
  for (const Kind& k : kinds) {
    const spvc_reflected_resource* list = nullptr;
    size_t count = 0;
    spvc_resources_get_resource_list_for_type(res, k.type, &list, &count);
    for (size_t i = 0; i < count; ++i) {
      ShaderResourceInfo r;
      r.name = list[i].name ? list[i].name : "";
      r.kind = k.kind;
      const uint32_t binding = spvc_compiler_get_decoration(comp, list[i].id, SpvDecorationBinding);
      // Slot 0 of this stage and kind is the base that MakeOptions gave the compiler, so binding
      // minus base is the HLSL register number.
      const uint32_t base = VulkanBinding(info->stage, k.kind, 0);
      spvc_type type = spvc_compiler_get_type_handle(comp, list[i].type_id);
      // Only a one-dimensional array of literal size sets the count; other shapes keep the default
      // of 1. A dimension reported as 0 is raised to 1, since ParseShaderInfo refuses a resource
      // with count 0.
      if (spvc_type_get_num_array_dimensions(type) == 1 && spvc_type_array_dimension_is_literal(type, 0))
        r.count = std::max<uint32_t>(1, spvc_type_get_array_dimension(type, 0));
      const uint32_t limit = kMaxSlots[static_cast<uint32_t>(k.kind)];
      // The order of the tests keeps the unsigned subtractions from wrapping: below the base
      // first, then the slot, then the room left after it. A texture array of 4 at t126 has 128 -
      // 126 = 2 slots left and is refused, although its first slot is valid.
      if (binding < base || binding - base >= limit || r.count > limit - (binding - base)) {
        *error = "register of '" + r.name + "' is out of range";
        return false;
      }
      r.slot = binding - base;
      if (k.kind == SlotKind::ConstantBuffer) {
        spvc_type block = spvc_compiler_get_type_handle(comp, list[i].base_type_id);
        size_t declared = 0;
        spvc_compiler_get_declared_struct_size(comp, block, &declared);
        // Constant buffers are sized in 16-byte registers, so the declared size is rounded up: 20
        // bytes give (20 + 15) / 16 * 16 = 32, and 32 stays 32.
        r.bufferSize = static_cast<uint32_t>((declared + 15) / 16 * 16);
        const unsigned members = spvc_type_get_num_member_types(block);
        const spvc_buffer_range* ranges = nullptr;
        size_t rangeCount = 0;
        // The active ranges name the members that the entry point's code really accesses, in
        // contrast to the declared list walked below.
        spvc_compiler_get_active_buffer_ranges(comp, list[i].id, &ranges, &rangeCount);
        for (unsigned m = 0; m < members; ++m) {
          ShaderVariableInfo v;
          const char* name = spvc_compiler_get_member_name(comp, list[i].base_type_id, m);
          v.name = name ? name : "";
          unsigned offset = 0;
          size_t size = 0;
          spvc_compiler_type_struct_member_offset(comp, block, m, &offset);
          spvc_compiler_get_declared_struct_member_size(comp, block, m, &size);
          v.offset = offset;
          v.size = static_cast<uint32_t>(size);
          // A member is marked used if at least one active range carries its index. ReflectionImpl
          // relies on these flags to decide whether the whole buffer is reported.
          for (size_t q = 0; q < rangeCount; ++q) v.used |= ranges[q].index == m;
          r.variables.push_back(std::move(v));
        }
      }
      info->resources.push_back(std::move(r));
    }
  }
  const spvc_resource_type unsupported[] = {SPVC_RESOURCE_TYPE_STORAGE_BUFFER, SPVC_RESOURCE_TYPE_SAMPLED_IMAGE,
                                            SPVC_RESOURCE_TYPE_PUSH_CONSTANT};
  // These classes have no SlotKind, so they could not be recorded. Refusing them here gives the
  // caller a message naming the resource instead of a blob that silently lacks it.
  for (spvc_resource_type t : unsupported) {
    const spvc_reflected_resource* list = nullptr;
    size_t count = 0;
    spvc_resources_get_resource_list_for_type(res, t, &list, &count);
    if (count > 0) {
      *error = std::string("resource '") + (list[0].name ? list[0].name : "") + "' has a type this device cannot bind";
      return false;
    }
  }
  // The order by kind and then slot is saved in the blob, and it fixes which buffer
  // GetConstantBufferByIndex returns for an index.
  std::sort(info->resources.begin(), info->resources.end(),
            [](const auto& a, const auto& b) { return a.kind != b.kind ? a.kind < b.kind : a.slot < b.slot; });

  const spvc_reflected_resource* list = nullptr;
  size_t count = 0;
  spvc_resources_get_resource_list_for_type(res, SPVC_RESOURCE_TYPE_STAGE_INPUT, &list, &count);
  for (size_t i = 0; i < count; ++i) {
    ShaderInputInfo in;
    // The semantic is copied here because the decoration exists only in the SPIR-V as compiled,
    // not in the stripped words that go into the blob.
    SplitSemantic(spvc_compiler_get_decoration_string(comp, list[i].id, SpvDecorationUserSemantic), &in);
    in.location = spvc_compiler_get_decoration(comp, list[i].id, SpvDecorationLocation);
    spvc_type type = spvc_compiler_get_type_handle(comp, list[i].type_id);
    in.componentType = ComponentType(spvc_type_get_basetype(type));
    in.componentCount = spvc_type_get_vector_size(type);
    info->inputs.push_back(std::move(in));
  }
  // The SPIR-V entry point keeps the HLSL name, but ask rather than assume.
  const spvc_entry_point* entries = nullptr;
  size_t entryCount = 0;
  // If the query yields no usable name, the requested name that Compile stored beforehand stays.
  // FromCache later compares this field with the requested entry point.
  if (spvc_compiler_get_entry_points(comp, &entries, &entryCount) == SPVC_SUCCESS && entryCount > 0 && entries[0].name)
    info->entryPoint = entries[0].name;
  // Sorting by location makes the index taken by GetInputParameterDesc follow the register order.
  std::sort(info->inputs.begin(), info->inputs.end(),
            [](const auto& a, const auto& b) { return a.location < b.location; });
  spvc_resources_get_resource_list_for_type(res, SPVC_RESOURCE_TYPE_STAGE_OUTPUT, &list, &count);
  info->outputCount = static_cast<uint32_t>(count);

  // Only a compute shader declares a local size; the other stages keep the default of 1, 1, 1. A
  // dimension read as 0 is raised to 1.
  if (info->stage == ShaderStage::Compute) {
    for (uint32_t a = 0; a < 3; ++a)
      info->threadGroup[a] =
          std::max<uint32_t>(1, spvc_compiler_get_execution_mode_argument_by_index(comp, SpvExecutionModeLocalSize, a));
  }
  return true;
}

// The HLSL semantic strings are read at compile time only; the device runs
// plain SPIR-V, so the extension that carries them is taken out again
// (Vulkan drivers need not accept it).
std::vector<uint32_t> StripSemanticStrings(const std::vector<uint32_t>& in) {
  constexpr uint32_t kOpExtension = 10, kOpDecorateId = 332, kOpDecorateString = 5632, kOpMemberDecorateString = 5633;
  constexpr uint32_t kHlslCounterBuffer = 5634;
  // The SPIR-V header is five words and is copied as it is; instructions start at word 5.
  if (in.size() < 5) return in;
  std::vector<uint32_t> out(in.begin(), in.begin() + 5);
  for (size_t i = 5; i < in.size();) {
    // An instruction's first word holds its length in words, itself included, in the high half and
    // the opcode in the low half: 0x0003000A is opcode 10 with a length of 3.
    const uint32_t words = in[i] >> 16, op = in[i] & 0xFFFF;
    // A length of 0 would keep the loop on the same word for ever, and a length past the end would
    // read outside the vector. In both cases the input comes back unchanged, not half stripped.
    if (words == 0 || i + words > in.size()) return in;  // malformed: leave it to the driver to refuse
    // The decorations have to go together with the extensions that permit them, since either one
    // left alone makes the module inconsistent. For kOpDecorateId the word at i + 2 is the
    // decoration, hence the minimum length of 3.
    bool drop = op == kOpDecorateString || op == kOpMemberDecorateString ||
                (op == kOpDecorateId && words >= 3 && in[i + 2] == kHlslCounterBuffer);
    if (op == kOpExtension) {
      const char* name = reinterpret_cast<const char*>(&in[i + 1]);
      const size_t maxLen = (words - 1) * 4;
      // The name is packed four characters to a word and padded with zeros; strnlen stops at the
      // terminator or at the end of the instruction, whichever comes first.
      const std::string ext(name, strnlen(name, maxLen));
      drop = ext == "SPV_GOOGLE_hlsl_functionality1" || ext == "SPV_GOOGLE_decorate_string";
    }
    if (!drop) out.insert(out.end(), in.begin() + i, in.begin() + i + words);
    i += words;
  }
  return out;
}

// A message blob is made only for a caller who asked for one.
void SetOut(Blob** out, const std::string& message) {
  // The output is left alone when nothing is reported, so after a success it keeps the null that
  // Compile stored; compiler warnings are not passed on.
  if (out) *out = new BlobImpl(message);
}

// --- reflection objects --------------------------------------------------------

class VariableImpl final : public ShaderReflectionVariable {
 public:
  explicit VariableImpl(const ShaderVariableInfo* v) : v_(v) {}
  Result GetDesc(ShaderVariableDesc* desc) override {
    // A null v_ marks the placeholder that GetVariableByName hands out for an unknown name, so the
    // lookup failure shows up here.
    if (!v_ || !desc) return kFail;
    // The name points into the ShaderInfo held by ReflectionImpl and is valid only as long as that
    // object lives.
    desc->Name = v_->name.c_str();
    desc->StartOffset = v_->offset;
    desc->Size = v_->size;
    return kOk;
  }

 private:
  const ShaderVariableInfo* v_;
};

class ConstantBufferImpl final : public ShaderReflectionConstantBuffer {
 public:
  explicit ConstantBufferImpl(const ShaderResourceInfo* r) : r_(r) {
    // vars_ runs parallel to r_->variables, index for index, and is not changed after
    // construction, so the pointers handed out by GetVariableByName stay valid.
    for (const auto& v : r_->variables) vars_.emplace_back(&v);
  }
  Result GetDesc(ShaderBufferDesc* desc) override {
    if (!desc) return kInvalidArg;
    desc->Name = r_->name.c_str();
    desc->Variables = static_cast<uint32_t>(r_->variables.size());
    desc->Size = r_->bufferSize;
    return kOk;
  }
  // Never returns null: an unknown or null name gives the placeholder, so a caller may chain
  // GetDesc onto the result and check only that. The match is case-sensitive.
  ShaderReflectionVariable* GetVariableByName(const char* name) override {
    if (name)
      for (size_t i = 0; i < r_->variables.size(); ++i)
        if (r_->variables[i].name == name) return &vars_[i];
    return &placeholder_;
  }

 private:
  const ShaderResourceInfo* r_;
  std::vector<VariableImpl> vars_;
  VariableImpl placeholder_{nullptr};
};

class ReflectionImpl final : public ShaderReflection {
 public:
  explicit ReflectionImpl(ShaderInfo info) : info_(std::move(info)) {
    // A constant buffer none of whose variables the entry point reads is
    // reported as absent, as the Direct3D compiler strips it.
    for (const auto& r : info_.resources) {
      // A buffer without any variables is skipped too, because none_of is true for an empty list.
      // It is hidden only from this interface and stays in info_.resources.
      if (r.kind == SlotKind::ConstantBuffer &&
          std::none_of(r.variables.begin(), r.variables.end(), [](const auto& v) { return v.used; }))
        continue;
      reported_.push_back(&r);
      if (r.kind == SlotKind::ConstantBuffer) buffers_.push_back(std::make_unique<ConstantBufferImpl>(&r));
    }
  }
  Result GetDesc(ShaderDesc* desc) override {
    if (!desc) return kInvalidArg;
    // Both counts leave out the skipped buffers, so every index below ConstantBuffers is valid for
    // GetConstantBufferByIndex.
    desc->ConstantBuffers = static_cast<uint32_t>(buffers_.size());
    desc->BoundResources = static_cast<uint32_t>(reported_.size());
    desc->InputParameters = static_cast<uint32_t>(info_.inputs.size());
    desc->OutputParameters = info_.outputCount;
    return kOk;
  }
  ShaderReflectionConstantBuffer* GetConstantBufferByIndex(uint32_t index) override {
    return index < buffers_.size() ? buffers_[index].get() : nullptr;
  }
  Result GetResourceBindingDescByName(const char* name, ShaderInputBindDesc* desc) override {
    if (!name || !desc) return kInvalidArg;
    for (const ShaderResourceInfo* r : reported_) {
      if (r->name != name) continue;
      // Indexed by the numeric value of SlotKind, so the entries must stay in that enum's order.
      static const ShaderInputType types[] = {ShaderInputType::ConstantBuffer, ShaderInputType::Texture,
                                              ShaderInputType::Sampler, ShaderInputType::UavReadWrite};
      desc->Name = r->name.c_str();
      desc->Type = types[static_cast<uint32_t>(r->kind)];
      desc->BindPoint = r->slot;
      desc->BindCount = r->count;
      return kOk;
    }
    return kInvalidArg;
  }
  Result GetInputParameterDesc(uint32_t index, SignatureParameterDesc* desc) override {
    if (!desc || index >= info_.inputs.size()) return kInvalidArg;
    const auto& in = info_.inputs[index];
    desc->SemanticName = in.semanticName.c_str();
    desc->SemanticIndex = in.semanticIndex;
    desc->Register = in.location;
    desc->ComponentType = in.componentType;
    // One bit per component from the lowest up: three components give (1 << 3) - 1 = 7, and four
    // give 15. The cap at 4 keeps the mask within x, y, z and w.
    desc->Mask = static_cast<uint8_t>((1u << std::min<uint32_t>(in.componentCount, 4)) - 1);
    return kOk;
  }
  // Returns the number of threads in one group, so 8, 8, 1 gives 64. For other stages the sizes
  // and the product are 0, whatever threadGroup holds. Each output pointer may be null.
  uint32_t GetThreadGroupSize(uint32_t* x, uint32_t* y, uint32_t* z) override {
    const bool compute = info_.stage == ShaderStage::Compute;
    const uint32_t gx = compute ? info_.threadGroup[0] : 0, gy = compute ? info_.threadGroup[1] : 0,
                   gz = compute ? info_.threadGroup[2] : 0;
    if (x) *x = gx;
    if (y) *y = gy;
    if (z) *z = gz;
    return gx * gy * gz;
  }

 private:
  // reported_ and buffers_ hold raw pointers into info_.resources, so that vector must not change
  // once the constructor has filled them.
  ShaderInfo info_;
  std::vector<const ShaderResourceInfo*> reported_;
  std::vector<std::unique_ptr<ConstantBufferImpl>> buffers_;
};

// What the compiled blob depends on besides the source: this layer's way of
// compiling and reflecting (raise the revision whenever MakeOptions, the
// reflection or the blob's layout changes) and the compiler's own versions.
const std::string& CompilerIdentity() {
  // Built once on first use. It seeds CompilationKey, so changing any part of it changes the cache
  // file names and earlier results are no longer looked up.
  static const std::string identity =
      "vell-hlsl revision 1; glslang " + std::to_string(GLSLANG_VERSION_MAJOR) + "." +
      std::to_string(GLSLANG_VERSION_MINOR) + "." + std::to_string(GLSLANG_VERSION_PATCH) + GLSLANG_VERSION_FLAVOR +
      "; " + spvSoftwareVersionDetailsString() + "; spirv-cross c api " + std::to_string(SPVC_C_API_VERSION_MAJOR) +
      "." + std::to_string(SPVC_C_API_VERSION_MINOR) + "." + std::to_string(SPVC_C_API_VERSION_PATCH);
  return identity;
}

// The cache key of one compilation: the compiler, the entry point, the
// profile and the source, each length-prefixed so no two inputs run together.
uint64_t CompilationKey(const void* source, size_t size, const char* entryPoint, const char* profile) {
  uint64_t key = Fnv1a(CompilerIdentity());
  // The whole profile string is hashed, so vs_4_0 and vs_5_0 get separate entries although they
  // share a stage. The length prefix keeps entry "ab" with profile "c" apart from "a" with "bc".
  for (std::string_view part : {std::string_view(entryPoint), std::string_view(profile),
                                std::string_view(static_cast<const char*>(source), size)}) {
    const uint64_t length = part.size();
    key = Fnv1a(&length, sizeof(length), key);
    key = Fnv1a(part, key);
  }
  return key;
}

std::string CacheFileName(uint64_t key) {
  // The name needs 7 + 16 + 4 characters and a terminator, 28 bytes in all. Key 0x2a gives
  // shader-000000000000002a.bin.
  char name[40];
  std::snprintf(name, sizeof(name), "shader-%016llx.bin", static_cast<unsigned long long>(key));
  return name;
}

// A blob from the cache, when it is a well-formed blob of the stage and entry
// point asked for; anything else is compiled afresh and saved over it.
bool FromCache(const DiskCache& cache, uint64_t key, ShaderStage stage, const char* entryPoint, Blob** code) {
  std::optional<std::vector<uint8_t>> bytes = cache.Load(CacheFileName(key), CacheKind::CompiledShader, key);
  // A file that cannot be loaded is an ordinary miss and is not reported here; only one that loads
  // but fails the checks below is.
  if (!bytes) return false;
  ShaderInfo info;
  // The bytes are parsed only to check them, and the caller receives the bytes themselves. The
  // stage and entry point are compared as well, because a 64-bit hash can match for different
  // inputs.
  if (!ParseShaderInfo(bytes->data(), bytes->size(), &info) || info.stage != stage || info.entryPoint != entryPoint) {
    diag::Report("ignoring the cache file " + cache.Folder() + "/" + CacheFileName(key) +
                 ": not a compiled shader of this source");
    return false;
  }
  *code = new BlobImpl(std::move(*bytes));
  return true;
}

}  // namespace

Result Compile(const void* source, size_t size, const char* entryPoint, const char* profile, Blob** code,
               Blob** errors) {
  // Both outputs are cleared before any check, so a caller never finds an old pointer in them
  // after a failure.
  if (code) *code = nullptr;
  if (errors) *errors = nullptr;
  ShaderStage stage;
  shaderc_shader_kind kind;
  // StageFromProfile comes last in the chain, so stage and kind are set whenever execution goes
  // past this block.
  if (!code || !source || !entryPoint || !StageFromProfile(profile, &stage, &kind)) {
    SetOut(errors, std::string("unsupported profile or missing argument: ") + (profile ? profile : "(null)"));
    return kFail;
  }
  const DiskCache cache(DiskCache::DefaultFolder());
  const uint64_t key = CompilationKey(source, size, entryPoint, profile);
  // A hit returns before the lock is taken, so cached shaders do not wait for a running compile,
  // and it is not counted as a compiled shader.
  if (FromCache(cache, key, stage, entryPoint, code)) return kOk;
  // The compiler object is shared; shaderc allows concurrent use, but a lock
  // keeps start-up compiles from different threads predictable.
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  diag::CountShaderCompiled();
  shaderc_compile_options_t options = MakeOptions(stage, kind);
  shaderc_compilation_result_t result = shaderc_compile_into_spv(SharedCompiler(), static_cast<const char*>(source),
                                                                 size, kind, "shader.hlsl", entryPoint, options);
  shaderc_compile_options_release(options);
  if (!result || shaderc_result_get_compilation_status(result) != shaderc_compilation_status_success) {
    // The message text belongs to the result, so it is copied before the result is released. A
    // null result has no text and must not be queried.
    std::string message = result ? shaderc_result_get_error_message(result) : "compiler unavailable";
    if (message.empty()) message = "compilation failed";
    if (result) shaderc_result_release(result);
    SetOut(errors, message);
    return kFail;
  }
  ShaderInfo info;
  info.stage = stage;
  info.entryPoint = entryPoint;
  const auto* words = reinterpret_cast<const uint32_t*>(shaderc_result_get_bytes(result));
  // The length is in bytes, hence the division by 4 to get words. The words are copied because the
  // release below frees the originals.
  info.spirv.assign(words, words + shaderc_result_get_length(result) / 4);
  shaderc_result_release(result);
  std::string error;
  if (!ReflectSpirv(&info, &error)) {
    SetOut(errors, error);
    return kFail;
  }
  // Done only after reflection, which needs the strings removed here; the blob and the cache file
  // carry the stripped words.
  info.spirv = StripSemanticStrings(info.spirv);
  std::vector<uint8_t> blob = SerializeShaderInfo(info);
  // The save comes before the blob's bytes are moved into the BlobImpl, because the vector is not
  // usable for it afterwards.
  cache.Save(CacheFileName(key), CacheKind::CompiledShader, key, blob.data(), blob.size());
  *code = new BlobImpl(std::move(blob));
  return kOk;
}

Result Reflect(const void* code, size_t size, ShaderReflection** out) {
  if (!out) return kInvalidArg;
  *out = nullptr;
  // Parsing copies the names and words out of code, so the reflection object does not depend on
  // the caller's memory after this returns.
  ShaderInfo info;
  if (!ParseShaderInfo(code, size, &info)) return kInvalidArg;
  *out = new ReflectionImpl(std::move(info));
  return kOk;
}

}  // namespace gpu
