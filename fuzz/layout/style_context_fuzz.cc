// Style declarations applied through the layout context. The bytes build a
// tree of layout elements with declarations drawn from the properties that
// style application reads (typical values, or bytes of the input), and a
// sequence of pushes, pops, area openings, area breaks, counter steps,
// checkpoints and restores that walks it; the context must stay sound.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_reader.h"
#include "../../tests/layout/layout_stand_ins.h"
#include "foundation/string.h"
#include "layout/layout_context.h"
#include "vocabulary/known_name_table.h"

namespace {

const char* const kElements[] = {"block", "inline", "list-block", "list-item", "table-block",
                                 "table-cell", "layout-master", "br"};
const char* const kProperties[] = {
    "margin", "margin-top", "margin-left", "margin-right", "margin-bottom", "space-before",
    "space-start", "padding", "padding-left", "padding-before", "font-size", "font-weight",
    "font-family", "font-style", "font-variant", "line-height", "text-align", "vertical-align",
    "baseline-shift", "counter-reset", "x-list-counter-reset", "x-list-margin", "value",
    "kelvane-text-layout", "border-spacing", "table-cell-align", "width", "height", "white-space",
    "xml:lang", "text-decoration", "border", "background-color"};
const char* const kValues[] = {
    "0", "-3px", "10px 20px", "1px 2px 3px 4px", "1.5em", "2rem", "50%", "inherit", "auto",
    "larger", "smaller", "xx-large", "bolder", "lighter", "700", "1.5", "150%", "super", "sub",
    "top", "middle", "text-bottom", "12pt", "3a", "536870912", "-536870912", "optimizeSpeed",
    "ja", "1e30", "nan", "-1e30px", "normal"};

// The open field holds a whole start tag, from its angle bracket to the closing one. The children
// are indices into the tree vector, since pointers would dangle when that vector grows.
struct Element {
  std::string open;
  std::vector<size_t> children;
};

using layout_fuzz::Reader;

// Neither the listed values nor the character set passed here holds an apostrophe, ampersand or
// less-than sign, which would break the single-quoted attribute that the result is put into.
std::string value(Reader& in) {
  return layout_fuzz::pickValue(in, kValues, 200, "abcdefghijklmnopqrstuvwxyz0123456789 .%#-", 12);
}

// The end tag's name is cut from the start tag up to the first space or angle bracket: in
// "<atf:block width='0'>" that is position 10, so substr(1, 9) gives "atf:block". Elements still
// open when the input ran out are closed here too, so tags always nest. Recursion is at most 40
// deep, the limit on path.
void write(const std::vector<Element>& tree, size_t index, std::string& xml) {
  xml += tree[index].open;
  for (size_t child : tree[index].children) write(tree, child, xml);
  const size_t space = tree[index].open.find_first_of(" >");
  xml += "</" + tree[index].open.substr(1, space - 1) + ">";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // First pass: the tree, and the operations with the child each push takes.
  enum Op : uint8_t { kPush, kPop, kCheckpoint, kRestore, kArea, kBreak, kIncrement };
  // Steps are recorded first because the document can be parsed only when its tree is complete. A
  // push reads the argument as a child position and a break as level and flag; the other
  // operations leave it unread.
  struct Step {
    Op op;
    uint8_t argument;
  };
  std::vector<Element> tree{{"<atf:root xmlns:atf='http://ns.trelvik.com/2004/atf'>", {}}};
  // Indices of the elements now open, from the root down. The root is never popped, so back()
  // always has a parent to give.
  std::vector<size_t> path{0};
  std::vector<Step> steps;
  Reader in{data, size};
  while (in.more() && steps.size() < 2000) {
    const uint8_t op = in.next() % 8;
    if (op <= 1 && path.size() < 40) {
      Element element{std::string("<atf:") + kElements[in.next() % std::size(kElements)], {}};
      for (int n = in.next() % 4; n > 0; --n) {
        element.open += std::string(" ") + kProperties[in.next() % std::size(kProperties)] + "='" +
                        value(in) + "'";
      }
      element.open += ">";
      // The new element's index is noted before it is appended, while the tree's size still equals
      // that index.
      tree[path.back()].children.push_back(tree.size());
      steps.push_back({kPush, static_cast<uint8_t>(tree[path.back()].children.size() - 1)});
      path.push_back(tree.size());
      tree.push_back(std::move(element));
    } else if (op == 2 && path.size() > 1) {
      path.pop_back();
      steps.push_back({kPop, 0});
    } else if (op >= 3) {
      // Values 3 to 7 map to kCheckpoint to kIncrement, one below the drawn number because both 0
      // and 1 stand for a push.
      steps.push_back({static_cast<Op>(op - 1), in.next()});
    }
  }
  std::string xml;
  write(tree, 0, xml);
  // A repeated attribute name makes the document unreadable: nothing to walk.
  layout::test::ParsedDocument document = layout::test::parseLayoutDocument(xml);
  mdom::Node root = document.root;
  if (root.isNull()) return 0;
  root.traversal()->moveToChild(root, 0, true);
  if (root.isNull()) return 0;

  layout::test::TestEnvironment environment;
  layout::test::SquareTextEngine square;
  layout::TextEngines engines{&square, &square};
  {
    // The environment and the text engine are handed over by address, so they are declared outside
    // this block and outlive the context.
    layout::LayoutContext context(&environment, engines, false, 0, nullptr);
    context.pushElement(root, 0);
    context.areas().openArea(xda::nameIdOf(xda::kRvtGroup), 0, 0, -1, layout::kContainerArea);
    layout::ContextCheckpoint checkpoint;
    // Mirrors the context's element stack: nodes[level] is the node at that depth, and the size is
    // depth plus one. A push looks for its child under the last entry.
    std::vector<mdom::Node> nodes{root};
    for (const Step& step : steps) {
      switch (step.op) {
        case kPush: {
          mdom::Node child = nodes.back();
          child.traversal()->moveToChild(child, step.argument, true);
          // After a restore the walk may stand at another element than the one the step was
          // recorded for, which may have no such child; the input ends there.
          if (child.isNull()) return 0;
          context.pushElement(child, step.argument);
          nodes.push_back(child);
          break;
        }
        case kPop:
          // Restores can leave fewer elements open than the recorded pops expect, so the root is
          // kept from being popped.
          if (context.elements().depth() > 0) context.popElement();
          nodes.resize(static_cast<size_t>(context.elements().depth() + 1));
          break;
        case kCheckpoint:
          context.saveCheckpoint(&checkpoint);
          break;
        case kRestore:
          // A restore can come before any checkpoint was saved, so nodes is rebuilt from the
          // context's frames only when the call reports success.
          if (context.restoreCheckpoint(&checkpoint)) {
            nodes.resize(1);
            for (int32_t level = 1; level <= context.elements().depth(); ++level)
              nodes.push_back(context.elements().frame(level).node);
          }
          break;
        case kArea:
          context.areas().openContainerArea(0, -1, -1);
          break;
        case kBreak:
          // The remainder keeps the level between 0 and the current depth, and the top bit is the
          // flag: argument 0x83 (131) at depth 4 gives level 1 and true.
          context.breakAreasAbove(step.argument % (context.elements().depth() + 1), (step.argument & 0x80) != 0);
          break;
        case kIncrement:
          context.counters().increment(uft::String::atomFromCString(""));
          break;
      }
      // A depth of -1 would make the next break step divide by zero, so the walk stops first.
      if (context.elements().depth() < 0) break;
    }
    float height = 0;
    float fontSize = 0;
    if (context.elements().depth() >= 0) context.lineHeight(&height, &fontSize);
  }
  return 0;
}
