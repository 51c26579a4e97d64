// The parser tables kept in the tree are exactly what their generator makes
// of the grammar: a grammar edit without regenerating fails here.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "../../test_io.h"

namespace {

const std::string kXPathFolder = std::string(BOOKENGINE_TEST_DATA) + "/../../engine/dom/xpath/";

std::string generatorOutput() {
  std::string command = "python3 '" + kXPathFolder + "xpath_grammar.py' 2>&1";
  const testio::CommandResult run = testio::runCommand(command);
  if (!run.started) return std::string();
  EXPECT_EQ(run.status, 0) << run.output.substr(0, 400);
  return run.output;
}

TEST(ParserTablesTest, MatchTheirGenerator) {
  std::ifstream kept(kXPathFolder + "parser_tables.h", std::ios::binary);
  ASSERT_TRUE(kept.good());
  std::ostringstream keptText;
  keptText << kept.rdbuf();
  std::string generated = generatorOutput();
  ASSERT_FALSE(generated.empty());
  EXPECT_TRUE(generated == keptText.str())
      << "engine/dom/xpath/parser_tables.h differs from what xpath_grammar.py generates";
}

}  // namespace
