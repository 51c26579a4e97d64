// Outside texts that a reflow chapter reads besides its own bytes: a
// bookmark, an EPUB CFI path, a page map and a search pattern (the first
// byte picks which, the second gives search and iterator flags), each read
// against one fixed chapter and the result used again.

#include <cstddef>
#include <cstdint>
#include <string>

#include "../../tests/reflow/chapter_text_fixture.h"
#include "reflow/cfi_path.h"
#include "reflow/content_iterator.h"
#include "reflow/page_map_reader.h"
#include "reflow/page_positions.h"
#include "reflow/plain_text.h"
#include "reflow/reflow_bookmark.h"
#include "reflow/text_search.h"

namespace {

// Runs the rest of the input through one of four readers, chosen by data[0] % 4, against a single
// Reader that serves as location host for all of them. Locations that come out go to exercise,
// which turns them into a bookmark, a page position, plain text and a CFI path read back. Because
// the Reader outlives each input, a case that changes its page positions has to undo that before
// returning.
constexpr const char* kChapter =
    "<html xmlns='http://www.w3.org/1999/xhtml'><head><title>T</title><style>.h{display:none}</style></head>"
    "<body><p id='a'>Caf\xC3\xA9 \xEF\xAC\x81le, soft\xC2\xADware \xF0\x9F\x98\x80 end.</p><img src='x.png'/>"
    "<div id='b'>Two <b>wo</b>rds<span class='h'>hidden</span></div><p>\xE2\x80\x98last\xE2\x80\x99</p></body></html>";

class Reader final : public pxf::LocationHost {
 public:
  Reader() : m_chapter(kChapter), m_positions(this) { m_positions.setPageNumbering(0, 3); }
  xda::Processor* processor() override { return m_chapter.processor(); }
  double pagePositionOf(const pxf::ReflowLocation& location) override { return m_positions.pagePositionOf(location); }
  pxf::PagePositions& positions() { return m_positions; }

 private:
  pxf::test::Chapter m_chapter;
  pxf::PagePositions m_positions;
};

// Built on the first call and never deleted, so the chapter is set up once and later inputs reuse
// the same object, along with any state left in it.
Reader& reader() {
  static Reader* instance = new Reader();
  return *instance;
}

// Uses a location the way the reader's app does.
void exercise(pxf::ReflowLocation* location) {
  if (location == nullptr) return;
  Reader& r = reader();
  // Takes over the caller's reference, so callers pass a location on and must not release it
  // afterwards.
  pxf::LocationRef held = pxf::LocationRef::adopt(location);
  pxf::LocationRef beginning = pxf::LocationRef::adopt(pxf::ReflowLocation::beginning(&r));
  (void)location->getBookmark();
  (void)location->getPagePosition();
  (void)location->compare(beginning.get());
  (void)pxf::plainText(beginning.get(), location);
  const dp::String path = pxf::cfiPathOfLocation(*location);
  // The location read back is only held, not compared with the one that gave the path.
  pxf::LocationRef again = pxf::LocationRef::adopt(pxf::locationFromCFIPath(&r, path));
  pxf::ReflowContentIterator iterator(&r, location->node(), location->offset());
  (void)iterator.next(pxf::kIterateWords);
  (void)iterator.previous(pxf::kIterateWords | pxf::kSkipWhiteSpace);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Both leading bytes must exist, or size - 2 below would wrap; with exactly two bytes the text
  // is empty.
  if (size < 2) return 0;
  Reader& r = reader();
  const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
  switch (data[0] % 4) {
    case 0:
      exercise(pxf::locationFromBookmark(&r, uft::String::fromBytes(text.data(), text.size())));
      break;
    case 1:
      exercise(pxf::locationFromCFIPath(&r, dp::String::fromBytes(text.data(), text.size())));
      break;
    case 2: {
      pxf::PageMapReader pageMap(&r, &r.positions(), uft::String::fromCString("file:///map.xml"),
                                 uft::String::fromCString("file:///chapter.xhtml"), [](const std::string&) {});
      pageMap.feed(text.data(), text.size());
      pageMap.finish();
      // Page map on just for the queries; it is switched off and the list emptied below, since the
      // next input meets the same positions object.
      r.positions().setPageMap(true);
      for (const double position : {-1.0, 0.0, 0.5, 1.25, 7.0}) (void)r.positions().pageName(position);
      for (const pxf::PageMap& page : r.positions().pageList()) (void)r.positions().pagePositionOfName(page.name);
      r.positions().setPageMap(false);
      r.positions().setPageList({});
      break;
    }
    default: {
      pxf::test::RecordingClient client;
      // The same byte goes whole to findText and to the iterator as flags; its backward bit also
      // swaps the two ends, so the search starts at the chapter's end and is limited by its
      // beginning.
      const bool backward = (data[1] & pxf::kFindBackward) != 0;
      pxf::LocationRef from =
          pxf::LocationRef::adopt(backward ? pxf::ReflowLocation::end(&r) : pxf::ReflowLocation::beginning(&r));
      pxf::LocationRef limit =
          pxf::LocationRef::adopt(backward ? pxf::ReflowLocation::beginning(&r) : pxf::ReflowLocation::end(&r));
      dpdoc::Range found;
      if (pxf::findText(&r, &client, uft::Value(), from.get(), limit.get(), data[1],
                        dp::String::fromBytes(text.data(), text.size()), &found)) {
        // Both ends of the match are handed over here, so nothing releases them later.
        exercise(pxf::ReflowLocation::of(found.beginning));
        exercise(pxf::ReflowLocation::of(found.end));
      }
      pxf::ReflowContentIterator iterator(&r, from->node(), from->offset());
      for (int i = 0; i < 8; ++i) (void)(backward ? iterator.previous(data[1]) : iterator.next(data[1]));
      break;
    }
  }
  return 0;
}
