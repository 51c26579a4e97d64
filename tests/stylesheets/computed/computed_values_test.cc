// Computed values of every element of the content documents of corpus
// books, with their own sheets, against headless chromium's
// getComputedStyle (computed_values_oracle.py) at a 16px root font on a
// screen: the layout context walks each document's styled tree the way the
// layout does, its containing widths taken from chromium's, and every
// value must agree but for the differences listed with their reasons.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../../definitions/definitions_test_util.h"
#include "../../layout/laid_out_services.h"
#include "../../layout/layout_stand_ins.h"
#include "../../style/style_test_util.h"
#include "expansion/binding_pass.h"
#include "foundation/buffer.h"
#include "foundation/url.h"
#include "layout/box_records.h"
#include "layout/layout_context.h"
#include "style/css_color.h"
#include "stylesheets/style_sheet_service.h"
#include "vocabulary/known_name_services.h"

#ifdef BOOKENGINE_CORPUS_DIR
namespace xda {
namespace {

using css::testing::lines;
using css::testing::readFile;
using css::testing::runCommand;

// One element as chromium computes it.
struct Computed {
  std::string name;
  float containingWidth = 0;
  std::map<std::string, std::string> values;
};

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", std::round(value * 100) / 100);
  return text;
}

// Document path -> its elements from the body down, in document order.
std::map<std::string, std::vector<Computed>> chromiumValues(const std::string& book, const std::string& folder) {
  std::map<std::string, std::vector<Computed>> documents;
  for (const std::string& line : lines(
           runCommand("/usr/bin/python3 " BOOKENGINE_TEST_DATA "/../stylesheets/computed/computed_values_oracle.py '" +
                      book + "' " + folder),
           false)) {
    std::istringstream fields(line);
    std::string path, field;
    Computed element;
    if (!std::getline(fields, path, '\t') || !std::getline(fields, element.name, '\t') ||
        !std::getline(fields, field, '\t')) {
      continue;
    }
    element.containingWidth = std::stof(field);
    while (std::getline(fields, field, '\t')) {
      size_t equals = field.find('=');
      element.values[field.substr(0, equals)] = field.substr(equals + 1);
    }
    documents[path].push_back(element);
  }
  return documents;
}

std::string colour(const uft::Value& value) {
  const css::RGBColor* rgb = css::RGBColor::fromValue(value);
  return number(std::round(rgb->red * 255)) + "," + number(std::round(rgb->green * 255)) + "," +
         number(std::round(rgb->blue * 255)) + ",1";
}

// The engine's values of the element on top of the context: lengths as the
// layout context resolves them; keywords and colours as the element
// declares them (the splicing layer's cascade), else for the inherited ones
// the parent's (`parent`, empty at the root).
std::map<std::string, std::string> engineValues(layout::LayoutContext& context,
                                                const std::map<std::string, std::string>& parent) {
  auto property = [&](const char* name) {
    uft::Value value;
    const mdom::Node& node = context.elements().top().node;
    node.traversal()->getAttribute(&value, node, propertyConfigForName(uft::String::atomFromCString(name)));
    return value;
  };
  std::map<std::string, std::string> values;
  const struct {
    const char* name;
    bool inherited;
    const char* initial;
  } kKeywords[] = {{"display", false, "inline"},    {"font-weight", true, "400"},
                   {"font-style", true, "normal"},  {"text-align", true, "start"},
                   {"white-space", true, "normal"}, {"list-style-type", true, "disc"},
                   {"color", true, "0,0,0,1"},      {"background-color", false, "0,0,0,0"}};
  for (const auto& keyword : kKeywords) {
    const uft::Value value = property(keyword.name);
    std::string text = css::RGBColor::isColor(value) ? colour(value) : value.isNull() ? "" : test::text(value);
    if (text == "inherit" || (text.empty() && keyword.inherited)) {
      auto found = parent.find(keyword.name);
      text = found != parent.end() ? found->second : "";
    }
    if (text.empty() || text == "transparent" || (text == "none" && keyword.name[0] == 'b')) text = keyword.initial;
    values[keyword.name] = text;
  }
  const std::string& weight = values["font-weight"];
  if (weight == "normal") values["font-weight"] = "400";
  if (weight == "bold") values["font-weight"] = "700";
  values["font-size"] = number(context.currentFontSize());
  const char* sides[] = {"top", "right", "bottom", "left"};
  for (const char* box : {"margin", "padding"}) {
    const layout::Insets* insets =
        layout::Insets::fromValue(std::string(box) == "margin" ? context.margins() : context.paddings());
    const float lengths[] = {insets ? insets->top : 0, insets ? insets->right : 0, insets ? insets->bottom : 0,
                             insets ? insets->left : 0};
    for (int i = 0; i < 4; ++i) values[std::string(box) + "-" + sides[i]] = number(lengths[i]);
  }
  const uft::Value indentConfig = propertyConfigForName(uft::String::atomFromCString("text-indent"));
  values["text-indent"] =
      number(context.resolvePropertyLength(indentConfig, context.elements().getProperty(indentConfig), false));
  return values;
}

// A difference that the engine makes on purpose or knowingly: the
// properties (prefixes: "margin-" is every side), the elements and the
// book ("*" for any), the engine's and chromium's values ("*" for any; "~"
// as the engine's value: within a pixel of chromium's). Each element named
// must still differ so in some book, or the entry fails.
struct Deviation {
  const char* property;  // blank-separated prefixes
  const char* elements;  // blank-separated local names
  const char* book;
  const char* engine;
  const char* chromium;
};

const Deviation kDeviations[] = {
    // Relative lengths of boxes are rounded to whole pixels.
    {"margin-", "*", "*", "~", "*"},
    {"padding-", "*", "*", "~", "*"},
    // Built-in styles (tests/definitions/xhtml_styles_test.cc): vertical
    // margins of CSS 2.1's appendix D (1.12em where chromium has 1em; the
    // headings' own), cells without padding,
    // links blue, images inline blocks.
    {"margin-top margin-bottom", "p blockquote ol", "*", "18", "16"},
    {"margin-top margin-bottom", "h2", "childrens-literature georgia-cfi", "18", "19.92"},
    {"margin-top margin-bottom", "h2", "moby-dick", "16", "17.66"},
    {"margin-top margin-bottom", "h3", "*", "16", "18.72"},
    {"margin-top margin-bottom", "h4", "childrens-literature", "18", "21.28"},
    {"margin-top margin-bottom", "h5", "childrens-literature", "20", "22.18"},
    {"padding-", "td", "*", "0", "1"},
    {"color", "a img", "*", "0,0,255,1", "0,0,238,1"},
    {"display", "img", "*", "inline-block", "inline"},
    {"display", "script", "*", "inline", "none"},
    // A float keeps its declared display; CSS makes it a block.
    {"display", "span", "wasteland", "inline", "block"},
    // Relative weights stay keywords.
    {"font-weight", "*", "*", "lighter", "100"},
    // The nav's own script removes the `hidden` attribute of its nested
    // lists, and chromium runs it; the engine runs no script, so they stay
    // hidden. (Its landmarks and page-list navs are hidden both ways now.)
    {"display", "ol", "childrens-literature", "none", "block"},
    // "smaller" steps down the scale of the size keywords, in whole pixels.
    {"font-size", "span", "childrens-literature", "13", "13.33"},
    // An inherited text-indent in em is resolved at the inheriting element's
    // font size, not at the declaring one's.
    {"text-indent", "span", "childrens-literature", "16.25", "20"},
};

bool listed(const Deviation& d, const std::string& property, const std::string& element, const std::string& book,
            const std::string& engine, const std::string& chromium) {
  auto anyOf = [](const char* list, const std::string& word) {
    if (std::string(list) == "*") return true;
    std::istringstream words(list);
    for (std::string w; words >> w;) {
      if (w == word) return true;
    }
    return false;
  };
  std::istringstream prefixes(d.property);
  bool named = false;
  for (std::string prefix; !named && prefixes >> prefix;) named = property.compare(0, prefix.size(), prefix) == 0;
  if (!named) return false;
  if (!anyOf(d.elements, element) || !anyOf(d.book, book)) return false;
  if (std::string(d.engine) == "~") {
    if (std::fabs(std::stod(engine) - std::stod(chromium)) >= 1) return false;
  } else if (!anyOf(d.engine, engine)) {
    return false;
  }
  return anyOf(d.chromium, chromium);
}

struct Comparison {
  std::string book;
  int compared = 0;
  std::map<std::string, int> listedDeviations;  // "property engine chromium element" -> count
  std::map<std::string, int> usedDeviations;    // "index element" -> count
  std::map<std::string, int> unlisted;
};

// Compares element (a source node; ordinal among its siblings) and its
// descendants, read through the spliced traversal, with
// chromium's elements from index *next on.
void compareElement(layout::LayoutContext& context, const mdom::Node& element, mdom::Traversal* spliced, int ordinal,
                    const std::map<std::string, std::string>& parent, const std::vector<Computed>& theirs, size_t* next,
                    Comparison* comparison) {
  ASSERT_LT(*next, theirs.size()) << "more elements than chromium's";
  const Computed& computed = theirs[(*next)++];
  ASSERT_EQ(test::localName(element), computed.name);
  context.elements().setBases(context.elements().depth(), computed.containingWidth,
                              context.elements().top().blockBase());
  context.pushElement(mdom::Node(element.handle(), spliced), ordinal);
  const std::map<std::string, std::string> values = engineValues(context, parent);
  for (const auto& [name, value] : values) {
    ++comparison->compared;
    const std::string& chromium = computed.values.at(name);
    if (value == chromium) continue;
    const std::string key = comparison->book + " " + computed.name + " " + name + " " + value + " " + chromium;
    bool known = false;
    for (size_t i = 0; i < std::size(kDeviations); ++i) {
      if (!listed(kDeviations[i], name, computed.name, comparison->book, value, chromium)) continue;
      known = true;
      ++comparison->usedDeviations[std::to_string(i) + " " + computed.name];
    }
    ++(known ? comparison->listedDeviations : comparison->unlisted)[key];
  }
  mdom::Node child = element;
  child.traversal()->moveToChild(child, 0, true);
  for (int i = 0; !child.isNull(); ++i, child.traversal()->moveToSibling(child, 1, true)) {
    compareElement(context, child, spliced, i, values, theirs, next, comparison);
  }
  context.popElement();
}

// The element child of node of the given local name, or the null node.
mdom::Node childNamed(const mdom::Node& node, const char* name) {
  mdom::Node child = node;
  child.traversal()->moveToChild(child, 0, true);
  while (!child.isNull() && test::localName(child) != name) child.traversal()->moveToSibling(child, 1, true);
  return child;
}

TEST(ComputedValuesTest, CorpusChaptersAgreeWithChromium) {
  if (runCommand("chromium --version >/dev/null 2>&1 && echo yes") != "yes\n") {
    GTEST_SKIP() << "chromium missing";
  }
  // Read as the library reads them: with the style sheets, the text code
  // and the layout engine.
  xda::ExpansionServices services = layout::test::laidOutServices();
  addStyleSheetService(services);
  layout::test::SquareTextEngine quality, wordBased;
  layout::TextEngines engines;
  engines.quality = &quality;
  engines.wordBased = &wordBased;
  Comparison comparison;
  for (const char* name : {"moby-dick", "wasteland", "childrens-literature", "georgia-cfi", "epub2-metamorphosis"}) {
    SCOPED_TRACE(name);
    comparison.book = name;
    const std::string folder = testio::scratchPath(std::string("computed-") + name);
    runCommand("rm -rf '" + folder + "'");
    auto documents = chromiumValues(std::string(BOOKENGINE_CORPUS_DIR) + "/epub/" + name + ".epub", folder);
    EXPECT_FALSE(documents.empty());
    for (const auto& [path, theirs] : documents) {
      SCOPED_TRACE(path);
      const std::string url = "epub://book/" + path;
      test::Book doc(readFile(folder + "/" + path), 600, 800, url.c_str(), services);
      mdom::Node root;
      doc.dom->getRootNode(&root);
      doc.processor->setRootFontSize(16);
      doc.processor->documentLoad().attachUserStyleSheet(root);
      // The owner serves the package's files, the sheets' imports too.
      for (size_t i = 0; i < doc.owner.requests.size() && i < 32; ++i) {
        std::string wanted = test::text(uft::URL::text(doc.owner.requests[i].url));
        std::string file = wanted.compare(0, 12, "epub://book/") == 0 ? readFile(folder + "/" + wanted.substr(12)) : "";
        notifyResourceLoaded(*doc.processor, doc.owner.requests[i].node,
                             uft::Buffer::fromBytes(file.data(), static_cast<uint32_t>(file.size())),
                             doc.owner.requests[i].url, uft::Value());
      }
      // Source elements seen through the splicing layer, which answers
      // their styled values.
      mdom::Node html = childNamed(root, "html");
      mdom::Node body = childNamed(html, "body");
      ASSERT_FALSE(body.isNull());
      layout::LayoutContext context(doc.processor.get(), engines, false, -1, nullptr);
      const mdom::Node splicedDocument = doc.splicedRoot();
      mdom::Traversal* spliced = splicedDocument.traversal();
      context.pushElement(mdom::Node(html.handle(), spliced), 0);
      size_t next = 0;
      const std::map<std::string, std::string> htmlValues = engineValues(context, {});
      compareElement(context, body, spliced, 1, htmlValues, theirs, &next, &comparison);
      EXPECT_EQ(next, theirs.size());
    }
    runCommand("rm -rf '" + folder + "'");
  }
  int deviations = 0;
  for (const auto& [key, count] : comparison.listedDeviations) deviations += count;
  std::printf("%d values compared, %d listed deviations\n", comparison.compared, deviations);
  EXPECT_GT(comparison.compared, 100000);
  for (const auto& [key, count] : comparison.unlisted) ADD_FAILURE() << count << " × " << key;
  // Each listed element of each deviation must still differ somewhere.
  for (size_t i = 0; i < std::size(kDeviations); ++i) {
    const Deviation& d = kDeviations[i];
    std::istringstream elements(d.elements);
    for (std::string element; elements >> element;) {
      if (element == "*" || comparison.usedDeviations.count(std::to_string(i) + " " + element) != 0) continue;
      ADD_FAILURE() << "no longer differs: " << d.property << " of " << element << " in " << d.book << ", "
                    << d.engine << " here, " << d.chromium << " in chromium";
    }
  }
}

}  // namespace
}  // namespace xda
#endif
