// Whole expanded trees of small documents through the built-in definitions:
// every element's name, name id and attributes (as layout reads them, sorted
// by name; paths and matrices by their numbers). SVG shapes, a use and two
// viewports in the main mode; an XSL-FO page master and an XHTML body in the
// mode of a layout root's content.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "../dom/korvel_test_util.h"
#include "definitions_test_util.h"
#include "style/svg_matrix.h"
#include "style/svg_path.h"

namespace xda {
namespace {

// %g keeps six significant digits and drops trailing zeros, so the expected trees hold 28.7614 for
// a curve point and 200 for a whole number. Differences past the sixth digit do not show in the
// comparison.
std::string number(float f) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(f));
  return buffer;
}

// Tries the structured kinds first and leaves every other value to test::text. A path becomes its
// command letters, then all coordinates in one flat run: MLLLZ 5 0 205 0 205 200 5 200 is a
// rectangle from (5,0) to (205,200).
std::string shown(const uft::Value& value) {
  if (const svg::Path* path = svg::Path::fromValue(value)) {
    std::string out = test::text(path->commands);
    for (float f : path->coordinates) out += " " + number(f);
    return out;
  }
  if (const svg::Matrix* m = svg::Matrix::fromValue(value)) {
    // The order is that of SVG's matrix(): scale and skew first, the translation e,f last. In
    // (2,0,0,2,0,50) the scale is 2 and the content moves down by 50.
    return "(" + number(m->a) + "," + number(m->b) + "," + number(m->c) + "," + number(m->d) +
           "," + number(m->e) + "," + number(m->f) + ")";
  }
  return test::text(value);
}

// One line per element, indented by depth: "name 0xID attr=value ...".
void dump(const mdom::Node& node, int depth, std::string& out) {
  mdom::Traversal* t = node.traversal();
  uft::Value name;
  t->nodeName(&name, node);
  char id[16];
  // %x needs an unsigned int, hence the cast. Blank, 0x, eight digits and the terminator take 12
  // of the 16 bytes.
  std::snprintf(id, sizeof id, " 0x%x", static_cast<unsigned>(t->nodeType(node)));
  out += std::string(2 * depth, ' ') + test::text(uft::QName::qualifiedName(name)) + id;
  std::vector<std::string> attributes;
  const uft::Value* key = nullptr;
  const uft::Value* value = nullptr;
  // Position 0 starts the walk and a returned 0 ends it. Each step sets key and value anew, so
  // both are turned into text before the next call.
  for (intptr_t p = t->nextAttribute(node, -1, 0, &key, &value); p != 0;
       p = t->nextAttribute(node, -1, p, &key, &value)) {
    attributes.push_back(test::text(key->toString()) + "=" + shown(*value));
  }
  // Makes the line independent of the order in which the traversal yields attributes. The whole
  // name=value text is compared, and '-' sorts before '=', so margin-top=5px would come before
  // margin=8px.
  std::sort(attributes.begin(), attributes.end());
  for (const std::string& attribute : attributes) out += " " + attribute;
  out += "\n";
  // The moves change the node they are given, so a copy serves as the cursor. A node without
  // children leaves it null and the loop is skipped. Text gets no line: the x of the paragraph is
  // absent from its expected tree.
  mdom::Node child = node;
  t->moveToChild(child, 0, true);
  // The traversal is asked of the child at each step, not taken from t, so the walk still holds if
  // a child belongs to another traversal than its parent.
  for (; !child.isNull(); child.traversal()->moveToSibling(child, 1, true)) {
    dump(child, depth + 1, out);
  }
}

TEST(ExpandedTreesTest, SmallDocumentsExpandAsTheirDefinitionsSay) {
  struct Case {
    const char* name;
    const char* xml;
    // For instance {0, 0, 0} leads through fo:root and fo:layout-master-set to
    // fo:simple-page-master.
    std::vector<int> path;  // element path from the splicing layer's root; empty: the root
    int32_t mode;           // 0: as the main traversal shows it
    const char* tree;
  };
  // The numbers follow from the sources. Meet takes the smaller scale, min(200/100, 200/50) = 2,
  // and centres the 100 high result: (200 - 100) / 2 = 50. Slice takes the larger, 4, and xMin
  // keeps the left edge at x = 5. The rounded rect starts at 1 + 30 - 5 = 26, with rx also used as
  // the vertical radius.
  const Case cases[] = {
      {"an SVG page: rounded rect, circle, use at x 10, viewBox meet",
       "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
       "width='200' height='200' viewBox='0 0 100 50'><rect id='r' x='1' y='2' width='30' "
       "height='20' rx='5'/><circle cx='5' cy='6' r='4'/><use x='10' xlink:href='#r'/></svg>",
       {}, 0,
       "#document 0x9\n"
       "  rvt:pageset 0x301 display=inline finished=true\n"
       "    rvt:page 0x201 d=MLLLZ 0 0 200 0 200 200 0 200 height=200 viewport-fill=none "
       "width=200\n"
       "      rvt:group 0x101 transform=(2,0,0,2,0,50)\n"
       "        xda:container 0xe01\n"
       "          rvt:shape 0x401 d=MCLCLCLCZ 26 2 28.7614 2 31 4.23858 31 7 31 17 31 19.7614 "
       "28.7614 22 26 22 6 22 3.23858 22 1 19.7614 1 17 1 7 1 4.23858 3.23858 2 6 2\n"
       "          rvt:shape 0x401 d=MCCCCZ 5 2 7.20914 2 9 3.79086 9 6 9 8.20914 7.20914 10 5 "
       "10 2.79086 10 1 8.20914 1 6 1 3.79086 2.79086 2 5 2\n"
       "          rvt:group 0x101 transform=(1,0,0,1,10,0)\n"
       // The use element shows the rectangle it links to.
       "            rvt:shape 0x401 d=MCLCLCLCZ 26 2 28.7614 2 31 4.23858 31 7 31 17 31 "
       "19.7614 28.7614 22 26 22 6 22 3.23858 22 1 19.7614 1 17 1 7 1 4.23858 3.23858 2 6 2\n"},
      {"a nested viewport: clipped, sliced at xMinYMin; the page fills the 500 x 500 view",
       "<svg xmlns='http://www.w3.org/2000/svg'><svg x='5' width='200' height='200' "
       "viewBox='0 0 100 50' preserveAspectRatio='xMinYMin slice'/></svg>",
       {}, 0,
       "#document 0x9\n"
       "  rvt:pageset 0x301 display=inline finished=true\n"
       "    rvt:page 0x201 d=MLLLZ 0 0 500 0 500 500 0 500 viewport-fill=none\n"
       "      rvt:group 0x101\n"
       "        xda:container 0xe01\n"
       "          rvt:group 0x101 clip-path=MLLLZ 5 0 205 0 205 200 5 200 display=inline\n"
       "            rvt:shape 0x401 d=MLLLZ 5 0 205 0 205 200 5 200 fill=none stroke=none\n"
       "            rvt:group 0x101 transform=(4,0,0,4,5,0)\n"
       "              xda:container 0xe01\n"},
      {"fo:simple-page-master: a layout master sized by the view",
       "<fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format'><fo:layout-master-set>"
       "<fo:simple-page-master master-name='m' page-width='300px' margin-top='5px'>"
       "<fo:region-body/></fo:simple-page-master></fo:layout-master-set></fo:root>",
       {0, 0, 0}, 8,
       "atf:layout 0x1c01\n"
       "  atf:layout-master 0x1d01 host-height=500 host-width=500 margin-top=5px "
       "master-name=m page-width=300px\n"
       "    xda:container 0xe01\n"
       "      atf:region-general 0x1e01 region-name=xsl-region-body\n"},
      {"body > p: the paged root with its three masters, the paragraph a block",
       "<html xmlns='http://www.w3.org/1999/xhtml'><body><p>x</p></body></html>", {0, 0}, 8,
       "atf:root 0x1b01\n"
       "  atf:layout 0x1c01\n"
       "    atf:layout-master 0x1d01 host-height=500 host-width=500 master-name=none "
       "page-height=indefinite page-width=auto\n"
       "      atf:region-general 0x1e01 region-name=xsl-region-body\n"
       "    atf:layout-master 0x1d01 host-height=500 host-width=500 master-name=two "
       "page-height=indefinite page-width=auto\n"
       "      atf:region-general 0x1e01 column-count=2 column-gap=1.5em "
       "region-name=xsl-region-body\n"
       "    atf:layout-master 0x1d01 host-height=500 host-width=500 master-name=three "
       "page-height=indefinite page-width=auto\n"
       "      atf:region-general 0x1e01 column-count=3 column-gap=1.5em "
       "region-name=xsl-region-body\n"
       "  atf:master-sequencing 0x2001\n"
       "    atf:master-sequencing-rule 0x2101\n"
       "      atf:master-repeatable-alternatives 0x2401\n"
       "        atf:master-conditional-reference 0x2501 kvq:min-page-width=93em "
       "master-reference=three\n"
       "        atf:master-conditional-reference 0x2501 kvq:min-page-width=61.5em "
       "master-reference=two\n"
       "        atf:master-conditional-reference 0x2501 master-reference=none\n"
       "  atf:binding 0x2601\n"
       "    atf:page-sequence 0x2701\n"
       "      atf:flow 0x2801 flow-name=xsl-region-body\n"
       "        atf:block 0x2b01 background-color=none display=block margin=8px\n"
       "          xda:container 0xe01\n"
       "            atf:block 0x2b01 display=block margin=1.12em 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The 500 x 500 page is where host-width, host-height and the size of an svg without its own
    // come from. Each case has a fresh book, declared before start so that it outlives the nodes
    // taken from it.
    test::Book book(c.xml, 500, 500);
    mdom::Node start = book.splicedRoot();
    for (int index : c.path) start = mdom::elementAt(start, {index});
    // Must follow the path walk: inMode casts the node's traversal to SplicerTraversal, so it
    // needs a node of the splicing layer.
    if (c.mode != 0) start = book.inMode(start, c.mode);
    std::string tree;
    dump(start, 0, tree);
    EXPECT_EQ(tree, c.tree);
  }
}

}  // namespace
}  // namespace xda
