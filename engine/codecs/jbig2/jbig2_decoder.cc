/*
 * Turns a JBIG2 stream, with optional global segments, into a packed bitmap with inverted pixels.
 * JBIG2DecodeStream picks the allocation scope, and decodeInScope then runs one JBIG2Decoder
 * through parseSegments, decodeSegments and pageBitmap, in that order. Parsing cuts the data into
 * segments, links their references and counts the uses of global segments; decoding relies on
 * those links and counts. The segment lists hold raw owning pointers, except that globals may
 * belong to the caller, which two flags record for the destructor.
 */
#include "codecs/jbig2/jbig2_decoder.h"

#include <cstring>
#include <optional>

#include "codecs/jbig2/jbig2_huffman.h"
#include "codecs/jbig2/jbig2_memory.h"
#include "codecs/jbig2/jbig2_segment.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"

namespace quorrin::jbig2 {

namespace {

constexpr uint8_t kFileId[8] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint8_t kEndStream[12] = {0x0D, 0x0A, 'e', 'n', 'd', 's', 't', 'r', 'e', 'a', 'm', 0x0D};
constexpr uint32_t kUnknownHeight = 0xFFFFFFFF;
// References between segments nest no deeper than this.
constexpr int kMaxReferenceDepth = 64;
// Shared references make the walk a DAG; its total length is bounded too.
constexpr uint64_t kMaxMarkVisits = 1u << 20;

void freeSegment(JBIG2Segment* segment) { delete segment; }

// True when the reader stands on the "endstream" trailer a PDF stream may
// keep; raises the data error when the data ends inside a partial trailer.
bool atEndStream(const JBIG2ByteReader& reader) {
  // The caller has checked that data remains, so n is at least 1. A tail that matches only the
  // start of the trailer raises, while a mismatch means another segment header follows.
  size_t n = reader.remaining() < sizeof(kEndStream) ? reader.remaining() : sizeof(kEndStream);
  if (std::memcmp(reader.position(), kEndStream, n) != 0) return false;
  if (n < sizeof(kEndStream)) JBIG2RaiseDataError();
  return true;
}

}  // namespace

JBIG2Decoder::JBIG2Decoder(const uint8_t* globalData, size_t globalLength, const uint8_t* pageData,
                           size_t pageLength, JBIG2Segment** globals, uint32_t globalCount)
    : m_globalData(globalData),
      m_globalLength(globalData == nullptr ? 0 : globalLength),
      m_pageData(pageData),
      m_pageLength(pageData == nullptr ? 0 : pageLength),
      m_globalsSupplied(globals != nullptr) {
  // Only the pointers are copied. The caller keeps the segments, and the destructor must not free
  // them.
  if (globals != nullptr) m_globals.assign(globals, globals + globalCount);
  JBIG2AcquireStandardTables();
}

JBIG2Decoder::~JBIG2Decoder() {
  // Page entries hold raw pointers into m_pageSegments, so they go before the segments do.
  m_pages.clear();
  for (JBIG2Segment* segment : m_pageSegments) freeSegment(segment);
  if (!m_globalsSupplied && !m_globalsHandedOut) {
    for (JBIG2Segment* segment : m_globals) freeSegment(segment);
  } else {
    // These globals outlive the decoder. Clearing the counts lets the next decode mark its own
    // needs, while the decoded flag stays and saves decoding them twice. Entries of a supplied
    // array may be null.
    for (JBIG2Segment* segment : m_globals) {
      if (segment != nullptr) segment->useCount = 0;
    }
  }
  JBIG2ReleaseStandardTables();
}

void JBIG2Decoder::scan(JBIG2ByteReader& reader, bool page, std::vector<JBIG2Segment*>& out) {
  while (!reader.atEnd()) {
    if (page && atEndStream(reader)) break;
    // The type is in the low six bits of the fifth header byte. Peeking leaves the reader at the
    // header's start for parseHeader.
    if (reader.remaining() < 5) JBIG2RaiseDataError();
    uint8_t type = reader.peekByte(4) & 0x3F;
    if (!JBIG2IsKnownSegmentType(type)) fail(kStatusNoMemory);
    auto segment = std::make_unique<JBIG2Segment>();
    segment->parseHeader(reader);
    // A header with unknown length gives nothing to skip by, so the end of the region has to be
    // found in the data itself.
    if (segment->unknownLength) {
      segment->findGenericRegionEnd(reader);
    } else {
      reader.skip(segment->dataLength);
    }
    out.push_back(segment.release());
  }
}

void JBIG2Decoder::parsePage(JBIG2ByteReader& reader, uint32_t& declaredPages) {
  declaredPages = 0;
  // The file header is optional. Five matching bytes commit to it, after which a mismatch in the
  // other three is an error and not the start of a segment.
  if (m_pageLength >= 5 && std::memcmp(m_pageData, kFileId, 5) == 0) {
    if (m_pageLength < 8 || std::memcmp(m_pageData, kFileId, 8) != 0) fail(kStatusBadFileHeader);
    reader.skip(8);
    uint8_t flags = reader.readByte();
    if ((flags & 1) == 0) fail(kStatusInvalid);
    // Bit 1 set means that no page count is stored. Flags 0x01 are followed by a four-byte count
    // that must be 1; with 0x03 nothing is read and declaredPages stays 0.
    if ((flags & 2) == 0) {
      declaredPages = reader.readInt(4);
      if (declaredPages != 1) fail(kStatusInvalid);
    }
  }
  scan(reader, true, m_pageSegments);
}

int JBIG2Decoder::parseSegments() {
  return statusOf([&] {
    JBIG2ByteReader pageReader(m_pageData, m_pageLength);
    uint32_t declaredPages = 0;
    parsePage(pageReader, declaredPages);
    // Supplied globals were parsed and linked by an earlier decode, so the global data is not read
    // again.
    if (!m_globalsSupplied) {
      JBIG2ByteReader globalReader(m_globalData, m_globalLength);
      scan(globalReader, false, m_globals);
    }
    if (m_pageSegments.empty()) fail(kStatusBadLength);
    uint32_t pages = declaredPages;
    // Without a declared count the page information segments are counted, so two of them fail
    // here. With a declared count of 1 they are not counted, and decodePage uses the first.
    if (pages == 0) {
      for (const JBIG2Segment* segment : m_pageSegments) pages += segment->type == kPageInformation;
    }
    if (pages != 1) fail(kStatusBadLength);
    resolve();
    auto entry = std::make_unique<JBIG2PageEntry>();
    entry->segments = m_pageSegments;
    m_pages.push_back(std::move(entry));
  });
}

// Searches only the first `before` entries, so a page segment can refer neither to itself nor to a
// later one. With duplicate numbers the first match wins.
JBIG2Segment* JBIG2Decoder::findPageSegment(uint32_t number, size_t before) const {
  for (size_t i = 0; i < before; ++i) {
    if (m_pageSegments[i]->number == number) return m_pageSegments[i];
  }
  return nullptr;
}

JBIG2Segment* JBIG2Decoder::findGlobal(uint32_t number) const {
  for (JBIG2Segment* segment : m_globals) {
    if (segment != nullptr && segment->number == number) return segment;
  }
  return nullptr;
}

void JBIG2Decoder::resolve() {
  if (!m_globalsSupplied) {
    for (JBIG2Segment* segment : m_globals) {
      if (segment->pageAssociation != 0) fail(kStatusInvalid);
      segment->referred.clear();
      for (uint32_t number : segment->referredNumbers) {
        // The whole global list is searched, so globals may form a cycle. The depth limit in
        // markNeeded ends the walk of one.
        JBIG2Segment* found = findGlobal(number);
        if (found == nullptr) fail(kStatusMissingReference);
        segment->referred.push_back(found);
      }
    }
  }
  for (size_t i = 0; i < m_pageSegments.size(); ++i) {
    JBIG2Segment* segment = m_pageSegments[i];
    if (segment->pageAssociation != 1) fail(kStatusInvalid);
    for (uint32_t number : segment->referredNumbers) {
      JBIG2Segment* found = findPageSegment(number, i);
      // An earlier page segment hides a global with the same number.
      if (found == nullptr) found = findGlobal(number);
      if (found == nullptr) fail(kStatusMissingReference);
      segment->referred.push_back(found);
    }
  }
  for (size_t i = 0; i < m_pageSegments.size(); ++i) {
    const JBIG2Segment* segment = m_pageSegments[i];
    // Regions and extensions are the roots of the walk. A global that none of them reaches keeps a
    // use count of 0 and is not decoded.
    if (!JBIG2IsRegionType(segment->type) && segment->type != kExtension) continue;
    markNeeded(*segment, i, false, 0);
  }
}

void JBIG2Decoder::markNeeded(const JBIG2Segment& segment, size_t pageIndexLimit, bool globalOnly,
                              int depth) {
  // Depth alone does not bound the work: twenty levels in which each segment names the next one
  // twice make 2^21 - 1 calls. The visit count therefore runs on over all roots.
  if (depth > kMaxReferenceDepth || ++m_markVisits > kMaxMarkVisits) fail(kStatusInvalid);
  for (JBIG2Segment* referred : segment.referred) {
    // Repeats the lookup of resolve under the same index limit, so a different result means that
    // the link came from the globals. Globals link only to globals, hence globalOnly below them.
    bool global = globalOnly || findPageSegment(referred->number, pageIndexLimit) != referred;
    if (global) {
      // Counts paths and not distinct users; decodeSegments only tests for zero.
      ++referred->useCount;
      markNeeded(*referred, 0, true, depth + 1);
    } else {
      // The loop needs no bound, since the lookup has just found this pointer in the list. The
      // index becomes the limit for the segment's own references.
      size_t index = 0;
      while (m_pageSegments[index] != referred) ++index;
      markNeeded(*referred, index, false, depth + 1);
    }
  }
}

int JBIG2Decoder::decodeSegments() {
  return statusOf([&] {
    // Globals come first because page segments may refer to them.
    for (JBIG2Segment* segment : m_globals) {
      if (segment == nullptr || segment->useCount == 0 || segment->decoded) continue;
      segment->decode();
    }
    for (auto& page : m_pages) page->decodePage();
  });
}

void JBIG2PageEntry::decodePage() {
  for (JBIG2Segment* segment : segments) {
    if (segment->type == kPageInformation) {
      pageInfo = segment;
      break;
    }
  }
  if (pageInfo == nullptr) fail(kStatusInvalid);
  JBIG2ByteReader reader = pageInfo->dataReader();
  pageInfo->page = JBIG2Segment::parsePageInformation(reader);
  pageInfo->decoded = true;
  const JBIG2PageInformation& info = pageInfo->page;
  int64_t height = info.height;
  if (info.height == kUnknownHeight) {
    if (!info.striped()) fail(kStatusUnknownHeight);
    const JBIG2Segment* lastStripe = nullptr;
    for (const JBIG2Segment* segment : segments) {
      if (segment->type == kEndOfStripe) lastStripe = segment;
    }
    if (lastStripe == nullptr) fail(kStatusInvalid);
    JBIG2ByteReader stripe = lastStripe->dataReader();
    // The last stripe's end gives the page's bottom row, so 1099 makes a height of 1100. The sum
    // is 64 bits wide so that 0xFFFFFFFF does not wrap to 0.
    height = int64_t{stripe.readInt(4)} + 1;
  }
  // A height above INT32_MAX is passed as -1, so that create fails with kStatusBadValue; the
  // height itself would give kStatusNoMemory.
  bitmap.create(static_cast<int32_t>(info.width), height > INT32_MAX ? -1 : static_cast<int32_t>(height),
                info.defaultPixel());
  for (JBIG2Segment* segment : segments) {
    if (segment->type == kPageInformation) continue;
    if (JBIG2IsRegionType(segment->type)) {
      // Must be set before decode. The pointer stays valid because the entry lives on the heap and
      // is not moved when m_pages changes.
      segment->pageBitmap = &bitmap;
      segment->pageInfo = pageInfo;
    }
    segment->decode();
  }
}

const JBIG2Bitmap* JBIG2Decoder::pageBitmap() const {
  for (const auto& page : m_pages) {
    if (page->bitmap.hasPixels()) return &page->bitmap;
  }
  return nullptr;
}

// Passes the segments and a new array to the caller, to be freed with JBIG2FreeSegments. The
// decoder keeps its own pointers just to reset the use counts, so it must be destroyed before the
// caller frees them.
JBIG2Segment** JBIG2Decoder::takeGlobals(uint32_t& count) {
  count = 0;
  if (m_globalsSupplied || m_globals.empty()) return nullptr;
  auto** array = new JBIG2Segment*[m_globals.size()];
  for (size_t i = 0; i < m_globals.size(); ++i) array[i] = m_globals[i];
  count = static_cast<uint32_t>(m_globals.size());
  m_globalsHandedOut = true;
  return array;
}

void JBIG2FreeSegments(JBIG2Segment** segments, uint32_t count) {
  if (segments == nullptr) return;
  for (uint32_t i = 0; i < count; ++i) {
    freeSegment(segments[i]);
    segments[i] = nullptr;
  }
  delete[] segments;
}

namespace {

int decodeInScope(JBIG2AllocationScope& scope, const uint8_t* globalData, uint32_t globalLength,
                  const uint8_t* pageData, uint32_t pageLength, bool reuseGlobals,
                  bool handBack, JBIG2Segment*** globalsInOut, uint32_t* globalCountInOut,
                  uint8_t** bitmapOut, int32_t* widthOut, int32_t* heightOut) {
  // With reuseGlobals set but a null array, the decoder parses the global data itself and frees
  // those segments at the end, as nothing is handed back.
  JBIG2Decoder decoder(globalData, globalLength, pageData, pageLength,
                       reuseGlobals ? *globalsInOut : nullptr,
                       reuseGlobals ? *globalCountInOut : 0);
  if (decoder.parseSegments() != kStatusOk) return -1;
  if (decoder.decodeSegments() != kStatusOk) return -1;
  // The globals go to the caller once nothing can raise any more.
  auto handBackGlobals = [&] {
    if (!reuseGlobals && handBack) *globalsInOut = decoder.takeGlobals(*globalCountInOut);
  };
  const JBIG2Bitmap* page = decoder.pageBitmap();
  if (page == nullptr) {
    // The globals change hands even though the call returns -1, so the caller must take them over
    // on this path too.
    handBackGlobals();
    return -1;
  }
  *widthOut = page->width();
  *heightOut = page->height();
  // One byte more than the pixels need: 10 x 3 pixels take 2 * 3 + 1 = 7 bytes.
  uint64_t size = uint64_t{page->rowBytes()} * static_cast<uint64_t>(page->height()) + 1;
  if (size > UINT32_MAX) {
    handBackGlobals();
    return -1;
  }
  auto* out = static_cast<uint8_t*>(scope.context().memory().alloc(static_cast<size_t>(size)));
  if (out == nullptr) raiseRuntimeError(kOutOfMemory);
  for (int32_t y = 0; y < page->height(); ++y) {
    const uint8_t* row = page->row(y);
    uint8_t* to = out + static_cast<size_t>(y) * page->rowBytes();
    // Drops the right margin and inverts, so black becomes 0. The unused low bits of a row's last
    // byte, 0 in the bitmap, come out as 1.
    for (size_t b = 0; b < page->rowBytes(); ++b) to[b] = static_cast<uint8_t>(~row[b]);
  }
  out[size - 1] = 0;
  handBackGlobals();
  *bitmapOut = out;
  return 0;
}

}  // namespace

int JBIG2DecodeStream(const uint8_t* globalData, uint32_t globalLength, const uint8_t* pageData,
                      uint32_t pageLength, uint8_t reuseGlobals, JBIG2Segment*** globalsInOut,
                      uint32_t* globalCountInOut, uint8_t** bitmapOut, int32_t* widthOut,
                      int32_t* heightOut) {
  if (pageData == nullptr || pageLength <= 9 || globalsInOut == nullptr ||
      globalCountInOut == nullptr || bitmapOut == nullptr || widthOut == nullptr ||
      heightOut == nullptr) {
    return -1;
  }
  JBIG2AllocationScope* scope = JBIG2AllocationScope::current();
  if (scope != nullptr) {
    return decodeInScope(*scope, globalData, globalLength, pageData, pageLength, reuseGlobals != 0,
                         true, globalsInOut, globalCountInOut, bitmapOut, widthOut, heightOut);
  }
  // Without a scope of the caller's, the decode has one of its own; parsed
  // global segments cannot outlive it and are not handed back.
  JBIG2AllocationScope own(defaultAppContext());
  // On this path *globalsInOut and *globalCountInOut are read when reuseGlobals is set, but not
  // written.
  return decodeInScope(own, globalData, globalLength, pageData, pageLength, reuseGlobals != 0,
                       false, globalsInOut, globalCountInOut, bitmapOut, widthOut, heightOut);
}

}  // namespace quorrin::jbig2
