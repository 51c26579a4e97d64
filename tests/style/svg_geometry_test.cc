/*
 * Checks the SVG geometry code from the bottom up: matrices, then the parsers for transforms, view
 * boxes, paths and point lists, and last the functions that turn attribute values into paths and
 * matrices. Most tests parse a short text and compare the numbers or the normalised text of the
 * result. Path normalisation is also run against a Python script, which gets the same paths
 * through a pipe. The value functions take their percentages and missing sizes from a fixed
 * context of 200 by 200.
 */
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "style_test_util.h"

#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/value_parsers.h"
#include "style/css_length.h"
#include "style/svg_matrix.h"
#include "style/svg_path.h"
#include "style/svg_rect.h"
#include "style/svg_transform_list.h"
#include "style/svg_value_functions.h"
#include "style/svg_value_parsers.h"

namespace svg {
namespace {

using uft::Value;
using css::testing::textOf;

Value str(const char* text) { return uft::String::fromCString(text); }
// Parses with a null first argument. The tests recognise rejected input by the null value that
// comes back.
Value parse(uft::ValueParser* parser, const char* text) { return parser->parse(nullptr, str(text)); }

// Letters and numbers of a normalised path text, for numeric comparison.
struct Parsed {
  std::vector<std::string> letters;
  std::vector<double> numbers;
};
// Expects commands and numbers separated by blanks, as in "M 1 0.5"; a joined "M1" would be taken
// whole as a letter.
Parsed split(const std::string& text) {
  Parsed parsed;
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    // The cast matters because isalpha is undefined for negative char values. Words that do not
    // start with a letter must be numbers, or stod throws.
    if (std::isalpha(static_cast<unsigned char>(word[0]))) {
      parsed.letters.push_back(word);
    } else {
      parsed.numbers.push_back(std::stod(word));
    }
  }
  return parsed;
}

void expectSamePath(const std::string& got, const std::string& want) {
  Parsed a = split(got);
  Parsed b = split(want);
  EXPECT_EQ(a.letters, b.letters) << got << " vs " << want;
  // An assertion, because the loop below indexes both lists by the size of the first.
  ASSERT_EQ(a.numbers.size(), b.numbers.size()) << got << " vs " << want;
  for (size_t i = 0; i < a.numbers.size(); ++i) {
    // The tolerance grows with the value: 0.001 around zero, about 0.041 for a wanted 40.
    EXPECT_NEAR(a.numbers[i], b.numbers[i], 1e-3 * (1 + std::fabs(b.numbers[i]))) << got;
  }
}

// The six values are in SVG order: x' = a*x + c*y + e and y' = b*x + d*y + f. The translation part
// gets a wider tolerance than the other four.
void expectMatrix(const Matrix& m, float a, float b, float c, float d, float e, float f) {
  EXPECT_NEAR(m.a, a, 1e-5);
  EXPECT_NEAR(m.b, b, 1e-5);
  EXPECT_NEAR(m.c, c, 1e-5);
  EXPECT_NEAR(m.d, d, 1e-5);
  EXPECT_NEAR(m.e, e, 1e-4);
  EXPECT_NEAR(m.f, f, 1e-4);
}

TEST(SvgMatrixTest, OrderOfApplication) {
  Matrix scale(2, 0, 0, 2, 0, 0);
  Matrix shift(1, 0, 0, 1, 10, 0);
  // postMultiply: the argument is applied first (shift, then scale).
  Matrix post = scale;
  // The point (1, 1) is shifted to (11, 1) and then scaled to (22, 2).
  post.postMultiply(shift);
  float x = 1;
  float y = 1;
  post.transformPoint(&x, &y);
  EXPECT_FLOAT_EQ(x, 22);
  EXPECT_FLOAT_EQ(y, 2);
  // preMultiply: the receiver is applied first (scale, then shift).
  Matrix pre = scale;
  // The point (1, 1) is scaled to (2, 2) and then shifted to (12, 2).
  pre.preMultiply(shift);
  x = 1;
  y = 1;
  pre.transformPoint(&x, &y);
  EXPECT_FLOAT_EQ(x, 12);
  EXPECT_FLOAT_EQ(y, 2);
  EXPECT_EQ(Matrix(), Matrix(1, 0, 0, 1, 0, 0));
}

TEST(SvgMatrixTest, Invert) {
  Matrix m(2, 1, -1, 3, 5, -7);
  Matrix inverse;
  ASSERT_TRUE(m.invert(&inverse));
  float x = 3;
  float y = 4;
  // The point (3, 4) goes to (2*3 - 4 + 5, 3 + 3*4 - 7) = (7, 8), and the inverse has to bring it
  // back.
  m.transformPoint(&x, &y);
  inverse.transformPoint(&x, &y);
  EXPECT_NEAR(x, 3, 1e-5);
  EXPECT_NEAR(y, 4, 1e-5);
  // A singular matrix reports failure and leaves the output alone.
  Matrix untouched(9, 9, 9, 9, 9, 9);
  // The determinant is 1*4 - 2*2 = 0. The nines would show any write to the output.
  EXPECT_FALSE(Matrix(1, 2, 2, 4, 0, 0).invert(&untouched));
  EXPECT_EQ(untouched, Matrix(9, 9, 9, 9, 9, 9));
  EXPECT_FALSE(Matrix(0, 0, 0, 0, 1, 1).invert(&untouched));
}

TEST(SvgMatrixTest, ValuesAnswerTransform) {
  Value translation = Matrix::sharedTranslation(3, 4);
  Matrix got;
  ASSERT_TRUE(Matrix::queryTransform(translation, &got));
  EXPECT_EQ(got, Matrix(1, 0, 0, 1, 3, 4));
  Matrix unchanged(5, 0, 0, 5, 0, 0);
  // A string has no transform: the answer is false and the caller's matrix keeps its contents.
  EXPECT_FALSE(Matrix::queryTransform(str("x"), &unchanged));
  EXPECT_EQ(unchanged, Matrix(5, 0, 0, 5, 0, 0));
}

TEST(SvgTransformListTest, Parse) {
  struct Case {
    const char* text;
    float a, b, c, d, e, f;
  } const kCases[] = {
      {"translate(10)", 1, 0, 0, 1, 10, 0},
      {"translate(10, 20)", 1, 0, 0, 1, 10, 20},
      {"scale(2)", 2, 0, 0, 2, 0, 0},
      {"scale(2 3)", 2, 0, 0, 3, 0, 0},
      {"matrix(1,2,3,4,5,6)", 1, 2, 3, 4, 5, 6},
      {"rotate(90)", 0, 1, -1, 0, 0, 0},
      {"rotate(90 10 10)", 0, 1, -1, 0, 20, 0},
      {"skewX(45)", 1, 0, 1, 1, 0, 0},
      {"skewY(45)", 1, 1, 0, 1, 0, 0},
      // The last transform written is applied first: scale, then translate.
      {"translate(10,0) scale(2)", 2, 0, 0, 2, 10, 0},
      {" scale(2) , translate(10,0) ", 2, 0, 0, 2, 20, 0},
  };
  // In the table, rotation about (10, 10) gives e = 20, because the origin moves to (-10, -10),
  // turns to (10, -10) and moves back to (20, 0). The last row scales after translating, so its
  // offset of 10 becomes 20.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    Value list = parse(transformListParser(), c.text);
    const TransformList* parsed = TransformList::fromValue(list);
    ASSERT_NE(parsed, nullptr);
    expectMatrix(parsed->matrix, c.a, c.b, c.c, c.d, c.e, c.f);
    Matrix answered;
    // The list itself answers as a transform, just as a plain matrix value does.
    EXPECT_TRUE(Matrix::queryTransform(list, &answered));
  }
  // One bad part rejects the whole text, even after a valid transform as in "translate(1) x". Too
  // few or too many arguments are errors as well.
  for (const char* bad : {"", "translate", "translate()", "scale(1 2 3)", "rotate(1 2)",
                          "spin(3)", "translate(1) x", "matrix(1,2,3,4,5,6,7)"}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(parse(transformListParser(), bad).isNull());
  }
  // The letters with which the accepted functions begin: matrix, scale and the skews, translate,
  // rotate.
  EXPECT_STREQ(transformListParser()->firstChars(), "mstr");
}

TEST(SvgRectTest, ViewBoxAndIntersection) {
  // Commas, blanks and mixtures of the two all separate the numbers.
  for (const char* text : {"0 0 100 50", " 0,0,100,50 ", "0, 0 100 ,50"}) {
    SCOPED_TRACE(text);
    Value box = parse(viewBoxParser(), text);
    const RealRect* rect = RealRect::fromValue(box);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->width, 100);
    EXPECT_EQ(rect->height, 50);
  }
  // Exactly four numbers are needed; three or five give null.
  for (const char* bad : {"0 0 100", "0 0 100 50 7", "a b c d", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(parse(viewBoxParser(), bad).isNull());
  }
  RealRect r{0, 0, 10, 10};
  // The overlap runs from 5 to 10 on both axes, so the width is 5.
  r.intersect(RealRect{5, 5, 10, 10});
  EXPECT_EQ(r.x, 5);
  EXPECT_EQ(r.width, 5);
  RealRect touching{0, 0, 10, 10};
  // Rectangles that share just an edge give an empty but valid result: the width is 10 - 10 = 0
  // and the height stays 5.
  touching.intersect(RealRect{10, 0, 5, 5});
  EXPECT_EQ(touching.x, 10);
  EXPECT_EQ(touching.width, 0);
  EXPECT_EQ(touching.height, 5);
  RealRect disjoint{0, 0, 10, 10};
  // The gap is ten units wide, yet the size is -1 and not -10: a fixed mark for no overlap.
  disjoint.intersect(RealRect{20, 20, 1, 1});
  EXPECT_EQ(disjoint.width, -1);
  EXPECT_EQ(disjoint.height, -1);
  RealRect negative{0, 0, 10, 10};
  // An argument with a negative size does not narrow the receiver.
  negative.intersect(RealRect{0, 0, -1, 5});
  EXPECT_EQ(negative.width, 10);
}

// The path parser against an independent normaliser (a python script of
// these tests), and cases whose results are written out.
TEST(SvgPathTest, NormalisationMatchesOracle) {
  const char* const kPaths[] = {
      "M1.5.5L2,3",
      "m10 10 20 0 0 20z l5 5",  // a point after Z is relative to the subpath start
      "M0 0 a10 10 0 0 1 20 0 A5 5 30 1 0 40 40",
      "M0 0 h10 v10 H0 V5 z",
      "M0 0 C10 0 20 10 20 20 S30 40 40 40 s10 10 20 0",
      "M0 0 Q10 10 20 0 T40 0 t20 0",
      "M0 0 S10 10 20 0 T30 30",  // no previous curve: the control is the current point
      "M1e1-2E-1 L-.5-.5",
      "M0 0 L10",                 // an incomplete command ends the data
      "M0 0 L10 10 X 5 5",
      "L10 10",                   // no move first: nothing
  };
  std::string input;
  // One path to a line, since the oracle's answers are read back line by line in the same order.
  // The paths must therefore hold no line break, and no single quote because of the shell command
  // below.
  for (const char* path : kPaths) input += std::string(path) + "\n";
  std::string command = "printf '%s' '" + input + "' | /usr/bin/python3 " BOOKENGINE_TEST_DATA
                        "/../style/svg_path_normalise.py";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[4096];
  for (const char* path : kPaths) {
    SCOPED_TRACE(path);
    // Each answer must fit into the buffer, or its rest would be read as the answer to the next
    // path.
    ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
    std::string want(line);
    if (!want.empty() && want.back() == '\n') want.pop_back();
    Value parsed = parse(pathDataParser(), path);
    // An empty line is the oracle's way of saying that there is no path, and the parser must then
    // return null.
    if (want.empty()) {
      EXPECT_TRUE(parsed.isNull());
      continue;
    }
    expectSamePath(textOf(parsed), want);
  }
  // Closing the pipe also yields the exit status of the shell, which is that of the Python script,
  // the last command in the pipeline.
  EXPECT_EQ(pclose(pipe), 0);
}

TEST(SvgPathTest, WrittenOutCases) {
  struct Case {
    const char* text;
    const char* want;
  } const kCases[] = {
      {"M1.5.5", "M 1.5 0.5"},
      // Arc flags need no separator.
      {"M0 0a5 5 0 1020 0", "M 0 0 A 5 5 0 1 0 20 0"},
      {"m10 10 20 0 0 20z l5 5", "M 10 10 L 30 10 L 30 30 Z L 15 15"},
      {"M0 0 H10 V10", "M 0 0 H 10 0 V 10 10"},
      {"M0 0 Q10 10 20 0 T40 0", "M 0 0 Q 10 10 20 0 T 30 -10 40 0"},
  };
  // Compared as exact text. In the third case further pairs after m are relative lines, and after
  // z the current point is 10 10 again, so l5 5 ends at 15 15. H and V carry both coordinates once
  // normalised. T gets its control point by reflection: 2*20 - 10 = 30 and 2*0 - 10 = -10.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    Value path = parse(pathDataParser(), c.text);
    EXPECT_EQ(textOf(path), c.want);
  }
  Value path = parse(pathDataParser(), "M0 0 a10 10 0 0 1 20 0");
  const Path* payload = Path::fromValue(path);
  ASSERT_NE(payload, nullptr);
  EXPECT_EQ(textOf(payload->commands), "MA");
  // Two coordinates for the move and seven for the arc.
  EXPECT_EQ(payload->coordinateCount(), 9u);
}

TEST(SvgPathTest, PointLists) {
  EXPECT_EQ(textOf(parse(polylinePointsParser(), "0,0 10,0 10 10")), "M 0 0 L 10 0 L 10 10");
  // The unpaired 7 at the end is dropped. A polygon is closed with Z, a polyline is not.
  EXPECT_EQ(textOf(parse(polygonPointsParser(), "0,0 10,0 10 10 7")), "M 0 0 L 10 0 L 10 10 Z");
  EXPECT_TRUE(parse(polygonPointsParser(), "").isNull());
  // A single number makes no point, so there is no path at all.
  EXPECT_TRUE(parse(polygonPointsParser(), "5").isNull());
}

TEST(SvgPathTest, RectanglesAndBuffers) {
  // The arguments are x, y, width and height, so the far corner is (1 + 3, 2 + 4).
  EXPECT_EQ(textOf(Path::rectPath(1, 2, 3, 4)), "M 1 2 L 4 2 L 4 6 L 1 6 Z");
  // One radius of zero is enough for square corners, whatever the other one is.
  EXPECT_EQ(textOf(Path::roundedRectPath(1, 2, 3, 4, 0, 5)), "M 1 2 L 4 2 L 4 6 L 1 6 Z");
  // Radii beyond half the size are clamped to it.
  Value rounded = Path::roundedRectPath(0, 0, 100, 50, 80, 40);
  const Path* path = Path::fromValue(rounded);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(textOf(path->commands), "MCLCLCLCZ");
  // Two for the move, 4 * 6 for the curves and 3 * 2 for the lines. The assertion also keeps the
  // loop below in range.
  ASSERT_EQ(path->coordinateCount(), 32u);
  // The share of the radius at which the control points lie when a cubic curve stands in for a
  // quarter of an ellipse.
  const float k = 0.5522848f;
  // The radii are clamped to 50 and 25, so neighbouring corners meet. The lines between them have
  // no length but are still present, each repeating the end point of the curve before it.
  const float kWant[32] = {50, 0,                                             // move
                           50 + k * 50, 0, 100, 25 - k * 25, 100, 25,         // top right
                           100, 25,                                           // line
                           100, 25 + k * 25, 50 + k * 50, 50, 50, 50,         // bottom right
                           50, 50,                                            // line
                           50 - k * 50, 50, 0, 25 + k * 25, 0, 25,            // bottom left
                           0, 25,                                             // line
                           0, 25 - k * 25, 50 - k * 50, 0, 50, 0};            // top left
  for (int i = 0; i < 32; ++i) EXPECT_NEAR(path->coordinates[i], kWant[i], 1e-4) << i;

  PathBuffer buffer;
  buffer.moveTo(1, 2);
  buffer.lineTo(3, 4);
  buffer.close();
  EXPECT_EQ(textOf(buffer.toPath()), "M 1 2 L 3 4 Z");
}

// A context whose viewport is 200 × 200.
class Viewport final : public css::LengthContext {
 public:
  // Answers for width and height alone; anything else the functions ask for is null.
  Value attributeValue(const Value& configuration) override {
    if (configuration == uft::predefinedAtom(uft::atoms::k_width) ||
        configuration == uft::predefinedAtom(uft::atoms::k_height)) {
      return Value::fromFloat(200);
    }
    return Value();
  }
};

TEST(SvgValueFunctionsTest, ViewBoxPlacement) {
  Viewport viewport;
  Value box = parse(viewBoxParser(), "0 0 100 50");
  struct Case {
    const char* aspect;
    float a, d, e, f;
  } const kCases[] = {
      {"xMidYMid meet", 2, 2, 0, 50},
      {"xMidYMid slice", 4, 4, -100, 0},
      {"none", 2, 4, 0, 0},
      {"xMinYMin meet", 2, 2, 0, 0},
      {"xMaxYMax meet", 2, 2, 0, 100},
      {"defer xMaxYMax slice", 4, 4, -200, 0},
      {"defer", 2, 2, 0, 50},  // defaults
  };
  // The box of 100 by 50 could grow by 2 across and 4 down. Meet takes the smaller factor and
  // leaves 100 units free in height, so Mid shifts by 50 and Max by 100. Slice takes the larger
  // and overflows the width by 200, so Mid shifts by -100 and Max by -200. With none, each axis
  // keeps its own factor.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.aspect);
    Value aspect = parse(uft::atomListParser, c.aspect);
    Value placed = viewBoxTransformValue(&viewport, box, aspect);
    const Matrix* m = Matrix::fromValue(placed);
    ASSERT_NE(m, nullptr);
    expectMatrix(*m, c.a, 0, 0, c.d, c.e, c.f);
  }
  // Not a list: the defaults; no viewBox: the identity.
  Value defaults = viewBoxTransformValue(&viewport, box, Value());
  expectMatrix(*Matrix::fromValue(defaults), 2, 0, 0, 2, 0, 50);
  Value identity = viewBoxTransformValue(&viewport, Value(), Value());
  EXPECT_EQ(*Matrix::fromValue(identity), Matrix());
  // A viewport transform without a viewBox is a translation, or null.
  EXPECT_TRUE(viewportTransformValue(&viewport, Value(), Value(), Value(), Value(), Value(),
                                     Value()).isNull());
  Value moved = viewportTransformValue(&viewport, Value::fromFloat(5), Value(), Value(), Value(),
                                       Value(), Value());
  EXPECT_EQ(*Matrix::fromValue(moved), Matrix(1, 0, 0, 1, 5, 0));
  // With x, y and a size.
  Value placed = viewportTransformValue(&viewport, Value::fromFloat(10), Value::fromFloat(20),
                                        css::Length::make(50, "%"), Value::fromFloat(100), box,
                                        Value());
  // Half of 200 gives a width of 100, so the box fits at scale 1. The height of 100 leaves 50
  // free, and half of that is added to y: 20 + 25 = 45.
  expectMatrix(*Matrix::fromValue(placed), 1, 0, 0, 1, 10, 45);
}

TEST(SvgValueFunctionsTest, Shapes) {
  Viewport viewport;
  Value rect = rectPathValue(&viewport, Value(), Value(), css::Length::make(50, "%"),
                             Value::fromFloat(10), Value(), Value());
  // The missing x and y count as 0, and 50% is taken of the viewport's 200.
  EXPECT_EQ(textOf(rect), "M 0 0 L 100 0 L 100 10 L 0 10 Z");
  // A missing radius takes the other one.
  Value round = rectPathValue(&viewport, Value(), Value(), Value::fromFloat(10),
                              Value::fromFloat(10), Value::fromFloat(2), Value());
  EXPECT_EQ(textOf(Path::fromValue(round)->commands), "MCLCLCLCZ");
  // The missing width becomes that of the viewport.
  EXPECT_EQ(textOf(originRectPathValue(&viewport, Value(), Value::fromFloat(5))),
            "M 0 0 L 200 0 L 200 5 L 0 5 Z");
  Value circle = circlePathValue(&viewport, Value::fromFloat(10), Value(), Value::fromFloat(5));
  const Path* c = Path::fromValue(circle);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(textOf(c->commands), "MCCCCZ");
  // Two for the move and six for each of the four curves. The outline starts at the top of the
  // circle, at cy - r = 0 - 5.
  EXPECT_EQ(c->coordinateCount(), 26u);
  EXPECT_EQ(c->coordinates[0], 10);
  EXPECT_EQ(c->coordinates[1], -5);
  Value ellipse = ellipsePathValue(&viewport, Value(), Value(), Value::fromFloat(4), Value());
  // The missing ry is not copied from rx, as it is for a rectangle: the top point lies 200 above
  // the centre, the viewport's height.
  EXPECT_EQ(Path::fromValue(ellipse)->coordinates[1], -200);
  EXPECT_EQ(textOf(linePathValue(&viewport, Value::fromFloat(1), Value(), Value(),
                                 Value::fromFloat(4))),
            "M 1 0 L 0 4");
  // Visible overflow means no clipping, written as "none"; with no overflow value the clip is the
  // whole viewport.
  EXPECT_EQ(textOf(viewportClipValue(&viewport, uft::predefinedAtom(uft::atoms::k_visible),
                                     Value(), Value(), Value(), Value())),
            "none");
  EXPECT_EQ(textOf(viewportClipValue(&viewport, Value(), Value(), Value(), Value(), Value())),
            "M 0 0 L 200 0 L 200 200 L 0 200 Z");
}

TEST(SvgValueFunctionsTest, UseOffsetsAndHeights) {
  Viewport viewport;
  Value transform = parse(transformListParser(), "scale(2)");
  // With no offset to add, the transform comes back as it was given.
  EXPECT_EQ(useTransformValue(&viewport, transform, Value(), Value(), Value(), Value()),
            transform);
  Value used = useTransformValue(&viewport, transform, Value::fromFloat(3), Value(), Value(),
                                 Value());
  // The offset is applied before the transform, so 3 is scaled to 6.
  EXPECT_EQ(*Matrix::fromValue(used), Matrix(2, 0, 0, 2, 6, 0));
  Value bare = useTransformValue(&viewport, Value(), Value(), Value::fromFloat(4), Value(),
                                 Value());
  EXPECT_EQ(*Matrix::fromValue(bare), Matrix(1, 0, 0, 1, 0, 4));

  // Stop offsets as the offset attribute's parser reads them: numbers and
  // percentages, clamped to [0, 1].
  const struct {
    const char* text;
    float fraction;
  } kOffsets[] = {{"0.5", 0.5f}, {"50%", 0.5f}, {"1", 1.0f},   {"1.2", 1.0f},
                  {"0", 0.0f},   {"-3", 0.0f},  {"150%", 1.0f}, {"25%", 0.25f}};
  for (const auto& offset : kOffsets) {
    SCOPED_TRACE(offset.text);
    EXPECT_EQ(percentFractionValue(parse(css::lengthParser, offset.text)),
              Value::fromFloat(offset.fraction));
  }
  EXPECT_TRUE(percentFractionValue(Value()).isNull());
  // A length in em has no fraction, and the function is given no context to resolve it with.
  EXPECT_TRUE(percentFractionValue(css::Length::make(5, "em")).isNull());

  // The height follows from a width of 300 and the proportions of the box: 300 * 50 / 100 = 150,
  // and 300 * 200 / 100 = 600 below. A box of zero width has no proportions to use and, like a
  // missing box, gives 150.
  EXPECT_EQ(intrinsicHeightValue(parse(viewBoxParser(), "0 0 100 50")), Value::fromFloat(150));
  EXPECT_EQ(intrinsicHeightValue(parse(viewBoxParser(), "0 0 100 200")), Value::fromFloat(600));
  EXPECT_EQ(intrinsicHeightValue(parse(viewBoxParser(), "0 0 0 50")), Value::fromFloat(150));
  EXPECT_EQ(intrinsicHeightValue(Value()), Value::fromFloat(150));
}

}  // namespace
}  // namespace svg
