#include "textlayout/text_context.h"

#include <gtest/gtest.h>

#include "foundation/string.h"

namespace mtext {
namespace {

TEST(TextContext, StringFormCopyAndCacheIdentity) {
  uft::Value context = makeTextContext(uft::Value(), 7, uft::Value());
  EXPECT_TRUE(uft::String::equalsCString(context.toString(), "FontContext"));
  uft::Value copy = uft::Value::fromBlock(uft::Value::copyBlock(context.block()));
  EXPECT_EQ(TextContext::fromValue(copy)->id, 7);
  EXPECT_EQ(cacheIdentity(copy), "#7");
  uft::Value packaged = makeTextContext(uft::Value(), 8, uft::String::atomFromCString("pkg"));
  EXPECT_EQ(cacheIdentity(packaged), "key:pkg");
  EXPECT_EQ(TextContext::fromValue(uft::Value::fromInt(3)), nullptr);
}

}  // namespace
}  // namespace mtext
