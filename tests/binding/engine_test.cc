#include "binding/engine.h"

#include <gtest/gtest.h>

#include <cstdio>  // before jpeglib.h, which uses FILE
#include <string>

#include <jpeglib.h>

#include "binding/net_provider.h"
#include "binding/resource_provider.h"
#include "platform/provider_slots.h"
#include "platform/version_info.h"

namespace tarn {
namespace {

std::string versionInfo(const char* name) {
  dp::String value = dp::getVersionInfo(dp::String(name));
  return value.isNull() ? "(null)" : value.data();
}

// Every engine of the process shares the version information, so one test
// walks the whole sequence.
TEST(EngineTest, StartUpInstallsProvidersAndDestructionRemovesThem) {
  auto first = std::make_unique<Engine>();
  EXPECT_EQ(first->backgroundColor(), 0xFFFFFFFFu);
  EXPECT_FALSE(first->epubEnabled());
  // The first start-up of the process reports a missing text.
  EXPECT_FALSE(first->initialize("Reader", nullptr));
  EXPECT_EQ(versionInfo("product"), "Reader");
  EXPECT_EQ(versionInfo("clientVersion"), "");
  // The JPEG library's version comes from its installed header.
  EXPECT_EQ(versionInfo("jpeg"), std::to_string(JPEG_LIB_VERSION));
  EXPECT_EQ(dp::getNetProvider(), first->netProvider());
  EXPECT_EQ(dp::getResourceProvider(), first->resourceProvider());

  // Later start-ups keep the first version pair and take over the slots.
  auto second = std::make_unique<Engine>();
  EXPECT_TRUE(second->initialize("Other", "2.0"));
  EXPECT_EQ(versionInfo("product"), "Reader");
  EXPECT_EQ(dp::getNetProvider(), second->netProvider());

  // Destroying an engine whose providers were replaced leaves the slots.
  first.reset();
  EXPECT_EQ(dp::getNetProvider(), second->netProvider());
  EXPECT_EQ(dp::getResourceProvider(), second->resourceProvider());
  second.reset();
  EXPECT_EQ(dp::getNetProvider(), nullptr);
  EXPECT_EQ(dp::getResourceProvider(), nullptr);
}

}  // namespace
}  // namespace tarn
