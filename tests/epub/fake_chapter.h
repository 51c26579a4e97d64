/*
 * Gives package tests chapters whose page counts and texts follow from the markup alone. The
 * provider makes a FakeChapter for a client; setURL then loads the text and counts its pages,
 * which the locations, searches, page names and iterators build on, so it has to come first.
 * Chapters enter themselves in a process-wide list, through which tests look at what the package
 * told them.
 */
#pragma once

// A stand-in for the reflow chapter documents: it reads its URL through its
// client and makes one page per "<p " of the text, each page's text being
// "page N" (N from 1). Locations are page indexes with the bookmark
// "#point(N)"; "#pK" designates page K.

#include <string>
#include <vector>

#include "epub_test_util.h"
#include "platform/counted_ref.h"
#include "platform/document.h"
#include "platform/document_provider_registry.h"
#include "platform/error_list.h"
#include "platform/stream.h"

namespace epub_test {

// The page index is the whole position, and it may equal the page count, which means the end of
// the chapter.
class FakeLocation final : public dp::Counted<dpdoc::Location> {
 public:
  explicit FakeLocation(int page) : page(page) {}
  dp::String getBookmark() override {
    return dp::String(("#point(" + std::to_string(page) + ")").c_str());
  }
  int compare(dpdoc::Location* other) override {
    // The other location must be a FakeLocation too, since the cast is unchecked. The result is
    // negative when this one comes first.
    return page - static_cast<FakeLocation*>(other)->page;
  }
  double getPagePosition() override { return page; }
  const int page;
};

inline dpdoc::Location* fakeLocation(int page) {
  auto* location = new FakeLocation(page);
  // This reference belongs to the caller, who has to release it.
  location->addRef();
  return location;
}

inline int pageOf(dpdoc::Location* location) {
  // No location gives -1, which no page has.
  return location == nullptr ? -1 : static_cast<FakeLocation*>(location)->page;
}

class FakeChapter final : public dpdoc::Document {
 public:
  explicit FakeChapter(dpdoc::DocumentClient* client) : client(client) {
    errors = new ErrorList();
    // The chapter's own reference, given back in the destructor.
    errors->addRef();
    all().push_back(this);
  }
  ~FakeChapter() override {
    errors->release();
    // The slot is emptied, not erased, so the indexes of the other chapters stay as they were.
    // After a test has cleared the list, nothing matches here.
    for (auto& chapter : all())
      if (chapter == this) chapter = nullptr;
  }
  // Every chapter made, in order (null once released).
  static std::vector<FakeChapter*>& all() {
    static std::vector<FakeChapter*> chapters;
    return chapters;
  }

  // Chapters are not counted: a single release ends one, whoever else still points to it.
  void release() override { delete this; }
  int interfaceVersion() override { return 1; }
  int getCapabilities() override { return 0; }
  void setURL(const dp::String& address) override {
    url = textOf(address);
    topLevel = client->getOptionalInterface("dpdoc::Document_topLevel");
    text = textOf(dpio::readStreamFully(client->getResourceStream(address, 0)));
    // The space in the pattern matters: "<p class" counts, while "<p>" and "<pre" do not.
    for (size_t at = text.find("<p "); at != std::string::npos; at = text.find("<p ", at + 1))
      ++pages;
    errors->addError(dp::String(("W_FAKE_LOADED " + url).c_str()));
  }
  dp::String getMetadata(const dp::String&, int) override { return dp::String(); }
  dpdoc::TOCItem* getTOCRoot() override { return nullptr; }
  dpdoc::Location* getBeginning() override { return fakeLocation(0); }
  // One past the last page: with 3 pages the end is location 3, so ranges up to it include page
  // index 2.
  dpdoc::Location* getEnd() override { return fakeLocation(pages); }
  dpdoc::Location* getLocationFromBookmark(const dp::String& bookmark) override {
    std::string b = textOf(bookmark);
    // Skips the 7 characters of "#point("; stoi stops at the bracket, so "#point(1)" gives index
    // 1, just as getBookmark wrote it.
    if (b.rfind("#point(", 0) == 0) return fakeLocation(std::stoi(b.substr(7)));
    // Counts from 1, unlike "#point": "#p2" gives index 1. The digit check keeps a fragment such
    // as "#part" away from stoi, which would throw.
    if (b.rfind("#p", 0) == 0 && b.size() > 2 && isdigit(static_cast<unsigned char>(b[2])))
      return fakeLocation(std::stoi(b.substr(2)) - 1);
    return nullptr;
  }
  bool findText(dpdoc::Location* start, dpdoc::Location* end, int, const dp::String& what,
                dpdoc::Range* found) override {
    // The end page is excluded, here and in getText.
    for (int page = pageOf(start); page < pageOf(end); ++page) {
      // A page matches only as a whole: "page 1" is not found in "page 10".
      if (pageText(page) == textOf(what)) {
        // Both ends carry a reference that the caller releases. They are set only when a page
        // matches.
        found->beginning = fakeLocation(page);
        found->end = fakeLocation(page + 1);
        return true;
      }
    }
    return false;
  }
  dp::String getText(dpdoc::Location* start, dpdoc::Location* end) override {
    std::string out;
    for (int page = pageOf(start); page < pageOf(end); ++page) out += pageText(page) + ";";
    return dp::String(out.c_str());
  }
  double getPageCount() override { return pages; }
  dpdoc::Location* getLocationFromPagePosition(double position) override {
    // The fraction is dropped, so 2.5 gives page 2. The range is not checked.
    return fakeLocation(static_cast<int>(position));
  }
  dp::String getPageName(double position) override {
    // Names count from 1 through the whole book: with offset 3, position 1 is named "5".
    return dp::String(std::to_string(static_cast<int>(position) + firstPageOffset + 1).c_str());
  }
  double getPagePosition(const dp::String& name) override {
    // Undoes getPageName: with offset 3 and 2 pages, "5" gives 1, while "6" gives 2, which is past
    // the chapter, and so -1. The name must begin with a number.
    int page = std::stoi(textOf(name)) - 1 - firstPageOffset;
    return page >= 0 && page < pages ? page : -1;
  }
  void setPageNumbering(int offset, int count) override {
    firstPageOffset = offset;
    // Each call is logged, repeated ones too, so a test can tell whether the package renumbered a
    // chapter needlessly. An offset of 3 and a count of 2 give "3+2".
    numbering.push_back(std::to_string(offset) + "+" + std::to_string(count));
  }
  void setPageMapURL(const dp::String& address) override { pageMapURL = textOf(address); }
  dpdoc::ContentIterator* getContentIterator(int variety, dpdoc::Location* start) override;
  // A FakeRenderer (fake_renderer.h) when a test installed the maker.
  dpdoc::Renderer* createRenderer(dpdoc::RendererClient* client) override {
    return makeRenderer != nullptr ? makeRenderer(this, client) : nullptr;
  }
  // Shared by all chapters and kept until changed, so it outlasts the test that sets it.
  static inline dpdoc::Renderer* (*makeRenderer)(FakeChapter*, dpdoc::RendererClient*) = nullptr;
  dp::ErrorList* getErrorList() override {
    // The caller gets a reference of its own, so the list can outlive the chapter.
    errors->addRef();
    return errors;
  }
  void setDocumentPassword(const dp::String&) override {}
  int getPageProgressionDirection() override { return 0; }

  static std::string pageText(int page) { return "page " + std::to_string(page + 1); }

  dpdoc::DocumentClient* client;
  ErrorList* errors;
  std::string url;
  std::string text;
  std::string pageMapURL;
  std::vector<std::string> numbering;
  void* topLevel = nullptr;
  int pages = 0;
  int firstPageOffset = 0;
};

// The position lies between two pages: next reads the page after it and steps on, previous steps
// back and reads. Turning round therefore gives the same page again. The chapter must outlive the
// iterator, which reads its page count at every next.
class FakeIterator final : public dpdoc::ContentIterator {
 public:
  FakeIterator(FakeChapter* chapter, int page) : m_chapter(chapter), m_page(page) {}
  void release() override { delete this; }
  dp::String next(int) override {
    // A null string, not an empty one, tells the caller that the chapter is finished.
    if (m_page >= m_chapter->pages) return dp::String();
    return dp::String(FakeChapter::pageText(m_page++).c_str());
  }
  dp::String previous(int) override {
    if (m_page <= 0) return dp::String();
    return dp::String(FakeChapter::pageText(--m_page).c_str());
  }
  dpdoc::Location* getCurrentLocation(int) override { return fakeLocation(m_page); }

 private:
  FakeChapter* m_chapter;
  int m_page;
};

// Defined down here because it needs the complete FakeIterator.
inline dpdoc::ContentIterator* FakeChapter::getContentIterator(int variety,
                                                               dpdoc::Location* start) {
  return variety == 1 ? new FakeIterator(this, pageOf(start)) : nullptr;
}

// Makes FakeChapters for "application/xhtml+xml".
class FakeChapterProvider final : public dpdoc::DocumentProvider {
 public:
  dpdoc::Document* createDocument(dpdoc::DocumentClient* client,
                                  const dp::String& type) override {
    return textOf(type) == "application/xhtml+xml" ? new FakeChapter(client) : nullptr;
  }
  // Registers one provider for the process.
  static void install() {
    static FakeChapterProvider provider;
    // The static's initializer runs once, so later calls register nothing. The provider is static
    // as well, so its address stays valid after install returns.
    static const bool done = (dpdoc::registerDocumentProvider(&provider), true);
    (void)done;
  }
};

}  // namespace epub_test
