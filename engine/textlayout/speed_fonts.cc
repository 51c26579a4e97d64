/*
 * Supplies the speed engine with glyphs, advances and faces for UTF-8 text. selectFont gets an
 * ordered face list from facesFor, which keeps one per locale tag and coverage, and probes the
 * faces with glyphForText. getInstanceData shares metrics per font and size through a process-wide
 * table of fixed size. A record dropped from that table lives on while someone holds it. Nothing
 * here locks these caches, so callers must not use them from two threads at once.
 */
#include "textlayout/speed_fonts.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "fonts/font_program.h"
#include "runtime/app_context.h"
#include "textlayout/font_dict.h"
#include "textlayout/font_matching.h"
#include "textlayout/font_set.h"
#include "textlayout/locale.h"

namespace mtext::min {
namespace {

// The ASCII glyph cache kept in a font file's work area: glyph ids, then one
// byte per character marking the ids looked up (zero when the file opens).
struct AsciiGlyphCache {
  uint32_t glyphs[128];
  uint8_t known[128];
};
// The cache is laid over the work area by a cast, so the sizes must agree exactly: 128 * 4 + 128 =
// 640 bytes.
static_assert(sizeof(AsciiGlyphCache) == quorrin::fonts::SfntFontFile::kWorkAreaBytes);
static_assert(offsetof(AsciiGlyphCache, known) == quorrin::fonts::SfntFontFile::kWorkAreaBytes - 128);

AsciiGlyphCache& asciiCache(quorrin::fonts::SfntFontFile& file) {
  return *reinterpret_cast<AsciiGlyphCache*>(file.workArea());
}

// Passed to selectFaces as the test for a usable face. selectFont dereferences the files without a
// null check and so depends on it.
bool hasSpeedFile(const uft::Value& fontDict) { return ensureSpeedFile(fontDict) != nullptr; }

constexpr size_t kInstanceSlots = 32;

// `victim` is the slot to overwrite next when the table is full; it advances only on such a
// replacement.
struct InstanceCache {
  std::array<std::shared_ptr<InstanceData>, kInstanceSlots> slots;
  size_t victim = 0;
};

// The records hold programs of the core runtime's default context, which is
// made first so that it outlives the cache at exit.
InstanceCache& instanceCache() {
  static quorrin::AppContext& context = quorrin::defaultAppContext();
  static InstanceCache cache;
  static_cast<void>(context);
  return cache;
}

bool isContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

size_t characterEnd(const uint8_t* text, size_t at, size_t length) {
  // Steps at least one byte even from a stray continuation byte, so loops over text always
  // advance. `at` must lie before `length`.
  size_t end = at + 1;
  while (end < length && isContinuation(text[end])) ++end;
  return end;
}

int32_t characterCount(const uint8_t* text, size_t length) {
  int32_t count = 0;
  for (size_t at = 0; at < length; at = characterEnd(text, at, length)) ++count;
  return count;
}

// Nothing is validated: bytes missing before `end` count as zero bits and are not read. E2 82 AC
// gives 0x20AC, while E2 82 alone gives 0x2080.
uint32_t decodeCharacter(const uint8_t* text, size_t at, size_t end) {
  auto next = [&](size_t k) { return at + k < end ? uint32_t(text[at + k] & 0x3F) : 0u; };
  const uint32_t lead = text[at];
  if (lead < 0x80) return lead;
  if ((lead & 0xE0) == 0xC0) return (lead & 0x1F) << 6 | next(1);
  if ((lead & 0xF0) == 0xE0) return (lead & 0x0F) << 12 | next(1) << 6 | next(2);
  return (lead & 0x07) << 18 | next(1) << 12 | next(2) << 6 | next(3);
}

uint32_t glyphForText(quorrin::fonts::SfntFontFile& file, const uint8_t* text, size_t available,
                      size_t* consumed) {
  const uint8_t c = text[0];
  if (c < 0x80) {
    AsciiGlyphCache& cache = asciiCache(file);
    *consumed = 1;
    // A separate flag is needed because glyph 0, meaning that the font lacks the character, is an
    // answer worth remembering too.
    if (cache.known[c] == 0) {
      size_t unused = 0;
      cache.glyphs[c] = file.glyphForUtf8(text, 1, &unused);
      cache.known[c] = 1;
    }
    return cache.glyphs[c];
  }
  // A soft hyphen (C2 AD) is looked up as a word joiner, so no hyphen shows. `consumed` is 2, its
  // length in the text, not the 3 bytes of the substitute.
  if (available >= 2 && c == 0xC2 && text[1] == 0xAD) {
    static const uint8_t kWordJoiner[] = {0xE2, 0x81, 0xA0};
    size_t unused = 0;
    *consumed = 2;
    return file.glyphForUtf8(kWordJoiner, 3, &unused);
  }
  return file.glyphForUtf8(text, available, consumed);
}

quorrin::fonts::SfntFontFile* FontHandle::file() const { return ensureSpeedFile(fontDict); }

// The file's metrics are per unit of size. The line gap is capped before scaling: at size 20, a
// gap of 0.5 becomes 0.3 * 20 = 6. Without a file all three are 0.
void FontHandle::verticalMetrics(float* ascent, float* descent, float* lineGap) const {
  *ascent = *descent = *lineGap = 0;
  if (quorrin::fonts::SfntFontFile* f = file()) f->verticalMetrics(ascent, descent, lineGap);
  *lineGap = std::min(*lineGap, 0.3f);
  *ascent *= size;
  *descent *= size;
  *lineGap *= size;
}

float FontHandle::advance(uint32_t glyph) const {
  quorrin::fonts::SfntFontFile* f = file();
  return f != nullptr ? size * f->advanceWidth(glyph) : 0;
}

quorrin::RCPtr<quorrin::fonts::FontProgram> FontHandle::renderer() const {
  const FontDict* record = FontDict::fromValue(fontDict);
  // Does not open the file, unlike the methods that go through file(); the result is null while
  // the record holds none.
  if (record == nullptr || !record->speedFile) return {};
  return record->speedFile.program();
}

float InstanceData::advance(uint32_t glyph) {
  if (glyph >= kCachedAdvances) return font.advance(glyph);
  // A negative entry means not yet looked up; getInstanceData fills the table with -1.
  if (advances[glyph] < 0) advances[glyph] = font.advance(glyph);
  return advances[glyph];
}

std::shared_ptr<InstanceData> getInstanceData(const uft::Value& fontDict, float size) {
  InstanceCache& cache = instanceCache();
  size_t free = kInstanceSlots;
  // An empty slot does not end the search, because releaseUnusedInstanceData can leave gaps before
  // live records.
  for (size_t i = 0; i < kInstanceSlots; ++i) {
    const std::shared_ptr<InstanceData>& record = cache.slots[i];
    if (record == nullptr) {
      free = i;  // the last free slot is taken
    } else if (record->font.fontDict == fontDict && record->font.size == size) {
      return record;
    }
  }
  size_t slot = free;
  if (slot == kInstanceSlots) {
    // Replacement goes round the slots without regard to use. Holders of the replaced record keep
    // it, and a later request for the same font and size makes a second one.
    slot = cache.victim;
    cache.victim = (cache.victim + 1) % kInstanceSlots;
  }
  auto record = std::make_shared<InstanceData>();
  record->font = FontHandle{fontDict, size};
  std::fill(std::begin(record->advances), std::end(record->advances), -1.0f);
  // Starts inverted, so without a file the box remains empty.
  float box[4] = {1000, 1000, -1000, -1000};
  float ascent = 0, descent = 0, gap = 0;
  if (quorrin::fonts::SfntFontFile* file = record->font.file()) {
    file->fontBBox(box);
    file->verticalMetrics(&ascent, &descent, &gap);
  }
  for (float& v : box) v *= size;
  // An empty (inverted) box stays empty.
  const float w = 0.15f * (box[2] - box[0]);
  const float h = 0.15f * (box[3] - box[1]);
  // Each side moves out by 15 percent of the box's extent: 0 to 10 becomes -1.5 to 11.5. The
  // inverted 1000 to -1000 at size 1 has a margin of -300 and becomes 1300 to -1300, still
  // inverted.
  record->glyphBox[0] = box[0] - w;
  record->glyphBox[1] = box[1] - h;
  record->glyphBox[2] = box[2] + w;
  record->glyphBox[3] = box[3] + h;
  record->lineTop = size * ascent;
  record->lineBottom = size * descent;
  cache.slots[slot] = record;
  return record;
}

void releaseUnusedInstanceData() {
  for (std::shared_ptr<InstanceData>& record : instanceCache().slots) {
    // A count of 1 is the slot's own reference. The loop variable must stay a reference, since a
    // copy would raise the count.
    if (record != nullptr && record.use_count() == 1) record.reset();
  }
}

SpeedFontInstance::SpeedFontInstance(const FontInfo& entry)
    : m_entry(new FontInfo{entry.properties, entry.faceTable, entry.size, {}, {}}) {}

SpeedFontInstance::~SpeedFontInstance() = default;

const SpeedFontInstance::Faces& SpeedFontInstance::facesFor(const uft::Value& locale, TextCoverage coverage) const {
  const std::string tag = localeTagChars(locale);
  for (const Faces& faces : m_faces) {
    if (faces.tag == tag && faces.coverage.wide == coverage.wide &&
        faces.coverage.scriptGroups == coverage.scriptGroups) {
      return faces;
    }
  }
  FaceSelection selection = selectFaces(*m_entry, locale, true, hasSpeedFile, coverage);
  Faces faces{tag, coverage, {}, {}};
  // The primary face goes first because selectFont falls back to index 0 when no face has the
  // character.
  if (!selection.primary.isNull()) selection.fallbacks.insert(selection.fallbacks.begin(), selection.primary);
  for (const uft::Value& face : selection.fallbacks) {
    const uft::Value& record = FontFaceInfo::fromValue(face)->face;
    // Duplicates keep their first place: primary A with fallbacks B, A gives A, B. `faces` and
    // `files` grow together, as selectFont uses one index for both.
    if (std::find(faces.faces.begin(), faces.faces.end(), record) != faces.faces.end()) continue;
    faces.faces.push_back(record);
    faces.files.push_back(ensureSpeedFile(record));
  }
  m_faces.push_back(std::move(faces));
  return m_faces.back();
}

// Returns the face for the first character and the number of bytes it can draw from there. The
// text must not be empty. With no faces the file is null, but one character is still covered, so a
// caller can advance.
FaceChoice SpeedFontInstance::selectFont(const uint8_t* text, size_t length, const uft::Value& locale,
                                         TextCoverage coverage) const {
  const Faces& faces = facesFor(locale, coverage);
  const size_t count = faces.files.size();
  size_t unused = 0;
  size_t covered = characterEnd(text, 0, length);
  if (count == 0) return FaceChoice{uft::Value(), nullptr, covered};
  size_t chosen = 0;  // the first face draws a character no face has
  for (size_t i = 0; i < count; ++i) {
    if (glyphForText(*faces.files[i], text, covered, &unused) != 0) {
      chosen = i;
      break;
    }
  }
  quorrin::fonts::SfntFontFile& file = *faces.files[chosen];
  // The run grows while the chosen face has the next character and no earlier face does. If A has
  // only Latin and B has Greek and Latin, "αβa" selects B and stops after 4 bytes, because A takes
  // the "a".
  while (covered < length) {
    const size_t end = characterEnd(text, covered, length);
    const uint8_t* next = text + covered;
    bool earlier = false;
    for (size_t i = 0; i < chosen && !earlier; ++i) {
      earlier = glyphForText(*faces.files[i], next, end - covered, &unused) != 0;
    }
    if (earlier || glyphForText(file, next, end - covered, &unused) == 0) break;
    covered = end;
  }
  return FaceChoice{faces.faces[chosen], &file, covered};
}

void SpeedFontInstance::verticalMetrics(float* ascent, float* descent, float* lineGap,
                                        const uft::Value&) const {
  static const uint8_t kSpace[] = {' '};
  // The face that would draw a space in the default locale stands for the whole font; the locale
  // argument is ignored. Values are not multiplied by the font size.
  const FaceChoice choice = selectFont(kSpace, 1, makeDefaultLocale());
  *ascent = *descent = *lineGap = 0;
  if (choice.file != nullptr) choice.file->verticalMetrics(ascent, descent, lineGap);
}

float SpeedFontInstance::xHeight(const uft::Value&) const {
  static const uint8_t kSpace[] = {' '};
  const FaceChoice choice = selectFont(kSpace, 1, makeDefaultLocale());
  // Half an em stands in when there is no face to ask.
  return choice.file != nullptr ? choice.file->xHeight() : 0.5f;
}

}  // namespace mtext::min
