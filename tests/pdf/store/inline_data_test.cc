// Inline image data read from content through InlineDataStream, and decoded
// through the filters with abbreviated names.
#include "pdf/store/inline_data_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "pdf/store/decode_stream.h"
#include "pdf_test_support.h"

namespace quorrin::pdf {
namespace {

class InlineDataTest : public store::testing::PdfTest {
 protected:
  RCPtr<BlockSource> source(const std::string& text) {
    m_text = text;
    return store::testing::memorySource(context, m_text);
  }
  std::string m_text;
};

// Blocks end before every "E" after their first byte; reading stops at the
// block that starts with "EI", and the content's cursor is then just before
// it.
TEST_F(InlineDataTest, BlocksEndBeforeEveryE) {
  const std::string data = "xyEEzE1\nEnd";
  RCPtr<BlockSource> content = source("BI /W 4 ID " + data + "EI Q");
  InputStream in(*content, 11);
  RCPtr<BlockStream> stream = RCPtr<BlockStream>::adopt(context, constructInBlock<InlineDataStream>(context, in));
  std::string read;
  int blocks = 0;
  for (;;) {
    BlockRef block = stream->nextBlock();
    ASSERT_TRUE(block);
    std::string bytes(reinterpret_cast<const char*>(block->data()), block->length());
    EXPECT_EQ(bytes.find('E', 1), std::string::npos) << bytes;
    if (bytes.compare(0, 2, "EI") == 0) break;
    read += bytes;
    ++blocks;
  }
  EXPECT_EQ(read, data);
  EXPECT_EQ(blocks, 5);  // "xy", "E", "Ez", "E1\n", "End"
  EXPECT_EQ(in.position(), static_cast<int64_t>(11 + data.size()));
  EXPECT_FALSE(stream->atEnd());
  // The last byte alone, then the end.
  RCPtr<BlockSource> tail = source("xE");
  InputStream end(*tail, 1);
  RCPtr<BlockStream> last = RCPtr<BlockStream>::adopt(context, constructInBlock<InlineDataStream>(context, end));
  BlockRef one = last->nextBlock();
  ASSERT_TRUE(one);
  EXPECT_EQ(one->length(), 1u);
  EXPECT_FALSE(last->nextBlock());
  EXPECT_TRUE(last->atEnd());
}

// An inline image's chain: ASCIIHex (data right after "ID") then a TIFF
// predictor whose parameters use the abbreviation "BPC".
TEST_F(InlineDataTest, AbbreviatedFilterChain) {
  EXPECT_TRUE(filters::isAsciiFilterName("AHx"));
  EXPECT_TRUE(filters::isAsciiFilterName("ASCII85Decode"));
  EXPECT_FALSE(filters::isAsciiFilterName("Fl"));
  EXPECT_FALSE(filters::isAsciiFilterName("CCF"));
  RCPtr<BlockSource> content = source("ID 01 01 01 01>EI");
  InputStream in(*content, 3);
  RCPtr<BlockStream> chain = RCPtr<BlockStream>::adopt(context, constructInBlock<InlineDataStream>(context, in));
  filters::createFilter(chain, "AHx", store::Object(), true);
  store::Object parameters = parse("<</Predictor 2 /BPC 8 /Columns 4>>");
  filters::wrapWithPredictor(chain, parameters, true);
  std::string out = store::testing::readAll(*chain);
  EXPECT_EQ(out, std::string("\x01\x02\x03\x04", 4));
}

}  // namespace
}  // namespace quorrin::pdf
