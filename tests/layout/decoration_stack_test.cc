// The decoration stack on its own: which records are in force as frames
// come and go, and what blocks isolating themselves take away and give back.

#include "layout/decoration_stack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/struct_type.h"
#include "foundation/tuple.h"
#include "layout/box_records.h"

namespace layout {
namespace {

uft::Value textRecord() { return uft::makeStruct<TextDecoration>(TextDecoration::descriptor()); }

uft::Value boxRecord() { return uft::makeStruct<InlineBorderAndBackground>(InlineBorderAndBackground::descriptor()); }

// The kinds of a tuple of records: t a text decoration, b an inline border
// or background; "-" for null.
std::string kinds(const uft::Value& records) {
  if (records.isNull()) return "-";
  std::string out;
  for (size_t i = 0; i < uft::Tuple::length(records); ++i) {
    out += InlineBorderAndBackground::fromValue(uft::Tuple::at(records, i)) != nullptr ? 'b' : 't';
  }
  return out;
}

// Pushes one frame per letter group of path ("tb|t|": three frames, the
// first adding a text and a box record, the second a text record, the
// third none).
void pushFrames(DecorationStack& stack, const std::string& path) {
  stack.pushFrame();
  for (char c : path) {
    if (c == '|') {
      stack.pushFrame();
    } else {
      stack.add(c == 'b' ? boxRecord() : textRecord());
    }
  }
}

TEST(DecorationStackTest, ViewsOfTheRecordsInForce) {
  struct Case {
    const char* path;
    const char* all;
    const char* inherited;
    const char* forRun;  // the top frame's last text decoration left out
  };
  const Case kCases[] = {
      {"", "-", "-", "-"},             // one frame, no records
      {"t", "t", "-", "-"},            // the top frame's only record is a text decoration
      {"b", "b", "-", "b"},            // a box record stays for runs
      {"t|", "t", "t", "t"},           // a top frame without records
      {"t|bt", "tbt", "t", "tb"},      // only the last own record can be left out
      {"t|tb", "ttb", "t", "ttb"},     // the last own record is a box
      {"tb|t|", "tbt", "tbt", "tbt"},  // records below the top frame all stay
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    DecorationStack stack;
    pushFrames(stack, c.path);
    EXPECT_EQ(kinds(stack.all()), c.all);
    EXPECT_EQ(kinds(stack.inherited()), c.inherited);
    EXPECT_EQ(kinds(stack.forRun()), c.forRun);
  }
}

TEST(DecorationStackTest, PoppingDropsTheFramesOwnRecords) {
  DecorationStack stack;
  pushFrames(stack, "t|bt|");
  stack.popFrame();
  EXPECT_EQ(kinds(stack.all()), "tbt");
  stack.popFrame();
  EXPECT_EQ(kinds(stack.all()), "t");
  stack.popFrame();
  EXPECT_EQ(kinds(stack.all()), "-");
}

// Inline elements nested deeper than the records in force can hold add
// none: every item inside carries kMaxRecords, the outermost, not one per
// element around it; popping the frames that added nothing keeps them.
TEST(DecorationStackTest, RecordsOfElementsNestedPastTheLimitAreLeftOut) {
  constexpr size_t kDepth = DecorationStack::kMaxRecords + 40;
  DecorationStack stack;
  std::vector<uft::Value> added;
  for (size_t level = 0; level < kDepth; ++level) {
    stack.pushFrame();
    added.push_back(level % 2 == 0 ? boxRecord() : textRecord());
    stack.add(added.back());
  }
  const uft::Value all = stack.all();
  ASSERT_EQ(uft::Tuple::length(all), DecorationStack::kMaxRecords);
  for (size_t i = 0; i < DecorationStack::kMaxRecords; ++i) EXPECT_EQ(uft::Tuple::at(all, i), added[i]);
  EXPECT_EQ(uft::Tuple::length(stack.inherited()), DecorationStack::kMaxRecords);
  for (size_t level = kDepth; level > DecorationStack::kMaxRecords; --level) stack.popFrame();
  EXPECT_EQ(uft::Tuple::length(stack.all()), DecorationStack::kMaxRecords);
  stack.popFrame();
  EXPECT_EQ(uft::Tuple::length(stack.all()), DecorationStack::kMaxRecords - 1);
}

// Nested blocks inside inline boxes: each isolation takes the boxes around
// its frame away until that frame pops; a copy keeps its own records.
TEST(DecorationStackTest, IsolationLastsUntilTheFramePops) {
  DecorationStack stack;
  pushFrames(stack, "tb|b|tb");  // levels 0 and 1 inline, level 2 a block
  stack.isolateTextDecorations(2);
  EXPECT_EQ(kinds(stack.all()), "ttb");
  stack.isolateTextDecorations(2);  // a second time keeps what the first saved
  const DecorationStack copy = stack;
  stack.pushFrame();
  stack.add(boxRecord());
  stack.pushFrame();  // a block inside the block
  stack.isolateTextDecorations(4);
  EXPECT_EQ(kinds(stack.all()), "tt");
  stack.popFrame();
  EXPECT_EQ(kinds(stack.all()), "ttbb");
  stack.popFrame();
  stack.popFrame();
  EXPECT_EQ(kinds(stack.all()), "tbb");
  EXPECT_EQ(kinds(copy.all()), "ttb");
  // Levels outside the stack change nothing.
  stack.isolateTextDecorations(-1);
  stack.isolateTextDecorations(2);
  EXPECT_EQ(kinds(stack.all()), "tbb");
}

}  // namespace
}  // namespace layout
