// Style text through the style-sheet service: the input's parts, split at
// NUL bytes, are the text of a style element, a style attribute and the
// sheet that the owner delivers for every sheet the document asks for (the
// user sheet, linked sheets, imports); afterwards every element's styled
// properties are read through the expanded layer.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../../tests/definitions/page_owner.h"
#include "definitions/element_definition_table.h"
#include "dom/korvel_dom.h"
#include "dom/parse_error.h"
#include "dom/traversal.h"
#include "expansion/binding_pass.h"
#include "expansion/document_processor.h"
#include "foundation/buffer.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "stylesheets/style_sheet_service.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/element_definitions.h"

namespace {

std::vector<std::string> parts(const uint8_t* data, size_t size) {
  std::vector<std::string> out(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && out.size() < 3) {
      out.emplace_back();
    } else {
      out.back().push_back(static_cast<char>(data[i]));
    }
  }
  out.resize(3);
  return out;
}

// Text safe inside a CDATA section.
std::string cdata(std::string text) {
  for (size_t at; (at = text.find("]]>")) != std::string::npos;) text.replace(at, 3, "]] >");
  return text;
}

constexpr int32_t kProperties[] = {14, 18, 45, 57, 59, 60, 62, 77, 132, 134, 157};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const xda::ExpansionServices services = [] {
    xda::ExpansionServices made;
    xda::addElementDefinitions(made);
    xda::addStyleSheetService(made);
    return made;
  }();
  if (size > 16384) return 0;
  std::vector<std::string> text = parts(data, size);
  std::string xml =
      "<html xmlns='http://www.w3.org/1999/xhtml'><head><link rel='stylesheet' href='a.css'/>"
      "<style><![CDATA[" + cdata(text[0]) + "]]></style></head>"
      "<body><div id='d' class='c'><p>x<span>y</span></p><p class='c'/></div></body></html>";
  std::unique_ptr<mdom::KorvelDOM> dom(mdom::KorvelDOM::create(0, 0));
  xda::test::PageOwner owner(600, 800);
  auto processor = std::make_unique<xda::Processor>(services);
  processor->setOwner(&owner);
  processor->attachSourceDOM(dom.get());
  uft::Value base = uft::URL::parse(uft::String::fromCString("epub://book/OEBPS/ch.xhtml"));
  dom->begin(&base);
  mdom::ParseError error;
  if (!dom->write(nullptr, xml.data(), static_cast<int>(xml.size()), &error, nullptr) ||
      !dom->write(nullptr, nullptr, 0, &error, nullptr)) {
    processor.reset();
    return 0;
  }
  mdom::Node root;
  dom->getRootNode(&root);
  mdom::Node p = root;
  for (int index : {0, 1, 0, 0}) {
    p.traversal()->moveToChild(p, index, true);
    if (p.isNull()) break;
  }
  if (!p.isNull()) {
    p.traversal()->setAttribute(p, xda::attributeConfig(7), uft::String::fromCString(text[1].c_str()));
  }
  processor->documentLoad().attachUserStyleSheet(root);
  // Every sheet asked for gets the third part, imports too, a bounded
  // number of times.
  uft::Value sheet = uft::Buffer::fromBytes(text[2].data(), static_cast<uint32_t>(text[2].size()));
  for (size_t i = 0; i < owner.requests.size() && i < 24; ++i) {
    xda::notifyResourceLoaded(*processor, owner.requests[i].node, sheet, owner.requests[i].url,
                              uft::Value());
  }
  mdom::Node current;
  int flags = mdom::kStepStart | mdom::kStepReportEntries | mdom::kStepElements;
  for (;;) {
    flags = root.traversal()->step(root, &current, flags);
    if ((flags & mdom::kStepDone) != 0 || current.isNull()) break;
    mdom::Node expanded = processor->expandedNodeOf(current);
    if (expanded.isNull()) continue;
    for (int32_t ordinal : kProperties) {
      uft::Value value;
      expanded.traversal()->getAttribute(&value, expanded, xda::attributeConfig(ordinal));
    }
  }
  processor.reset();
  return 0;
}
