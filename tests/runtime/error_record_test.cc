/*
 * Pins down the table of error kinds and the functions that throw them. Callers recognise an error
 * by its category text and code, while flag and detail travel along as extra information, so the
 * tests check each of these separately.
 */
#include "runtime/error_record.h"

#include <gtest/gtest.h>

#include <string_view>

namespace quorrin {
namespace {

TEST(ErrorRecordTest, DomainTableListsEveryKindInOrder) {
  struct Expected {
    std::string_view category;
    int32_t code;
    uint8_t flag;
  };
  // The order matters, as entries are compared by index. Runtime codes go from 3 straight to 5.
  constexpr Expected kExpected[] = {
      {"quorrin_runtime", 0, 0}, {"quorrin_runtime", 1, 0}, {"quorrin_runtime", 2, 0},
      {"quorrin_runtime", 3, 1}, {"quorrin_runtime", 5, 0}, {"quorrin_runtime", 6, 0},
      {"quorrin_runtime", 7, 0}, {"quorrin_dataio", 0, 0},  {"RivazOVE", 2, 1},
      {"TextExtract", 0, 0},
  };
  // Stops the test on a length mismatch, so the loop below can't index past the end of the
  // expected rows.
  ASSERT_EQ(kErrorKinds.size(), std::size(kExpected));
  for (size_t i = 0; i < kErrorKinds.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kErrorKinds[i].category, kExpected[i].category);
    EXPECT_EQ(kErrorKinds[i].code, kExpected[i].code);
    EXPECT_EQ(kErrorKinds[i].flag, kExpected[i].flag);
  }
}

TEST(ErrorRecordTest, RaisersThrowTheirRecordWithTheKindsFlag) {
  struct Case {
    const char* name;
    void (*raise)();
    std::string_view category;
    int32_t code;
    uint8_t flag;
  };
  const Case kCases[] = {
      {"size overflow", [] { raiseSizeOverflow(); }, kRuntimeDomain, 1, 0},
      {"malformed data", [] { raiseMalformedData(); }, kRuntimeDomain, 2, 0},
      {"decryption", [] { raiseDecryptionError(); }, kRuntimeDomain, 5, 0},
      {"runtime 3", [] { raiseRuntimeError(kThreadCancelled); }, kRuntimeDomain, 3, 1},
      {"RivazOVE", [] { raiseRivazOVEError(); }, kRivazOVEDomain, 2, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    try {
      c.raise();
      ADD_FAILURE() << "did not raise";
    } catch (const ErrorRecord& error) {
      EXPECT_EQ(error.category, c.category);
      EXPECT_EQ(error.code, c.code);
      EXPECT_EQ(error.flag, c.flag);
      // None of these raisers is given a detail, so the pointer stays null. Code that prints it
      // has to allow for that.
      EXPECT_EQ(error.detail, nullptr);
    }
  }
}

TEST(ErrorRecordTest, DetailTravelsWithTheError) {
  static const char kDetail[] = "bad xref";
  try {
    raiseRuntimeError(kMalformedData, kDetail);
  } catch (const ErrorRecord& error) {
    // Compares addresses, not text: the error carries the caller's pointer. The text must
    // therefore outlive the throw, as a static array does.
    EXPECT_EQ(error.detail, kDetail);
  }
}

TEST(ErrorRecordTest, Code3TestIgnoresFlagAndDetailButNotTheDomain) {
  // A copy of the category text, so that the test compares names, not addresses.
  static const char kRuntimeCopy[] = "quorrin_runtime";
  // Flag 0 still matches, although the table lists code 3 with flag 1.
  EXPECT_TRUE(isRuntimeErrorCode3({kRuntimeCopy, 3, 0, "any"}));
  EXPECT_TRUE(isRuntimeErrorCode3({kRuntimeDomain, 3, 1, nullptr}));
  EXPECT_FALSE(isRuntimeErrorCode3({kRuntimeDomain, 2, 1, nullptr}));
  EXPECT_FALSE(isRuntimeErrorCode3({kDataIoDomain, 3, 0, nullptr}));
}

}  // namespace
}  // namespace quorrin
