#pragma once

#include <cstdint>

#include "text/feature_plan.h"

// Script engines: for each segment of one script and bidirectional level an
// analysis that prepares the characters before they are mapped to glyphs,
// and for each group of glyphs of one font and size a shaping that applies
// the font's OpenType features and measures the glyphs. Errors go to the
// run's error word (first error wins); the operations go on with what they
// can do.
namespace mtext::cts {

class Font;
class TextRun;

// An engine's extra features: writes tags and records after the general
// ones and returns their count.
using ExtraFeatures = int32_t (*)(const uint32_t settings[2], uint32_t* tagsOut,
                                  FeatureRecord* recordsOut);

struct ShapingEngine {
  // (run, start, end) -> the new end of the segment.
  int32_t (*analyze)(TextRun* run, int32_t start, int32_t end);
  // (run, start, end, resolution) -> the new end of the group.
  int32_t (*shape)(TextRun* run, int32_t start, int32_t end, int32_t resolution);
  // Whether a piece of a group, shaped by the group's pieceShaping, shapes
  // as shape() shapes it within the group; false for an engine whose
  // shaping reads what lies around the piece.
  bool shapesPieces;
};

// The engine of a script code.
const ShapingEngine& shapingEngine(int32_t script);

constexpr int32_t kMaxExtraFeatures = 32;

// One table's request: the general features, then the engine's.
struct FeatureRequest {
  uint32_t tags[kGeneralGsubCount + kMaxExtraFeatures];
  FeatureRecord records[kGeneralGsubCount + kMaxExtraFeatures];
  int32_t count = 0;

  FeatureRequest(const uint32_t settings[2], bool gpos, ExtraFeatures extra, int32_t extraCount);
};

// The shaping every engine ends in, over groups whose items share font,
// size, locale, rotation and the traits `settings`: GSUB with the general
// features and the engine's extra ones, the glyphs' metrics in font units,
// classic kerning where the font has a 'kern' table and no GPOS kerning,
// then GPOS. A callback writes at most its count (itself at most
// kMaxExtraFeatures) of extra features; null callbacks add none. What the
// groups share (the font, the language, the requests and whether classic
// kerning applies) is worked out once, from the item at `start`, so that
// the pieces of one group pay for it once.
class FeatureShaping {
 public:
  FeatureShaping(const TextRun* run, int32_t start, const uint32_t settings[2], uint32_t scriptTag,
                 ExtraFeatures gsubExtra, int32_t gsubExtraCount, ExtraFeatures gposExtra, int32_t gposExtraCount);

  // Shapes [start, end) of the run; returns its new end.
  int32_t shape(TextRun* run, int32_t start, int32_t end) const;

 private:
  const Font* m_font;
  uint32_t m_scriptTag;
  uint32_t m_language = 0;
  FeatureRequest m_gsub;
  FeatureRequest m_gpos;
  bool m_kern = false;
  int32_t m_kernStatus = 0;  // what asking for GPOS kerning recorded
};

// The shaping of the pieces of the group at start of an engine that shapes
// pieces (ShapingEngine::shapesPieces), whose collected traits
// (TextRun::collectTraits) are given.
FeatureShaping pieceShaping(const TextRun* run, int32_t start, const uint32_t traits[2]);

// shapeWithFeatures over a group [start, end).
int32_t shapeWithFeatures(TextRun* run, int32_t start, int32_t end, int32_t resolution,
                          uint32_t scriptTag, ExtraFeatures gsubExtra, int32_t gsubExtraCount,
                          ExtraFeatures gposExtra, int32_t gposExtraCount);

// Cluster by cluster over the character items of [start, end): line and
// paragraph separators and tabs become spaces (the rest of their cluster
// hidden spaces), ignorable characters are hidden (merged into the previous
// item where nothing may break between them, else spaces; a joiner or
// non-joiner sets the ligature level of the boundary before it to zwjLevel
// or zwnjLevel), and characters on odd levels become their mirrors.
// Returns the new end.
int32_t prepareCharacters(TextRun* run, int32_t start, int32_t end, int32_t zwjLevel,
                          int32_t zwnjLevel);
// Line and paragraph separators and tabs: they end the walk of a cluster.
bool isLineEndCharacter(int32_t c);
// Characters the analyses hide: default-ignorable ones (variation selectors
// are not) and controls below U+0020.
bool isHiddenCharacter(int32_t c);
// A character and the two or three parts it is replaced by.
struct Decomposition {
  uint16_t character;
  uint16_t parts[3];
};
// Replaces item i by the parts of its entry in the table when it has one;
// returns the items added (0 without an entry or when the run failed).
int32_t decomposeItem(TextRun* run, int32_t i, const Decomposition* table, int32_t count);

// Sets the mark flag of the character items of [start, end) whose general
// category is Mn and clears it on the others.
void markNonSpacingMarks(TextRun* run, int32_t start, int32_t end);
// Merges the ignorable character item i in place
// (TextRun::mergeItemInPlaceAfter) into item `previous`, the last item
// before it that stays (-1 for none; the items between are merged away),
// when that is a text item on the same level and nothing may break between
// them (1), else makes it a space (0). The caller takes the merged item out
// (TextRun::removeMergedAway).
int32_t hideCharacter(TextRun* run, int32_t i, int32_t previous);

int32_t analyzeDefault(TextRun* run, int32_t start, int32_t end);
int32_t shapeDefault(TextRun* run, int32_t start, int32_t end, int32_t resolution);
int32_t analyzeHebrew(TextRun* run, int32_t start, int32_t end);
int32_t shapeHebrew(TextRun* run, int32_t start, int32_t end, int32_t resolution);

// Arabic: joining forms as shaping classes (0 isolated, 1 initial, 2
// medial, 3 final, 4 transparent) that the positional features require.
int32_t analyzeArabic(TextRun* run, int32_t start, int32_t end);
int32_t shapeArabic(TextRun* run, int32_t start, int32_t end, int32_t resolution);
int32_t arabicGsubFeatures(const uint32_t settings[2], uint32_t* tags, FeatureRecord* records);
int32_t arabicGposFeatures(const uint32_t settings[2], uint32_t* tags, FeatureRecord* records);
// Thai and Lao: SARA AM split (its NIKHAHIT before the tone marks that
// precede it) and the low byte of Thai characters as shaping class; fonts
// without GSUB get the private-use alternates they carry.
int32_t analyzeThai(TextRun* run, int32_t start, int32_t end);
int32_t shapeThai(TextRun* run, int32_t start, int32_t end, int32_t resolution);

// Indic scripts: every item of a syllable gets a shaping class from the
// category table (category, sign position, consonant forms) and every
// boundary inside a syllable a join mark (ligature level 2 plain, 1 after a
// zero-width joiner, 0 after a non-joiner or an explicit virama); the
// shaping applies the basic features one at a time, reorders each syllable
// into visual order, then applies the presentation features.
int32_t analyzeIndic(TextRun* run, int32_t start, int32_t end);
int32_t shapeIndic(TextRun* run, int32_t start, int32_t end, int32_t resolution);
int32_t indicGposFeatures(const uint32_t settings[2], uint32_t* tags, FeatureRecord* records);
// Replaces item i by the parts of a split vowel sign; the items added (1 or
// 2), 0 for other characters.
int32_t splitVowel(TextRun* run, int32_t i, int32_t character);
// Khmer: the two-part vowels U+17BE-U+17C0, U+17C4 and U+17C5 get their
// pre-base part U+17C1 first, then the Indic analysis and shaping.
int32_t analyzeKhmer(TextRun* run, int32_t start, int32_t end);
int32_t shapeKhmer(TextRun* run, int32_t start, int32_t end, int32_t resolution);
// Tibetan: multi-part vowel signs decomposed and the marks after the first
// item of each stack sorted into their fixed order.
int32_t analyzeTibetan(TextRun* run, int32_t start, int32_t end);
int32_t shapeTibetan(TextRun* run, int32_t start, int32_t end, int32_t resolution);
int32_t tibetanGsubFeatures(const uint32_t settings[2], uint32_t* tags, FeatureRecord* records);
int32_t tibetanGposFeatures(const uint32_t settings[2], uint32_t* tags, FeatureRecord* records);

}  // namespace mtext::cts
