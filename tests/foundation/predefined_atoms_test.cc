/*
 * Checks the fixed table of predefined atoms: the numbering of its identifiers, the text behind
 * each one, and the runtime's view of them. An identifier is at once a position in the table and
 * the atom index at runtime, so the tests compare the two directly. Interning and reference
 * counting are then checked against the same blocks.
 */
#include "foundation/predefined_atoms.h"

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/runtime.h"
#include "foundation/string.h"
#include "runtime_balance.h"

namespace uft {
namespace {

static_assert(kPredefinedAtomCount == 1512);
static_assert(atoms::k_0 == 1, "identifiers count from 1");
static_assert(atoms::kNsXmlEventsPublished == kPredefinedAtomCount,
              "the table ends with the appended XML Events namespace");

class PredefinedAtomsTest : public RuntimeBalanceTest {};

TEST_F(PredefinedAtomsTest, PositionsAreFixed) {
  // Spot checks along the table: its order is not the byte order of the texts.
  struct Case {
    AtomIndex id;
    // The position is written as a literal so that an entry inserted or moved in the table is
    // noticed; comparing the identifier with the table alone would shift along with it.
    AtomIndex position;
    const char* text;
  };
  const Case kCases[] = {
      {atoms::k_0, 1, "0"},
      {atoms::k_Bag, 40, "Bag"},
      {atoms::k_Buffer, 41, "Buffer"},
      {atoms::kComma, 42, ","},
      {atoms::k_Double, 75, "Double"},
      {atoms::kEmptyString, 76, ""},
      {atoms::k_Long, 88, "Long"},
      {atoms::k_Token, 114, "Token"},
      {atoms::k_Value, 119, "Value"},
      {atoms::k_false, 579, "false"},
      {atoms::k_token, 1361, "token"},
      {atoms::k_true, 1372, "true"},
      {atoms::kNsXhtml, 1474, "http://www.w3.org/1999/xhtml"},
      {atoms::k_xpath__XPathExpressionOrSimpleType, 1488, "xpath::XPathExpressionOrSimpleType"},
      {atoms::k_z_index, 1507, "z-index"},
      {atoms::kNsXmlEventsPublished, 1512, "http://www.w3.org/2001/xml-events"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.id, c.position);
    EXPECT_STREQ(predefinedAtomText(c.id), c.text);
  }
}

TEST_F(PredefinedAtomsTest, EveryEntryIsTheAtomOfItsPosition) {
  // Positions start at 1 and include the count itself. Index 0 is left out because it marks a
  // string that is not an atom.
  for (AtomIndex id = 1; id <= kPredefinedAtomCount; ++id) {
    SCOPED_TRACE(predefinedAtomText(id));
    Value atom = Runtime::instance()->atomByIndex(id);
    ASSERT_TRUE(atom.isString());
    EXPECT_EQ(atom.block()->kind(), unsigned{kKindASCII});
    EXPECT_EQ(atom.atomIndex(), id);
    // Both ways of obtaining the atom must give the same word, hence the same block and not just
    // equal text.
    EXPECT_EQ(atom, predefinedAtom(id));
    EXPECT_STREQ(stringBytes(atom.block()), predefinedAtomText(id));
    EXPECT_EQ(stringLength(atom.block()), std::strlen(predefinedAtomText(id)));
  }
}

TEST_F(PredefinedAtomsTest, FreshStringsInternToThePredefinedBlocks) {
  // The empty string is included as a text without characters that still has an atom of its own.
  for (AtomIndex id : {atoms::k_true, atoms::k_false, atoms::kEmptyString, atoms::kBlank}) {
    SCOPED_TRACE(predefinedAtomText(id));
    Value fresh = String::fromCString(predefinedAtomText(id));
    EXPECT_NE(fresh, predefinedAtom(id));
    EXPECT_EQ(Runtime::instance()->intern(fresh), predefinedAtom(id));
    // Interning returns the existing block and leaves the fresh string as it was, so its index
    // stays 0.
    EXPECT_EQ(fresh.atomIndex(), 0u);
  }
}

TEST_F(PredefinedAtomsTest, ReleasingWhatWasObtainedLeavesThemInPlace) {
  Block* block = predefinedAtomBlock(atoms::k_Value);
  // The count is read before the loop, which takes and drops two references per round, 10000 in
  // total. Any imbalance would add up and change the final count.
  uint32_t count = block->count();
  for (int i = 0; i < 5000; ++i) {
    Value atom = predefinedAtom(atoms::k_Value);
    Value again = Runtime::instance()->atomByIndex(atoms::k_Value);
  }
  EXPECT_EQ(block->count(), count);
  // A high count shows that the table's own hold on the block does not hinge on the few references
  // that tests take.
  EXPECT_GE(count, 1000u);
  EXPECT_EQ(Runtime::instance()->atomByIndex(atoms::k_Value).atomIndex(), atoms::k_Value);
}

}  // namespace
}  // namespace uft
