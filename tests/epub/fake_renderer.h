/*
 * Shows a FakeChapter one page at a time and logs calls as short strings for tests to compare. The
 * current page is the only reading position: navigation and screen turns change it and then tell
 * the client, while the location and range queries are computed from it. Highlights live in one
 * list shared by all types, in which an index counts only the marks of its own type.
 */
#pragma once

// A stand-in for the chapters' renderers: one screen per page of its
// FakeChapter; it writes the calls that matter to the package down.

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "../test_renderer.h"
#include "fake_chapter.h"

namespace epub_test {

class FakeRenderer final : public testrender::QuietRenderer {
 public:
  FakeRenderer(FakeChapter* chapter, dpdoc::RendererClient* client) : chapter(chapter), client(client) {}
  int getCapabilities() override { return capabilities; }
  // Tells its client of every move to another page, as a chapter's
  // renderer does.
  void navigateToLocation(dpdoc::Location* location) override {
    const int before = page;
    // The chapter's end lies one past its last page, so it is brought back: with 3 pages, location
    // 3 shows page 2.
    page = std::min(pageOf(location), chapter->pages - 1);
    // Reported after the page is stored, so a client that asks for the location during the call
    // gets the new one. A move to the page already shown stays silent.
    if (page != before) client->reportScreenChange();
  }
  dpdoc::Location* getCurrentLocation() override { return fakeLocation(page); }
  bool acceptsEvent(int kind) override { return accepted.count(kind) != 0; }
  dpdoc::Location* getScreenBeginning() override { return fakeLocation(page); }
  // The end is exclusive, whereas getScreenPageRange gives the same page as first and last.
  dpdoc::Location* getScreenEnd() override { return fakeLocation(page + 1); }
  bool getScreenPageRange(int32_t* range) override {
    range[0] = range[1] = page;
    return true;
  }
  int getNaturalSize(dpdoc::Rectangle*, int) override { return 1; }
  void setViewport(double width, double height, int flags) override {
    calls.push_back("viewport " + std::to_string(static_cast<int>(width)) + "x" +
                    std::to_string(static_cast<int>(height)) + " " + std::to_string(flags));
  }
  void setViewMatrix(const dpdoc::Matrix& m) override {
    // Only the first matrix entry is logged, without its fraction: 1.5 gives "view 1".
    calls.push_back("view " + std::to_string(static_cast<int>(m.a)));
  }
  int paint(int, int, int, int, dpdoc::Surface*) override {
    calls.push_back("paint " + std::to_string(page));
    return 1;
  }
  dpdoc::Location* hitTest(double, double, int) override { return fakeLocation(page); }
  bool queryRendererFlag() override { return flag; }
  void setPagingMode(int mode) override { calls.push_back("paging " + std::to_string(mode)); }
  bool nextScreen() override {
    // At the last page nothing moves and nothing is reported; the false result is the only sign.
    if (page + 1 >= chapter->pages) return false;
    ++page;
    client->reportScreenChange();
    return true;
  }
  bool previousScreen() override {
    if (page <= 0) return false;
    --page;
    client->reportScreenChange();
    return true;
  }
  bool isAtBeginning() override { return page == 0; }
  bool isAtEnd() override { return page + 1 >= chapter->pages; }
  double getFontSize() override { return fontSize; }
  void setFontSize(double size) override {
    fontSize = size;
    calls.push_back("font " + std::to_string(static_cast<int>(size)));
  }
  // Keeps each type's highlights in reading order (by start page), as a
  // chapter's renderer does: its index among its type's.
  int addHighlight(int type, dpdoc::Location* start, dpdoc::Location* end) override {
    const Mark mark{type, pageOf(start), pageOf(end)};
    auto at = marks.begin();
    int index = 0;
    // Marks of other types are passed without being counted, and an equal start goes before the
    // new mark. With 0:1-2, 1:0-1 and 0:4-5 in the list, adding 0:2-3 stops at the third mark and
    // returns 1. Later marks of that type move up by one, so indexes handed out earlier may no
    // longer fit.
    for (; at != marks.end() && (at->type != type || at->start <= mark.start); ++at) index += at->type == type;
    marks.insert(at, mark);
    return index;
  }
  void setHighlightColor(int type, int index, int color) override {
    for (Mark& mark : marks) {
      // The index falls only at marks of the right type and goes below zero after the match, so at
      // most one mark is coloured. An index past the last changes nothing.
      if (mark.type == type && index-- == 0) mark.color = color;
    }
  }
  int getHighlightCount(int type) override {
    int count = 0;
    for (const Mark& mark : marks) count += mark.type == type;
    return count;
  }
  void removeAllHighlights(int type) override {
    std::vector<Mark> kept;
    // The remaining marks keep their order, which addHighlight relies on.
    for (const Mark& mark : marks)
      if (mark.type != type) kept.push_back(mark);
    marks = kept;
  }
  // "type:start-end" of every highlight, with "#colour" once one was set.
  std::vector<std::string> highlights() const {
    std::vector<std::string> written;
    for (const Mark& mark : marks) {
      char color[16] = "";
      // Padded to six digits: 255 gives " #0000ff". Without a colour the suffix stays empty.
      if (mark.color >= 0) std::snprintf(color, sizeof color, " #%06x", mark.color);
      written.push_back(std::to_string(mark.type) + ":" + std::to_string(mark.start) + "-" + std::to_string(mark.end) +
                        color);
    }
    return written;
  }
  void setMargins(double top, double, double, double) override {
    // Only the top margin is logged.
    calls.push_back("margins " + std::to_string(static_cast<int>(top)));
  }
  void setRendererString(const dp::String& text) override {
    calls.push_back("string " + textOf(text));
  }
  void setPlayMode(int mode) override { calls.push_back("play " + std::to_string(mode)); }
  bool queryRendererValue() override { return true; }

  // Neither the chapter nor the client is owned; both must outlive the renderer's use of them.
  FakeChapter* chapter;
  dpdoc::RendererClient* client;
  int page = 0;
  int capabilities = 1;
  bool flag = false;
  double fontSize = 12;
  // Tests change this set to choose which event kinds are taken.
  std::set<int> accepted = {0, 1, 2};
  std::vector<std::string> calls;
  struct Mark {
    int type, start, end;
    int color = -1;  // none set
  };
  // Sorted by start page within a type; marks of different types may be mixed in any order.
  std::vector<Mark> marks;
};

using testrender::RecordingRendererClient;

}  // namespace epub_test
