// XPath parsing and evaluation on arbitrary text: the first line is the
// expression, the rest a small document (a fixed one when it does not
// parse). The expression is printed, converted to every result type and
// iterated (a bounded number of nodes).
#include <cstdint>
#include <memory>
#include <string>

#include "dom/korvel_dom.h"
#include "dom/parse_error.h"
#include "dom/traversal.h"
#include "dom/xpath/context.h"
#include "dom/xpath/parser.h"
#include "foundation/predefined_atoms.h"

namespace {

constexpr size_t kMaxDocument = 512;
constexpr int kMaxNodes = 256;
const char kFallback[] =
    "<r xmlns:p='urn:p' xml:lang='en'><a id='x' class='k j'>t<b/>u</a><!--c--><?pi d?>"
    "<p:a n='1'>2</p:a><a id='y'/></r>";

std::unique_ptr<mdom::KorvelDOM> parse(const std::string& text, mdom::Node* root) {
  std::unique_ptr<mdom::KorvelDOM> dom(mdom::KorvelDOM::create(0, 0));
  mdom::ParseError error;
  bool ok = dom->write(nullptr, text.data(), static_cast<int>(text.size()), &error, nullptr) &&
            dom->write(nullptr, nullptr, 0, &error, nullptr);
  if (!ok) return nullptr;
  dom->getRootNode(root);
  return dom;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t newline = input.find('\n');
  std::string expression = input.substr(0, newline);
  std::string document = newline == std::string::npos ? "" : input.substr(newline + 1);
  if (document.size() > kMaxDocument) document.resize(kMaxDocument);
  // The root node goes before its document.
  std::unique_ptr<mdom::KorvelDOM> dom;
  mdom::Node root;
  dom = parse(document, &root);
  if (!dom) dom = parse(kFallback, &root);

  xpath::Parser parser(expression.c_str(), nullptr);
  if (!parser.parse()) return 0;
  uft::Value compiled = parser.result();
  (void)compiled.toString();
  for (uft::AtomIndex type : {uft::atoms::k_string, uft::atoms::k_number, uft::atoms::k_boolean}) {
    xpath::Context context(root, 1, nullptr);
    uft::Value out;
    root.traversal()->convertValue(&out, compiled, root, &context, uft::predefinedAtom(type));
    (void)out.toString();
  }
  xpath::Context context(root, 1, nullptr);
  mdom::Node cursor;
  for (int n = 0; n < kMaxNodes && root.traversal()->nextValueNode(compiled, &context, &cursor);
       ++n) {
  }
  root.traversal()->endValueNodes(compiled, &context);
  return 0;
}
