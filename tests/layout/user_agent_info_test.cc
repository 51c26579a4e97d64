// What a document may read of the version entries.

#include "layout/user_agent_info.h"

#include <gtest/gtest.h>

#include "foundation/string.h"
#include "platform/data_string.h"
#include "platform/version_info.h"

namespace layout {
namespace {

TEST(UserAgentInfoTest, OnlyTheProductAndItsVersion) {
  dp::setVersionInfo(dp::String("product"), dp::String("Reader"));
  dp::setVersionInfo(dp::String("clientVersion"), dp::String("4.2"));
  // This entry has a value as well, so its null result below shows that the name is withheld, not
  // that the entry is missing.
  dp::setVersionInfo(dp::String("clientOS"), dp::String("Linux 6.1.0 x86_64"));
  const struct {
    const char* name;
    const char* text;  // null: no text
  } kCases[] = {
      {"product", "Reader"}, {"clientVersion", "4.2"}, {"clientOS", nullptr}, {"jpeg", nullptr},
      {"clientLocale", nullptr}, {"unknown", nullptr},
  };
  // Names with a null text must give a null value, not an empty string; the name is printed on
  // failure to tell the cases apart.
  for (const auto& c : kCases) {
    const uft::Value text = userAgentInfo(uft::String::atomFromCString(c.name));
    if (c.text == nullptr) {
      EXPECT_TRUE(text.isNull()) << c.name;
    } else {
      EXPECT_TRUE(uft::String::equalsCString(text, c.text)) << c.name;
    }
  }
  // A null name is accepted and gives null.
  EXPECT_TRUE(userAgentInfo(uft::Value()).isNull());
}

}  // namespace
}  // namespace layout
