#include "pdf/text/struct_role_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../store/pdf_test_support.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::text {
namespace {

using store::testing::PdfBuilder;

class StructRoleMapTest : public store::testing::StoreTestBase {
 protected:
  // The catalog of a document whose StructTreeRoot holds `roleMap`.
  store::Dictionary catalog(const std::string& roleMap) {
    PdfBuilder pdf;
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot << /Type /StructTreeRoot /RoleMap " + roleMap +
                      " >> >>");
    pdf.object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    open(pdf.classic("/Root 1 0 R"));
    return m_store->trailer().getDictionary("Root");
  }
};

TEST_F(StructRoleMapTest, ChainsReachStandardTypes) {
  struct Case {
    const char* roleMap;
    std::vector<std::pair<const char*, const char*>> want;  // name, standard type ("" for none)
  };
  const Case cases[] = {
      {"<< /Chapter /Sect /Para /P >>", {{"Chapter", "Sect"}, {"Para", "P"}, {"P", "P"}, {"Table", "Table"}}},
      {"<< /A /B /B /P >>", {{"A", "P"}, {"B", "P"}}},
      {"<< /A /B /B /A >>", {{"A", ""}, {"B", ""}}},      // a cycle maps neither
      {"<< /A /B /B /C /C /P >>", {{"A", "P"}, {"B", "P"}, {"C", "P"}}},  // A needs its 3 steps
      {"<< /C /P /B /C /A /B >>", {{"A", "P"}, {"B", "P"}, {"C", "P"}}},
      {"<< /P /Span >>", {{"P", "Span"}}},               // a standard type remapped
      // A remap counts for the entries entered after it, through any chain.
      {"<< /A /B /P /Span /B /P >>", {{"A", "P"}, {"B", "Span"}, {"P", "Span"}}},
      {"<< /P /Span /A /B /B /P >>", {{"A", "Span"}, {"B", "Span"}}},
      {"<< /A /P /P /Span /Span /Code >>", {{"A", "P"}, {"P", "Span"}, {"Span", "Code"}}},
      {"<< /A /B /B /C /C /B /D /P >>", {{"A", ""}, {"B", ""}, {"C", ""}, {"D", "P"}}},  // a way into a cycle
      {"<< /A /A >>", {{"A", ""}}},
      {"<< /A /Missing >>", {{"A", ""}, {"Missing", ""}}},
  };
  for (const Case& c : cases) {
    const StructRoleMap map(catalog(c.roleMap));
    for (const auto& [name, type] : c.want) EXPECT_EQ(map.standardType(name), type) << c.roleMap << " " << name;
  }
}

TEST_F(StructRoleMapTest, LongChainsAndCyclesMapInOnePass) {
  // Each entry names the next, so entered in stored order every entry's
  // chain runs to the end: a walk per entry would take n * n / 2 steps.
  constexpr int kLength = 100000;
  std::string roleMap = "<<";
  for (int i = 0; i < kLength; ++i) {
    roleMap += " /N" + std::to_string(i) + (i + 1 < kLength ? " /N" + std::to_string(i + 1) : " /Sect");
  }
  for (int i = 0; i < kLength; ++i) roleMap += " /R" + std::to_string(i) + " /R" + std::to_string((i + 1) % kLength);
  roleMap += " >>";
  const StructRoleMap map(catalog(roleMap));
  for (const char* name : {"N0", "N50000", "N99999"}) EXPECT_EQ(map.standardType(name), "Sect") << name;
  for (const char* name : {"R0", "R50000", "R99999"}) EXPECT_EQ(map.standardType(name), "") << name;
}

TEST_F(StructRoleMapTest, ValuesMustBeNames) {
  for (const char* roleMap : {"<< /A 5 >>", "<< /A /B /B (P) >>"}) {
    try {
      const StructRoleMap map(catalog(roleMap));
      ADD_FAILURE() << roleMap << " was accepted";
    } catch (const ErrorRecord& error) {
      EXPECT_EQ(error.code, kMalformedData) << roleMap;
    }
  }
  // Without a RoleMap only the standard types are known.
  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  open(pdf.classic("/Root 1 0 R"));
  const StructRoleMap map(m_store->trailer().getDictionary("Root"));
  EXPECT_EQ(map.standardType("Figure"), "Figure");
  EXPECT_EQ(map.standardType("Chapter"), "");
}

}  // namespace
}  // namespace quorrin::pdf::text
