/*
 * Checks how PDF source text becomes typed objects and how those objects are written back.
 * Table-driven tests parse one short text per row, check the type first and then the value, and
 * name the row through a trace so that a failure points at its input. Malformed input is checked
 * by the error code that parsing raises. Further tests cover stream data offsets, key lookup in
 * small and large dictionaries, nesting beyond the limit, and a write, parse and write cycle that
 * has to settle on one form.
 */
#include "pdf/store/tokenizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "pdf_test_support.h"

namespace quorrin::pdf::store {
namespace {

using testing::PdfTest;
using testing::raisedCode;

class TokenizerTest : public PdfTest {};

TEST_F(TokenizerTest, NumbersFollowTheClampingAndFractionRules) {
  struct Case {
    const char* text;
    ObjectType type;
    double value;
  };
  // Whole numbers beyond the 32-bit range clamp and come back boxed, and -2147483648 is boxed too
  // although it would fit, so -2147483647 is the lowest plain integer. 12345678901.5 clamps before
  // its fraction counts. The last row keeps nine fraction digits: 123456789 scaled by 1e-9, with
  // the tenth dropped.
  const Case cases[] = {
      {"2147483647", ObjectType::kInteger, 2147483647.0},
      {"2147483648", ObjectType::kBoxedInteger, 2147483647.0},
      {"12345678901.5", ObjectType::kBoxedInteger, 2147483647.0},
      {"-2147483648", ObjectType::kBoxedInteger, -2147483648.0},
      {"-2147483647", ObjectType::kInteger, -2147483647.0},
      {"007", ObjectType::kInteger, 7},
      {"12abc", ObjectType::kInteger, 12},
      {"--5", ObjectType::kInteger, 0},
      {"+", ObjectType::kInteger, 0},
      {".", ObjectType::kReal, 0.0},
      {"-.5", ObjectType::kReal, -0.5},
      {"1.2.3", ObjectType::kReal, 1.2f},
      {"0.1234567891", ObjectType::kReal, 123456789.0f * 1e-9f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Object value = parse(c.text);
    // A failed assertion leaves the whole test, so a value of the wrong type never reaches the
    // accessors below.
    ASSERT_EQ(value.type(), c.type);
    if (c.type == ObjectType::kReal) {
      EXPECT_EQ(value.numberValue(), static_cast<float>(c.value));
    } else {
      EXPECT_EQ(value.integerValue(), static_cast<int64_t>(c.value));
    }
  }
}

TEST_F(TokenizerTest, NamesAndStringsDecodeTheirEscapes) {
  struct Case {
    const char* text;
    ObjectType type;
    std::string bytes;
    bool hex;
  };
  // A name's lone digit is the low half of its byte, so #2 gives 0x02, while a hex string's odd
  // last digit is the high half, so 4 gives 0x40, the "@". Octal escapes stop after three digits:
  // \0053 is byte 5 followed by "3". The explicit length of 2 keeps the zero byte in the expected
  // text.
  const Case cases[] = {
      {"/A#20B", ObjectType::kName, "A B", false},
      {"/A#2", ObjectType::kName, std::string("A\x02", 2), false},
      {"/A#", ObjectType::kName, std::string("A\0", 2), false},
      {"/Type/Page", ObjectType::kName, "Type", false},
      {"(a(b)c)", ObjectType::kString, "a(b)c", false},
      {"(a\\\nb)", ObjectType::kString, "ab", false},
      {"(\\101)", ObjectType::kString, "A", false},
      {"(\\0053)", ObjectType::kString, "\x05" "3", false},
      {"(a\r\nb\rc)", ObjectType::kString, "a\nb\nc", false},
      {"(\\(\\)\\\\\\n\\q)", ObjectType::kString, "()\\\nq", false},
      {"<41 42\n4>", ObjectType::kString, "AB@", true},
      {"<>", ObjectType::kString, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Object value = parse(c.text);
    ASSERT_EQ(value.type(), c.type);
    EXPECT_EQ(std::string(value.text()), c.bytes);
    if (c.type == ObjectType::kString) {
      EXPECT_EQ(value.isHexString(), c.hex);
    }
  }
}

TEST_F(TokenizerTest, KeywordsReferencesAndSyntaxErrors) {
  EXPECT_EQ(parse("true").booleanValue(), true);
  EXPECT_EQ(parse("false ").booleanValue(), false);
  EXPECT_TRUE(parse("null").isNull());
  Object reference = parse("12 3 R");
  ASSERT_EQ(reference.type(), ObjectType::kReference);
  EXPECT_EQ(reference.reference().number, 12);
  EXPECT_EQ(reference.reference().generation, 3);
  // R counts only as a whole word; otherwise the first number stands alone as an integer.
  EXPECT_EQ(parse("12 3 Rx").integerValue(), 12);
  // "trailer" consumes nothing after the keyword.
  EXPECT_EQ(Dictionary(parse("trailer<</Size 3>>")).getInteger("Size"), 3);
  EXPECT_EQ(Dictionary(parse("trailer\r\n<</Size 4>>")).getInteger("Size"), 4);
  const char* errors[] = {"nullx", "(abc", "<<<", "<</A 1", "[1 2", "]", ")", "{", "<x",
                          "ID", "<</A 1 >x>", "R", "x 0 obj"};
  for (const char* text : errors) {
    SCOPED_TRACE(text);
    EXPECT_EQ(raisedCode([&] { (void)parse(text); }), kMalformedData);
  }
  // Inside a dictionary or an array another word reads as null and the
  // entries around it stay: a name whose slash is missing loses only itself.
  const Dictionary bare(parse("<< /Type XObject /Subtype /Form /Sizes [1 two 3] >>"));
  EXPECT_TRUE(bare.get("Type").isNull());
  EXPECT_EQ(bare.getName("Subtype").nameText(), "Form");
  EXPECT_EQ(bare.getArray("Sizes").count(), 3u);
  EXPECT_TRUE(bare.getArray("Sizes").get(1).isNull());
  EXPECT_EQ(bare.getArray("Sizes").getNumber(2), 3.0f);
}

TEST_F(TokenizerTest, StreamKeywordSetsTheDataOffset) {
  struct Case {
    const char* text;
    int64_t offset;
  };
  // The offset counts from the start of the text to the first data byte. In the first row the
  // dictionary takes 13 bytes, the keyword 6 and the line end 2, which gives 21. Without the
  // keyword it stays 0.
  const Case cases[] = {
      {"<</Length 3>>stream\r\nabc", 21},
      {"<</Length 3>> stream \nabc", 22},
      {"<</Length 3>>\nstream\rabc", 21},
      {"<</Length 3>>\nendobj", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Dictionary stream(parse(c.text));
    EXPECT_EQ(stream.body().streamDataOffset, c.offset);
  }
  EXPECT_EQ(raisedCode([&] { (void)parse("<</Length 3>>streamX"); }), kMalformedData);
}

TEST_F(TokenizerTest, KeyIndexAnswersTheLastOfEqualKeysFromTenPairs) {
  // K, P0 to P6 and K again make nine pairs; the longer text drops the closing angles, adds Z and
  // closes again.
  std::string nine = "<</K 1";
  for (int i = 0; i < 7; ++i) nine += " /P" + std::to_string(i) + " 0";
  nine += " /K 2>>";
  std::string ten = nine.substr(0, nine.size() - 2) + " /Z 0>>";
  Dictionary small(parse(nine));
  Dictionary large(parse(ten));
  EXPECT_EQ(small.count(), 9u);
  EXPECT_EQ(small.body().keyIndex, nullptr);
  // Without an index the first of the equal keys answers; with one, the last does.
  EXPECT_EQ(small.getInteger("K"), 1);
  EXPECT_EQ(large.count(), 10u);
  EXPECT_NE(large.body().keyIndex, nullptr);
  EXPECT_EQ(large.getInteger("K"), 2);
  // P is only a prefix of stored keys, so it must not match.
  EXPECT_TRUE(large.get("P").isNull());
  EXPECT_EQ(large.getInteger("Z"), 0);
}

// Arrays and dictionaries nested past the limit read as null, skipped to
// their end past strings and comments that hold brackets and angles; the
// entries around them stay. Data that ends inside them is malformed.
TEST_F(TokenizerTest, NestingPastTheLimitReadsAsNull) {
  constexpr size_t kDeep = 100000;
  std::string inner;
  for (size_t i = 0; i < kDeep; ++i) inner += i % 2 == 0 ? "[" : "<< /K ";
  // Each piece would upset a skip that merely counted brackets: the escaped parenthesis keeps the
  // string open, and the first angle after ab or cd ends a hex string, not a dictionary. The
  // newline ends the comment, without which the closers added next would belong to it.
  inner += "(a]b\\)>>c) <ab>> << /X <cd>>> % ]]>>\n";
  // Walking the indices backwards gives each opener its own kind of closer.
  for (size_t i = kDeep; i-- > 0;) inner += i % 2 == 0 ? "]" : ">>";
  const Dictionary outer(parse("<< /A 1 /Deep " + inner + " /B 2 >>"));
  EXPECT_EQ(outer.getInteger("A"), 1);
  EXPECT_EQ(outer.getInteger("B"), 2);
  int levels = 0;
  Object value = outer.get("Deep");
  // Counts the containers below the outer dictionary until the null that replaces the first one
  // past the limit.
  for (; !value.isNull(); ++levels) {
    value = value.is(ObjectType::kArray) ? Array(value).get(0) : Dictionary(value).get("K");
  }
  EXPECT_GT(levels, 0);
  EXPECT_LT(levels, Tokenizer::kMaxNesting);
  EXPECT_EQ(raisedCode([&] { (void)parse(std::string(kDeep, '[')); }), kMalformedData);
}

TEST_F(TokenizerTest, WriterFormsAndRoundTrips) {
  struct Case {
    const char* text;
    const char* written;
  };
  const Case cases[] = {
      {"<</Length 5>>", "<</Length 5>>"},
      {"<</Type/Page>>", "<</Type/Page>>"},
      {"1.5", " 1.5"},
      {"<61>", "<61>"},
      {"(a\r\\(b)", "(a\\n\\(b)"},
      {"/A#20B#23", "/A#20B#23"},
      {"[1 -2 true null 4 0 R]", "[ 1 -2 true null 4 0 R]"},
      {"2147483648", " 2147483647"},
      {"0.0000001", " 0.0000001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Object value = parse(c.text);
    std::string written = write(value);
    EXPECT_EQ(written, c.written);
    Object again = parse(written);
    // Writing the reparsed value must change nothing, even where the first pass normalised the
    // text, as with the clamped 2147483648.
    EXPECT_EQ(write(again), written);
  }
  // Values that "%f" would lose or refuse read back to the same float.
  for (float real : {1e24f, -3.4e38f, 5e-7f, 1e-7f, 123456.79f, 0.1f, 2.0f}) {
    SCOPED_TRACE(real);
    // The object is built on the slot's address, so the slot has to outlive the write.
    Slot slot = realSlot(real);
    std::string written = write(Object(&slot, nullptr, nullptr));
    // The point is what makes the text read back as a real, even for a whole value such as 2.0.
    EXPECT_NE(written.find('.'), std::string::npos);
    EXPECT_EQ(std::strtof(written.c_str(), nullptr), real);
  }
  EXPECT_EQ(parse(write(parse("2.0"))).type(), ObjectType::kReal);
}

}  // namespace
}  // namespace quorrin::pdf::store
