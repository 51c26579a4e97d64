#include <gtest/gtest.h>
#include "xpath_test_util.h"
#include "foundation/qname.h"
namespace xpath {
TEST(Debug, Simple) {
  auto d = testing::parseXML("<a><b/><b/></a>");
  mdom::Node c = d.root; c.traversal()->moveToChild(c, 0, true);
  uft::Value name; c.traversal()->nodeName(&name, c);
  std::cout << "name struct " << name.isStruct() << " string " << name.isString() << " atom " << name.atomIndex() << " qn " << (uft::QName::fromValue(name)!=nullptr) << "\n";
  uft::Value q = uft::QName::qualifiedName(name);
  std::cout << "qualified " << testing::textOf(q) << " atom " << q.atomIndex() << "\n";
  uft::Value t = testing::compile("a");
  std::cout << testing::textOf(t) << "\n";
}
}
