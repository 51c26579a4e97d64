/*
 * Supplies defaults for both sides of the rendering interface: what a host asks of a renderer, and
 * what a renderer reports to its client. The quiet classes hold no state. The recording client
 * derives from the quiet one and replaces three reports with counters and a list, passing error
 * texts through textOf so that a null message stays distinct from an empty one.
 */
#pragma once

// Renderer stand-ins for the tests: a renderer and a renderer client that
// answer every call with nothing (no location, no highlight, zero or
// false), for a test to override the calls it is about, and a client that
// counts repaint requests and keeps error reports.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/data_string.h"
#include "platform/renderer.h"

namespace testrender {

// The string's bytes; "<null>" for the null string.
inline std::string textOf(const dp::String& text) {
  size_t length = 0;
  // A null pointer, not a zero length, marks the null string. An empty string gives "", and the
  // explicit length keeps any zero bytes inside the text.
  const char* bytes = text.data(&length);
  return bytes == nullptr ? std::string("<null>") : std::string(bytes, length);
}

class QuietRenderer : public dpdoc::Renderer {
 public:
  // The object deletes itself, so it has to be created with new and must not be touched after
  // release; one on the stack or inside another object must not be released.
  void release() override { delete this; }
  int interfaceVersion() override { return 1; }
  int getCapabilities() override { return 0; }
  void navigateToLocation(dpdoc::Location*) override {}
  dpdoc::Location* getCurrentLocation() override { return nullptr; }
  bool acceptsEvent(int) override { return false; }
  dpdoc::Location* getScreenBeginning() override { return nullptr; }
  dpdoc::Location* getScreenEnd() override { return nullptr; }
  // Returns false without writing through the pointer, so a caller may read the range only after a
  // true result.
  bool getScreenPageRange(int32_t*) override { return false; }
  int getNaturalSize(dpdoc::Rectangle*, int) override { return 0; }
  int getMarkedArea(dpdoc::Rectangle*, int) override { return 0; }
  void setViewport(double, double, int) override {}
  void setViewMatrix(const dpdoc::Matrix&) override {}
  void setNavigationMatrix(const dpdoc::Matrix&) override {}
  // Unlike the other queries with an out parameter, this one has no result to signal failure, so
  // it writes a default-constructed matrix; the pointer must not be null.
  void getNavigationMatrix(dpdoc::Matrix* m) override { *m = dpdoc::Matrix(); }
  int paint(int, int, int, int, dpdoc::Surface*) override { return 0; }
  void rendererNotification(dp::Interface*, int) override {}
  void handleEvent(dpdoc::Event*) override {}
  dpdoc::Location* hitTest(double, double, int) override { return nullptr; }
  bool queryRendererFlag() override { return false; }
  int getPagingMode() override { return 0; }
  void setPagingMode(int) override {}
  bool setSecondaryMatrix(const dpdoc::Matrix&) override { return false; }
  bool nextScreen() override { return false; }
  bool previousScreen() override { return false; }
  bool isAtBeginning() override { return false; }
  bool isAtEnd() override { return false; }
  double getFontSize() override { return 0; }
  void setFontSize(double) override {}
  // Answers -1 where its neighbours answer 0, so the result cannot be mistaken for an index of 0;
  // getHighlightCount reports no highlights to match.
  int addHighlight(int, dpdoc::Location*, dpdoc::Location*) override { return -1; }
  void setHighlightColor(int, int, int) override {}
  int getHighlightColor(int, int) override { return 0; }
  void navigateToHighlight(int, int) override {}
  int getHighlightCount(int) override { return 0; }
  // Both location pointers stay as the caller left them.
  bool getHighlight(int, int, dpdoc::Location**, dpdoc::Location**) override { return false; }
  void removeHighlight(int, int) override {}
  void removeAllHighlights(int) override {}
  int getLinkCount() override { return 0; }
  bool getLinkInfo(int, dpdoc::LinkInfo*) override { return false; }
  int getExternalLinkCount() override { return 0; }
  bool getExternalLinkInfo(int, dpdoc::LinkInfo*) override { return false; }
  dpdoc::RangeInfo* getRangeInfo(dpdoc::Location*, dpdoc::Location*) override { return nullptr; }
  void setMargins(double, double, double, double) override {}
  void setRendererString(const dp::String&) override {}
  void setPlayMode(int) override {}
  int getPlayMode() override { return 0; }
  void showPageNumbers(bool) override {}
  void setRendererValue(int) override {}
  bool queryRendererValue() override { return false; }
  void rendererValueNotification(uintptr_t) override {}
  int queryRendererState(const dp::String&) override { return 0; }
};

class QuietRendererClient : public dpdoc::RendererClient {
 public:
  int interfaceVersion() override { return 1; }
  // Writes two elements, so the caller must pass room for at least two.
  void getClientPair(int32_t* pair) override { pair[0] = pair[1] = 0; }
  void requestRepaint(int, int, int, int) override {}
  void requestNavigation(const dp::String&, const dp::String&) override {}
  void reportMouseInfo(const dpdoc::MouseInfo&) override {}
  void reportScreenChange() override {}
  void reportDocumentSizeChange() override {}
  void clientNotificationB(uintptr_t) override {}
  void reportRendererError(const dp::String&) override {}
  void clientNotificationC(uintptr_t) override {}
};

class RecordingRendererClient : public QuietRendererClient {
 public:
  // Counts calls and drops the rectangle: two requests for the same area count as 2.
  void requestRepaint(int, int, int, int) override { ++repaints; }
  // Stores a copy of the bytes, so the report can be read after the dp::String is gone.
  void reportRendererError(const dp::String& error) override { errors.push_back(textOf(error)); }
  void reportScreenChange() override { ++screenChanges; }

  // Nothing here sets the counters back, so a test of one step uses a fresh client or compares
  // with an earlier count.
  int repaints = 0;
  int screenChanges = 0;
  std::vector<std::string> errors;
};

}  // namespace testrender
