/*
 * Checks which font resource stands behind a key such as "GB1_Gothic" and how often the resource
 * provider is asked for it. A counting provider with an in-memory file table is installed for the
 * fixture's tests, so that they see hits, misses and repeated requests. The provider is a
 * process-wide setting, which is why the tests put the previous one back.
 */
#include "pdf/fonts/cjk_fallback_fonts.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "fonts/font_program_cache.h"
#include "platform/data_string.h"
#include "platform/memory_stream.h"
#include "platform/provider_slots.h"
#include "runtime/app_context.h"
#include "../../test_io.h"

namespace quorrin::pdf::text {
namespace {

// Serves fixed resource files by URL and counts the requests.
class FixedResources final : public dp::ResourceProvider {
 public:
  // Counts the request before looking for the file, so misses are counted too. A missing file
  // gives null, whereas an empty one gives a stream without bytes; the tests rely on that
  // difference.
  dpio::Stream* getResourceStream(const dp::String& url, int) override {
    size_t length = 0;
    const char* text = url.data(&length);
    ++requests[std::string(text, length)];
    auto file = files.find(std::string(text, length));
    if (file == files.end()) return nullptr;
    return dpio::createMemoryStream(dp::String("font/otf"),
                                    dp::Data(file->second.data(), file->second.size()), nullptr,
                                    nullptr);
  }
  std::map<std::string, std::string> files;
  std::map<std::string, int> requests;
};

// Installs `provider` for the test, and the previous one again afterwards.
class CJKFallbackFontsTest : public ::testing::Test {
 protected:
  // The previous provider has to be fetched before the new one is set, or TearDown would reinstall
  // the fixture's own, soon destroyed, provider.
  void SetUp() override {
    m_previous = dp::getResourceProvider();
    dp::setResourceProvider(&provider);
  }
  void TearDown() override { dp::setResourceProvider(m_previous); }

  // Declared before the context, so the context is destroyed first, while the provider object
  // still exists.
  FixedResources provider;
  AppContext context;

 private:
  dp::ResourceProvider* m_previous = nullptr;
};

TEST_F(CJKFallbackFontsTest, FindsTheFontOfEachKey) {
  provider.files["res:///fonts/Hanvel-Regular.otf"] = "OTTO-gb1";
  provider.files["res:///fonts/Kaisel-Medium.otf"] = "";
  struct Case {
    const char* key;
    bool available;
    const char* bytes;  // null: no source
  };
  // Both styles of GB1 lead to the same file. An empty file counts as available but opens no
  // source. Keys are case-sensitive, and an unknown collection has no font.
  const Case cases[] = {
      {"GB1_Gothic", true, "OTTO-gb1"},
      {"GB1_Mincho", true, "OTTO-gb1"},
      {"Japan1_Gothic", true, nullptr},  // an empty file
      {"CNS1_Mincho", false, nullptr},
      {"gb1_gothic", false, nullptr},
      {"Japan2_Gothic", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(hasCJKFallbackFont(c.key), c.available);
    RCPtr<BlockSource> source = openCJKFallbackFont(context, c.key);
    // ASSERT stops the test here on a mismatch, so the code below does not dereference a null
    // source.
    ASSERT_EQ(source.get() != nullptr, c.bytes != nullptr);
    if (c.bytes == nullptr) continue;
    BlockRef block = source->getBlockAt(0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block->data()), block->length()), c.bytes);
  }
  // The CNS1_Mincho case asks twice: once for the availability check and once to open the font in
  // the fixture's own context.
  EXPECT_EQ(provider.requests["res:///fonts/Tainor-Light.otf"], 2);
  // Uses count() because operator[] would insert an entry for a file that was not asked for.
  EXPECT_EQ(provider.requests.count("res:///fonts/Korrum-Medium.otf"), 0u);
}

// The documents of the default context share what the process read of the
// resources: each is asked of the provider once, a missing one too, until
// another provider is installed. A context of its own reads its own.
TEST_F(CJKFallbackFontsTest, ReadsEachResourceOncePerProvider) {
  const char* face = "res:///fonts/Hanvel-Regular.otf";
  const char* missing = "res:///fonts/Korrum-Medium.otf";
  // A real font is needed here, since acquire() has to make a program of the bytes.
  provider.files[face] = testio::readFile(std::string(BOOKENGINE_TEST_DATA) + "/render/box-left.ttf");
  AppContext& shared = defaultAppContext();
  fonts::FontProgramCache first(shared);
  fonts::FontProgramCache second(shared);
  RCPtr<fonts::FontProgram> program = first.acquire(face);
  ASSERT_TRUE(program);
  EXPECT_EQ(second.acquire(face).get(), program.get());
  EXPECT_TRUE(hasCJKFallbackFont("GB1_Gothic"));
  // Three rounds ask for the missing file in two ways, six attempts in all, yet the provider may
  // see one request.
  for (int round = 0; round < 3; ++round) {
    EXPECT_FALSE(hasCJKFallbackFont("Korea1_Gothic"));
    EXPECT_FALSE(first.acquire(missing));
  }
  EXPECT_EQ(provider.requests[face], 1);
  EXPECT_EQ(provider.requests[missing], 1);

  fonts::FontProgramCache own(context);
  RCPtr<fonts::FontProgram> ownProgram = own.acquire(face);
  ASSERT_TRUE(ownProgram);
  EXPECT_NE(ownProgram.get(), program.get());
  EXPECT_EQ(provider.requests[face], 2);

  // Installing the same provider again counts as a new installation: both the font and the
  // remembered miss are asked for once more.
  dp::setResourceProvider(&provider);
  EXPECT_FALSE(hasCJKFallbackFont("Korea1_Gothic"));
  fonts::FontProgramCache later(shared);
  // `program` still holds the old object, so a newly read one cannot reuse its address and the
  // pointer comparison is reliable.
  EXPECT_NE(later.acquire(face).get(), program.get());
  EXPECT_EQ(provider.requests[face], 3);
  EXPECT_EQ(provider.requests[missing], 2);
}

// Works without the fixture and restores the provider by hand. The checks are EXPECT rather than
// ASSERT, so a failed one does not return before the restoring line.
TEST(CJKFallbackFonts, NoProviderNoFont) {
  dp::ResourceProvider* previous = dp::getResourceProvider();
  dp::setResourceProvider(nullptr);
  AppContext context;
  EXPECT_FALSE(hasCJKFallbackFont("Korea1_Gothic"));
  EXPECT_FALSE(openCJKFallbackFont(context, "Korea1_Gothic"));
  dp::setResourceProvider(previous);
}

}  // namespace
}  // namespace quorrin::pdf::text
