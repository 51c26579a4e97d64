/*
 * Turns chapter positions into positions in the whole book and back. A location pairs a spine
 * index with the chapter's own location, and its bookmark, order and page position are built from
 * the two. The iterator strings the chapters' text iterators together and wraps what they report
 * through makeLocation. Both keep a plain pointer to the document, which therefore has to outlive
 * them.
 */
#include "epub/package_location.h"

#include <cstdlib>

#include "epub/package_document.h"

namespace package {

namespace {

constexpr char kBookmarkPrefix[] = "#epubcfi(/6/";

std::string textOf(const dp::String& text) {
  return text.isNull() ? std::string() : std::string(text.data(), text.length());
}

}  // namespace

PackageLocation::PackageLocation(PackageDocument* document, int index, dpdoc::Location* sub)
    : m_document(document), m_index(index), m_sub(sub) {}

PackageLocation::~PackageLocation() {
  if (m_sub != nullptr) m_sub->release();
}

dp::String PackageLocation::getBookmark() {
  // Element steps in a CFI are even and start at 2, so spine index 0 is written /6/2 and index 3
  // is written /6/8.
  std::string text = kBookmarkPrefix + std::to_string(2 * (m_index + 1)) + "!)";
  if (m_sub != nullptr) text += textOf(m_sub->getBookmark());
  return dp::String::fromBytes(text.data(), text.size());
}

bool PackageLocation::parseBookmark(const std::string& bookmark, int* index, std::string* rest,
                                    std::string* path) {
  constexpr size_t kPrefixLength = sizeof(kBookmarkPrefix) - 1;
  if (bookmark.compare(0, kPrefixLength, kBookmarkPrefix) != 0) return false;
  size_t at = kPrefixLength;
  long step = 0;
  size_t digits = 0;
  // Nine digits at most keep step below 1000000000, so neither the sum nor the later cast to int
  // can overflow; a tenth digit fails the checks further down.
  while (at < bookmark.size() && bookmark[at] >= '0' && bookmark[at] <= '9' && digits < 9) {
    step = step * 10 + (bookmark[at++] - '0');
    ++digits;
  }
  if (digits == 0 || step < 2 || step % 2 != 0) return false;
  if (at < bookmark.size() && bookmark[at] == '[') {  // an id assertion
    at = bookmark.find(']', at);
    if (at == std::string::npos) return false;
    ++at;
  }
  path->clear();
  const size_t close = bookmark.rfind(')');
  // The path keeps its leading slash and loses the closing parenthesis: "#epubcfi(/6/4!/4/2:3)"
  // gives index 1 and "/4/2:3".
  if (bookmark.compare(at, 2, "!/") == 0 && close != std::string::npos && close > at + 1) {
    *index = static_cast<int>(step / 2 - 1);
    *path = bookmark.substr(at + 1, close - at - 1);
    rest->clear();
    return true;
  }
  if (bookmark.compare(at, 2, "!)") == 0) {
    at += 2;
  } else if (bookmark.compare(at, 1, ")") == 0) {
    // A CFI that stops at the spine item, without "!", is accepted too.
    at += 1;
  } else {
    return false;
  }
  *index = static_cast<int>(step / 2 - 1);
  *rest = bookmark.substr(at);
  return true;
}

int PackageLocation::compare(dpdoc::Location* other) {
  auto* that = dynamic_cast<PackageLocation*>(other);
  if (that == nullptr || that->m_document != m_document) return 0;
  if (m_index != that->m_index) return m_index < that->m_index ? -1 : 1;
  if (m_sub == nullptr || that->m_sub == nullptr) {
    // Within one chapter, a location without a chapter location sorts before one that has it; two
    // without are equal.
    return (m_sub != nullptr) - (that->m_sub != nullptr);
  }
  return m_sub->compare(that->m_sub);
}

double PackageLocation::getPagePosition() {
  double offset = m_document->chapterPageOffset(m_index);
  return offset + (m_sub != nullptr ? m_sub->getPagePosition() : 0);
}

PackageContentIterator::PackageContentIterator(PackageDocument* document, int index,
                                               dpdoc::Location* start)
    : m_document(document), m_index(index) {
  moveTo(index, false, start);
}

PackageContentIterator::~PackageContentIterator() {
  if (m_sub != nullptr) m_sub->release();
}

void PackageContentIterator::moveTo(int index, bool atEnd, dpdoc::Location* start) {
  if (m_sub != nullptr) m_sub->release();
  m_sub = nullptr;
  // Set before the chapter is asked for, so that next and previous step past a chapter that does
  // not open.
  m_index = index;
  dpdoc::Document* chapter = m_document->chapter(index);
  if (chapter == nullptr) return;
  dpdoc::Location* from = start;
  if (from == nullptr) from = atEnd ? chapter->getEnd() : chapter->getBeginning();
  m_sub = chapter->getContentIterator(1, from);
  // Drops the reference obtained here; start stays the caller's.
  if (from != start && from != nullptr) from->release();
}

dp::String PackageContentIterator::next(int flags) {
  // Loops rather than recursing, since several chapters in a row may have no iterator or no text
  // left.
  for (;;) {
    if (m_sub != nullptr) {
      dp::String text = m_sub->next(flags);
      if (!text.isNull()) return text;
    }
    if (m_index + 1 >= m_document->chapterCount()) return dp::String();
    moveTo(m_index + 1, false, nullptr);
  }
}

dp::String PackageContentIterator::previous(int flags) {
  for (;;) {
    if (m_sub != nullptr) {
      dp::String text = m_sub->previous(flags);
      if (!text.isNull()) return text;
    }
    if (m_index <= 0) return dp::String();
    moveTo(m_index - 1, true, nullptr);
  }
}

dpdoc::Location* PackageContentIterator::getCurrentLocation(int flags) {
  dpdoc::Location* sub = m_sub != nullptr ? m_sub->getCurrentLocation(flags) : nullptr;
  return m_document->makeLocation(m_index, sub);
}

}  // namespace package
