#pragma once

#include <cstdint>
#include <cstring>

#include "text/text_client.h"

// The replayable record of one composed line (or nested inline box): a
// string of op bytes with a parallel array of argument words. A player keeps
// a small state that the ops set and move and reports glyphs, inline
// objects, nested programs and cluster caret geometry. The state is
// differential: ops carry only what changed and the player derives cluster
// edges, character indices and pen advances itself, so that plain text
// costs one byte per glyph. A built program is immutable and may be played
// by several players at once.
namespace mtext::cts {

class Font;

// Op codes. Ops 28 to 255 report the open cluster, then place glyph op - 28.
enum GlyphOp : uint8_t {
  kOpEnd = 0,
  kOpCharsPerGlyph = 1,
  kOpClusterStartOn = 2,
  kOpClusterStartOff = 3,
  kOpClusterEndOn = 4,
  kOpClusterEndOff = 5,
  kOpClusterStartX = 6,
  kOpClusterStartIndex = 7,
  kOpClusterSplitX = 8,
  kOpClusterEndX = 9,
  kOpCharIndex = 10,
  kOpClusterTag = 11,
  kOpFont = 12,
  kOpSize = 13,
  kOpRotation = 14,
  kOpClientPointer = 15,
  kOpClientValue = 16,
  kOpShift = 17,
  kOpShiftUndo = 18,
  kOpStretch = 19,
  kOpStretchRepeat = 20,
  kOpRise = 21,
  kOpRiseUndo = 22,
  kOpPlaceGlyph = 23,
  kOpObject = 24,
  kOpNestedProgram = 25,
  kOpReportCluster = 26,
  kOpReportAndPlaceGlyph = 27,
  kOpFirstShortGlyph = 28,
};
constexpr uint32_t kShortGlyphCount = 256 - kOpFirstShortGlyph;  // glyphs 0 to 227

constexpr int32_t kCursorFailed = 0x07482201;
constexpr int32_t kCursorPastEnd = 0x085E2212;

// Argument words are pointer-sized: floats keep their bit pattern in the
// low 32 bits, integers their value, pointers their address.
using ProgramWord = uintptr_t;
inline ProgramWord wordOfFloat(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}
inline float floatOfWord(ProgramWord w) {
  uint32_t bits = static_cast<uint32_t>(w);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}
inline ProgramWord wordOfInt(int32_t v) { return static_cast<ProgramWord>(static_cast<intptr_t>(v)); }
inline int32_t intOfWord(ProgramWord w) { return static_cast<int32_t>(static_cast<intptr_t>(w)); }

struct GlyphProgram;

struct GlyphPlayState {
  float penX;
  float penY;
  float shiftUndo;
  float stretchRepeat;
  float riseUndo;
  int32_t clusterTag;
  int32_t charsPerGlyph;
  const Font* font;
  float size;  // em size in layout units
  int32_t rotation;
  int32_t clientValue;
  void* clientPointer;
  float clusterStartX;
  int32_t clusterStartIndex;
  int32_t clusterStartFlag;
  float clusterSplitX;
  float clusterEndX;
  int32_t charIndex;
  int32_t clusterEndFlag;

  // Every field zero, then one character per glyph and a cluster start.
  static void reset(GlyphPlayState* state);
};

// Callbacks of a play; a missing one is null. A non-zero result stops the
// play at once. The caller's own fields follow these four in its record and
// are found again through the sink pointer each callback receives.
struct GlyphProgramSink {
  int32_t (*glyph)(GlyphProgramSink* sink, const Font* font, uint32_t glyph, float size,
                   int32_t clientValue, void* clientPointer, float x, float y, int32_t rotation);
  int32_t (*object)(GlyphProgramSink* sink, ProgramWord object, int32_t clientValue,
                    void* clientPointer, float x, float y, int32_t rotation);
  int32_t (*nestedProgram)(GlyphProgramSink* sink, const GlyphProgram* program, float x, float y,
                           int32_t rotation);
  int32_t (*cluster)(GlyphProgramSink* sink, float startX, float splitX, float endX,
                     int32_t startIndex, int32_t charIndex, int32_t startFlag, int32_t endFlag,
                     int32_t tag);
};

struct GlyphProgram {
  uint32_t headerA;  // words copied from the line's record; not read by the player
  uint32_t headerB;
  uint8_t* ops;  // ends with kOpEnd; null when the builder could not allocate them
  ProgramWord* args;

  // Plays from the first op to kOpEnd or until a callback stops it.
  static void play(const GlyphProgram* program, GlyphProgramSink* sink);
  // Frees the program through the client, its nested programs first
  // (depth first). A null program does nothing.
  static void destroy(Client* client, GlyphProgram* program);
};

enum GlyphEventKind : int32_t {
  kGlyphEvent = 0,
  kObjectEvent = 1,
  kNestedProgramEvent = 2,
  kClusterEvent = 3,
};

// One queued report: the kind, then the callback's arguments. Fields beyond
// those of a kind keep their previous contents.
struct GlyphProgramEvent {
  int32_t kind;
  union {
    struct {
      const Font* font;
      uint32_t glyph;
      float size;
      int32_t clientValue;
      void* clientPointer;
      float x;
      float y;
      int32_t rotation;
    } glyph;
    struct {
      ProgramWord object;
      int32_t clientValue;
      void* clientPointer;
      float x;
      float y;
      int32_t rotation;
    } object;
    struct {
      const GlyphProgram* program;
      float x;
      float y;
      int32_t rotation;
    } nested;
    struct {
      float startX;
      float splitX;
      float endX;
      int32_t startIndex;
      int32_t charIndex;
      int32_t startFlag;
      int32_t endFlag;
      int32_t tag;
    } cluster;
  };
};

// The player in pull form: events are queued instead of called back. The
// mask selects kinds by bit (1 << kind); the state moves for all.
struct GlyphProgramCursor {
  Client* client;
  const GlyphProgram* program;
  int32_t mask;
  int32_t opPosition;
  int32_t argPosition;
  GlyphPlayState state;
  int32_t done;
  int32_t queued;
  GlyphProgramEvent events[2];

  // A cursor owned by the caller, or null after kCursorFailed in *status.
  static GlyphProgramCursor* create(const GlyphProgram* program, int32_t mask, Client* client,
                                    int32_t* status);
  // 1 when at least one event is queued (running the program as far as
  // needed), 0 when it has ended.
  static int32_t step(GlyphProgramCursor* cursor);
  // Moves the first queued event into *event; past the end stores
  // kCursorPastEnd in *status and leaves *event untouched.
  static void next(GlyphProgramCursor* cursor, GlyphProgramEvent* event, int32_t* status);
  static void destroy(GlyphProgramCursor* cursor);
};

// The advance and the offset of the origin (font units) of a glyph placed
// at the rotation, as the player and the builder compute them.
void glyphAdvanceAndOffset(const Font* font, uint32_t glyph, int32_t rotation, float* advance,
                           float* offset);
// value x size / unitsPerEm in single precision, 0 when value is 0 or the
// font has no units per em.
float scaledFontUnits(float value, float size, const Font* font);
// The same for a font's units per em already read (0: none).
inline float scaledUnits(float value, float size, float unitsPerEm) {
  if (value == 0.0f || unitsPerEm == 0.0f) return 0.0f;
  return (value * size) / unitsPerEm;
}

}  // namespace mtext::cts
