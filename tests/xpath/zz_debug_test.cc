/*
 * Prints the number of nodes and their descriptions for six paths over a small document, without
 * checking them.
 */
#include <gtest/gtest.h>
#include "xpath_test_util.h"
namespace xpath {
TEST(Debug, Simple) {
  auto d = testing::parseXML("<book xmlns:m='urn:m' id='b'><ch id='c1'>t1<p class='x'>p1</p></ch></book>");
  for (const char* t : {"/book/self::book", "/book/self::ch", "/book/descendant-or-self::book", "//p/attribute::class", "/book/ch/@id", "/book/namespace::m"}) {
    // Flushed before the evaluation, so a crash still shows which path was running.
    std::cout << t << std::flush;
    auto n = testing::nodesOf(t, d.root);
    std::cout << ": " << n.size();
    for (auto& s : n) std::cout << " " << s;
    std::cout << std::endl;
  }
}
}
