// The geometry of every shape and viewport of the SVG documents of
// svg-in-spine.epub, read from the expanded tree (paths of rvt:shape, the
// viewport transform of each SVG root's page group) against a computation
// written here after SVG 1.1 (the viewBox rules of 7.8, the four-arc form of
// circles, plain rectangles) from the attributes that Python's own XML
// parser reads (svg_geometry_oracle.py).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../test_io.h"
#include "definitions_test_util.h"
#include "style/svg_matrix.h"
#include "style/svg_path.h"
#include "vocabulary/known_name_table.h"

namespace xda {
namespace {

#ifdef BOOKENGINE_CORPUS_DIR

constexpr double kKappa = 0.5522848;
constexpr double kView = 500;  // the view's width and height

// A length in user units: a percentage of the view, anything else its number.
double length(const std::string& text, double missing) {
  if (text.empty()) return missing;
  double number = std::strtod(text.c_str(), nullptr);
  return text.back() == '%' ? number * kView / 100 : number;
}

// "d" of a circle: from the top, clockwise, one cubic arc a quarter.
std::vector<double> circlePath(double cx, double cy, double r) {
  double k = kKappa * r;
  return {cx,     cy - r, cx + k, cy - r, cx + r, cy - k, cx + r, cy,     cx + r,
          cy + k, cx + k, cy + r, cx,     cy + r, cx - k, cy + r, cx - r, cy + k,
          cx - r, cy,     cx - r, cy - k, cx - k, cy - r, cx,     cy - r};
}

// "d" of a rectangle without rounded corners.
std::vector<double> rectPath(double x, double y, double w, double h) {
  return {x, y, x + w, y, x + w, y + h, x, y + h};
}

// The viewBox-to-viewport matrix of SVG 1.1, 7.8, for a viewport at (x, y)
// of w by h and the viewBox and preserveAspectRatio texts.
std::vector<double> viewportMatrix(double x, double y, double w, double h,
                                   const std::string& viewBox, const std::string& aspect) {
  std::istringstream box(viewBox);
  double vx = 0, vy = 0, vw = 0, vh = 0;
  char comma;
  for (double* v : {&vx, &vy, &vw, &vh}) {
    box >> *v;
    if (box.peek() == ',') box >> comma;
  }
  std::istringstream words(aspect);
  std::string align = "xMidYMid", meetOrSlice = "meet", word;
  if (words >> word && word == "defer") words >> word;
  if (!word.empty() && word != "defer") align = word;
  if (words >> word) meetOrSlice = word;
  double sx = w / vw, sy = h / vh;
  if (align != "none") sx = sy = meetOrSlice == "slice" ? std::max(sx, sy) : std::min(sx, sy);
  double tx = x - vx * sx, ty = y - vy * sy;
  if (align != "none") {
    std::string ax = align.substr(1, 3), ay = align.substr(5, 3);
    tx += ax == "Min" ? 0 : ax == "Mid" ? (w - vw * sx) / 2 : w - vw * sx;
    ty += ay == "Min" ? 0 : ay == "Mid" ? (h - vh * sy) / 2 : h - vh * sy;
  }
  return {sx, 0, 0, sy, tx, ty};
}

std::vector<double> coordinates(const uft::Value& path) {
  const svg::Path* payload = svg::Path::fromValue(path);
  return payload != nullptr ? std::vector<double>(payload->coordinates.begin(),
                                                  payload->coordinates.end())
                            : std::vector<double>{};
}

std::vector<double> matrixOf(const uft::Value& value) {
  const svg::Matrix* m = svg::Matrix::fromValue(value);
  if (m == nullptr) return {};
  return {m->a, m->b, m->c, m->d, m->e, m->f};
}

// Equal within 1e-4 of the larger of 1 and the value (single precision
// carries about seven digits).
void expectNear(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i], want[i], 1e-4 * std::max(1.0, std::fabs(want[i]))) << "at " << i;
  }
}

// The attributes the oracle read of one element: name to text.
using Attributes = std::map<std::string, std::string>;

std::string textOf(const Attributes& attributes, const char* name) {
  auto found = attributes.find(name);
  return found != attributes.end() ? found->second : std::string();
}

// The expanded nodes that stand for the source's circles, rects and SVG
// viewports, in document order, by source kind.
void collect(test::Book& book, const mdom::Node& node,
             std::map<std::string, std::vector<mdom::Node>>& found) {
  mdom::Traversal* t = node.traversal();
  int type = t->nodeType(node);
  bool shape = type == static_cast<int>(nameIdOf(kRvtShape));
  if (shape || type == static_cast<int>(nameIdOf(kRvtGroup))) {
    mdom::Node inner = book.processor->splicerDOM()->innerNodeOf(node, nullptr);
    std::string kind = test::localName(book.processor->sourceNodeOf(inner));
    if (shape ? kind == "circle" || kind == "rect" : kind == "svg") found[kind].push_back(node);
  }
  mdom::Node child = node;
  t->moveToChild(child, 0, true);
  for (; !child.isNull(); child.traversal()->moveToSibling(child, 1, true)) {
    collect(book, child, found);
  }
}

// The value the expanded node shows against the one computed from the
// source attributes.
void check(const std::string& kind, const mdom::Node& node, const Attributes& source) {
  auto a = [&](const char* name) { return textOf(source, name); };
  if (kind == "circle") {
    expectNear(coordinates(test::attribute(node, 290)),
               circlePath(length(a("cx"), 0), length(a("cy"), 0), length(a("r"), kView)));
  } else if (kind == "rect") {
    ASSERT_TRUE(a("rx").empty() && a("ry").empty()) << "rounded corners are not computed here";
    expectNear(coordinates(test::attribute(node, 290)),
               rectPath(length(a("x"), 0), length(a("y"), 0), length(a("width"), kView),
                        length(a("height"), kView)));
  } else {
    expectNear(matrixOf(test::attribute(node, 289)),
               viewportMatrix(length(a("x"), 0), length(a("y"), 0), length(a("width"), kView),
                              length(a("height"), kView), a("viewBox"),
                              a("preserveAspectRatio")));
  }
}

TEST(SvgGeometryTest, ShapesAndViewportsOfTheCorpusAgreeWithTheSvgRules) {
  const std::string oracle = std::string("python3 '") + BOOKENGINE_TEST_DATA +
                             "/../definitions/svg_geometry_oracle.py' '" +
                             BOOKENGINE_CORPUS_DIR + "/epub/svg-in-spine.epub'";
  std::istringstream lines(testio::commandOutput(oracle));
  // Member name to its elements' kinds and attributes, in document order.
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, Attributes>>>> members;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    if (line[0] != '\t') {
      members.push_back({line, {}});
      continue;
    }
    std::istringstream words(line.substr(1));
    std::string kind, pair;
    words >> kind;
    Attributes attributes;
    while (words >> pair) {
      size_t equals = pair.find('=');
      std::string value = pair.substr(equals + 1);
      std::replace(value.begin(), value.end(), ',', ' ');
      attributes[pair.substr(0, equals)] = value;
    }
    members.back().second.push_back({kind, attributes});
  }
  std::map<std::string, int> checked;
  for (const auto& [name, elements] : members) {
    SCOPED_TRACE(name);
    test::Book document(testio::commandOutput(oracle + " '" + name + "'"), 500, 500);
    std::map<std::string, std::vector<mdom::Node>> found;
    collect(document, document.splicedRoot(), found);
    std::map<std::string, size_t> next;
    for (const auto& [kind, attributes] : elements) {
      size_t index = next[kind]++;
      SCOPED_TRACE(kind + " " + std::to_string(index));
      ASSERT_LT(index, found[kind].size());
      check(kind, found[kind][index], attributes);
      ++checked[kind];
    }
    for (const auto& [kind, nodes] : found) EXPECT_EQ(nodes.size(), next[kind]) << kind;
  }
  // Six documents with an SVG root each; three circles and two rectangles.
  EXPECT_EQ(members.size(), 6u);
  EXPECT_EQ(checked, (std::map<std::string, int>{{"circle", 3}, {"rect", 2}, {"svg", 6}}));
}

#endif  // BOOKENGINE_CORPUS_DIR

}  // namespace
}  // namespace xda
