/*
 * Runs content through a tokenizer into a PathRecordingSink and compares the points it keeps. A
 * run returns 0 when it pauses at a painting operator and 1 at the end of the content, so one
 * ContentRun can be run again to go on behind the pause.
 */
#include "pdf/content/path_recording_sink.h"

#include <gtest/gtest.h>

#include <string>

#include "content_test_support.h"

namespace quorrin::pdf::content {
namespace {

using testing::ContentRun;
using testing::raisedCode;
using testing::RecordingSink;

class PathRecordingSinkTest : public ::testing::Test {
 protected:
  std::string points(const PathRecordingSink& sink) {
    std::string text;
    sink.points().forEach([&](const PathPoint& p) {
      text += (text.empty() ? "" : " ") + std::to_string(p.kind) + ":" + RecordingSink::number(p.x) + "," +
              RecordingSink::number(p.y);
    });
    return text;
  }

  AppContext context;
  TransientHeap heap{context, 1024, 256};
};

TEST_F(PathRecordingSinkTest, KeepsThePathPointsAndPausesAtThePaintingOperator) {
  PathRecordingSink sink(heap);
  ContentTokenizer tokenizer(context, sink);
  // q and w leave no points. The v curve repeats the current point 5,6 as its first control point,
  // y repeats its end point 2,2, and h records the subpath's start. The re becomes a move, three
  // lines and a close.
  ContentRun run(context, "q 2 w 0 0 m 1 2 l 1 2 3 4 5 6 c 7 8 9 9 v 1 1 2 2 y h 0 0 2 3 re S 9 9 m 3 3 4 4 v");
  EXPECT_EQ(run.run(tokenizer), 0);
  EXPECT_EQ(points(sink),
            "0:0,0 1:1,2 2:1,2 2:3,4 2:5,6 2:5,6 2:7,8 2:9,9 2:1,1 2:2,2 2:2,2 3:0,0 "
            "0:0,0 1:2,0 1:2,3 1:0,3 3:0,0");
  // A path after the painted one starts afresh.
  EXPECT_EQ(run.run(tokenizer), 1);
  EXPECT_EQ(points(sink), "0:9,9 2:9,9 2:3,3 2:4,4");
}

TEST_F(PathRecordingSinkTest, DropsACurveWithoutStartAndRefusesImages) {
  PathRecordingSink sink(heap);
  ContentTokenizer tokenizer(context, sink);
  // With no current point, v has nothing to use as its first control point, so no part of the
  // curve is kept.
  ContentRun curve(context, "1 2 3 4 v");
  EXPECT_EQ(curve.run(tokenizer), 1);
  EXPECT_EQ(sink.points().count(), 0u);
  ContentRun image(context, "BI /W 1 /H 1 /BPC 8 /CS /G ID x EI");
  EXPECT_EQ(raisedCode([&] { image.run(tokenizer); }), 5);
}

}  // namespace
}  // namespace quorrin::pdf::content
