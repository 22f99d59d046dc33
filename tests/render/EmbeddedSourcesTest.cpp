// The build embeds each HLSL file as its text followed by the text's length,
// with no terminating zero.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "shaders/EmbeddedShaders.h"

namespace {
struct Embedded {
  const char* file;
  const unsigned char* bytes;
  size_t arraySize;
  int32_t storedLength;
};

// The size has to be taken here, where the array itself is named: through the struct's pointer,
// sizeof would give the size of a pointer. EMBEDDED(AddPass) pairs "AddPass.hlsl" with
// kAddPassSource.
#define EMBEDDED(name) \
  { #name ".hlsl", k##name##Source, sizeof(k##name##Source), StoredLength(k##name##Source) }
const Embedded kSources[] = {
    EMBEDDED(TileProgram),  EMBEDDED(RockProgram),     EMBEDDED(SphereProgram), EMBEDDED(BackdropProgram),
    EMBEDDED(FinalProgram), EMBEDDED(FxaaPass),        EMBEDDED(BlurPass),      EMBEDDED(AddPass),
    EMBEDDED(SharpenPass),  EMBEDDED(GlowSharpenPass),
};
#undef EMBEDDED

// Binary mode keeps line ends as they are, so sizes match byte for byte. A file that cannot be
// opened yields an empty string, which the test rejects.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
}  // namespace

TEST(EmbeddedSources, TextIsTheFileFollowedByItsLength) {
  for (const Embedded& source : kSources) {
    SCOPED_TRACE(source.file);
    std::string file = ReadFile(std::string(VELL_SHADER_DIR) + "/" + source.file);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(static_cast<size_t>(source.storedLength), file.size());
    // The 4 extra bytes are the stored length.
    EXPECT_EQ(source.arraySize, file.size() + 4);
    EXPECT_EQ(std::string(SourceText(source.bytes), file.size()), file);
  }
}

TEST(EmbeddedSources, LengthIsLittleEndian) {
  const unsigned char stored[] = {'a', 'b', 0x34, 0x12, 0x00, 0x00};
  EXPECT_EQ(StoredLength(stored), 0x1234);
  // No text at all, just the length; four different bytes expose any mix-up in their order.
  const unsigned char large[] = {0x01, 0x02, 0x03, 0x04};
  EXPECT_EQ(StoredLength(large), 0x04030201);
}
