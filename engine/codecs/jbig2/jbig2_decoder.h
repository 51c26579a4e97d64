#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "codecs/jbig2/jbig2_bitmap.h"
#include "codecs/jbig2/jbig2_internal.h"

namespace quorrin::jbig2 {

// Errors, one style for the whole decoder: a failure is thrown where it is
// found and never returned. A fault of the format (a reference to a missing
// segment, a size that cannot be, a table that does not fit) is a
// JBIG2Failure carrying its status (jbig2_status.h), thrown by fail(); data
// that ends too early, an index outside an internal table and memory that
// runs out raise the runtime's error record (codes at JBIG2DecodeStream).
// The boundary is JBIG2Decoder::parseSegments and decodeSegments, which turn
// a JBIG2Failure into the status they return and let error records through,
// and JBIG2DecodeStream below, which answers -1 for any status.

struct JBIG2Segment;

// The segments of one page in stream order and the page they decode into.
struct JBIG2PageEntry {
  std::vector<JBIG2Segment*> segments;
  JBIG2Bitmap bitmap;
  JBIG2Segment* pageInfo = nullptr;

  // Decodes the page's segments in order into its bitmap. Fails with a
  // status.
  void decodePage();
};

// The decoder context of one decode: parses the page data (embedded segments,
// or a sequential T.88 file of one page) and the global segments, then
// decodes what the page needs.
class JBIG2Decoder {
 public:
  // `globals`/`globalCount`: the caller's global segments when they are
  // supplied (then globalData is not parsed), else null/0. Acquires the
  // standard Huffman tables; the destructor releases them, frees the page
  // segments and resets the use count of every global segment.
  JBIG2Decoder(const uint8_t* globalData, size_t globalLength, const uint8_t* pageData,
               size_t pageLength, JBIG2Segment** globals, uint32_t globalCount);
  JBIG2Decoder(const JBIG2Decoder&) = delete;
  JBIG2Decoder& operator=(const JBIG2Decoder&) = delete;
  ~JBIG2Decoder();

  // Fills the page table and, unless supplied, the global segment list.
  // Returns a status; raises the data error.
  [[nodiscard]] int parseSegments();
  // Decodes the needed global segments and then the page. Returns a status.
  [[nodiscard]] int decodeSegments();

  // The decoded page, or null.
  [[nodiscard]] const JBIG2Bitmap* pageBitmap() const;
  // Hands the global segments parsed by this context to the caller (array
  // freed with JBIG2FreeSegments); null when none were parsed.
  [[nodiscard]] JBIG2Segment** takeGlobals(uint32_t& count);

 private:
  void parsePage(JBIG2ByteReader& reader, uint32_t& declaredPages);
  void scan(JBIG2ByteReader& reader, bool page, std::vector<JBIG2Segment*>& out);
  void resolve();
  void markNeeded(const JBIG2Segment& segment, size_t pageIndexLimit, bool globalOnly, int depth);
  [[nodiscard]] JBIG2Segment* findPageSegment(uint32_t number, size_t before) const;
  [[nodiscard]] JBIG2Segment* findGlobal(uint32_t number) const;

  const uint8_t* m_globalData;
  size_t m_globalLength;
  const uint8_t* m_pageData;
  size_t m_pageLength;
  bool m_globalsSupplied;
  std::vector<JBIG2Segment*> m_globals;
  std::vector<JBIG2Segment*> m_pageSegments;
  std::vector<std::unique_ptr<JBIG2PageEntry>> m_pages;
  bool m_globalsHandedOut = false;
  uint64_t m_markVisits = 0;
};

// Decodes one JBIG2 page stream (with the optional global segments) into a new
// copy of the page: height rows of (width + 7) / 8 bytes, 0 = black, plus one
// spare byte, allocated from the memory of the current allocation scope's
// AppContext (the default context's when no scope is current; then a scope
// is opened for the call). The caller owns it and frees it with that
// MemoryContext's free. With reuseGlobals 0 the parsed global segments are
// handed back through globalsInOut/globalCountInOut when the decode
// succeeds; otherwise the supplied ones are used and stay the caller's.
// Returns 0, or -1 for missing arguments, page data of 9 bytes or less, or a
// failed decode. Reading past the data raises {"quorrin_runtime", 1}; table
// faults raise code 2, memory exhaustion code 0; every block of a decode that
// raised is freed on the way out.
int JBIG2DecodeStream(const uint8_t* globalData, uint32_t globalLength, const uint8_t* pageData,
                      uint32_t pageLength, uint8_t reuseGlobals, JBIG2Segment*** globalsInOut,
                      uint32_t* globalCountInOut, uint8_t** bitmapOut, int32_t* widthOut,
                      int32_t* heightOut);

// Frees global segments with what their decoding kept, then the array. Must
// run while the allocation scope of the decode is still open. Null is ignored.
void JBIG2FreeSegments(JBIG2Segment** segments, uint32_t count);

}  // namespace quorrin::jbig2
