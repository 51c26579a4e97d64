#pragma once

#include <cstdint>

#include "base/matrix.h"
#include "base/painted_rows.h"
#include "platform/data_string.h"
#include "platform/document.h"
#include "platform/interface.h"

namespace dpdoc {

class Surface;
struct EventRecord;

// An input event handed to Renderer::handleEvent.
struct Event {
  static constexpr int kKey = 1;
  static constexpr int kPointer = 2;
  static constexpr int kMove = 0;
  static constexpr int kPress = 2;
  static constexpr int kRelease = 3;
  // Bits of `state`: a move extends the selection; a press extends it
  // instead of starting a new one.
  static constexpr uint32_t kMoveSelects = 1u << 0;
  static constexpr uint32_t kPressExtends = 1u << 8;

  int type = 0;
  // A key event's key code, or a pointer event's action.
  int code = 0;
  // A pointer event's view point.
  int x = 0;
  int y = 0;
  uint32_t state = 0;
  // Read on presses: the press leaves the selection alone.
  bool suppressSelection = false;
  // Set by the renderer when it did not use the event.
  bool rejected = false;
  // A DOM event passed on to an embedded document (type 0): its record
  // (platform/event_records.h), else null.
  EventRecord* record = nullptr;
};

// What getLinkInfo and getExternalLinkInfo fill for one link of the current
// screen: its start and end, which getRangeInfo turns into the link's boxes,
// and where it leads: a target location (internal links) or an address
// (external links). Each location set carries one reference, which the
// record releases when it is filled again or ends.
struct LinkInfo {
  LinkInfo() = default;
  ~LinkInfo();
  LinkInfo(const LinkInfo&) = delete;
  LinkInfo& operator=(const LinkInfo&) = delete;

  // Takes the three references given (null for none) and releases those it
  // held.
  void reset(Location* newStart, Location* newEnd, Location* newTarget);

  Location* start = nullptr;
  Location* end = nullptr;
  Location* target = nullptr;
  dp::String url;
};

// A transform a, b, c, d, e, f (identity 1, 0, 0, 1, 0, 0). Double
// precision, as the host exchanges it: not the engine's single-precision
// imaging::Matrix (base/matrix.h), which device geometry uses.
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

// All six values equal.
[[nodiscard]] inline bool operator==(const Matrix& p, const Matrix& q) {
  return p.a == q.a && p.b == q.b && p.c == q.c && p.d == q.d && p.e == q.e && p.f == q.f;
}
[[nodiscard]] inline bool operator!=(const Matrix& p, const Matrix& q) { return !(p == q); }

// The matrix in the engine's single precision: each value rounded to float.
[[nodiscard]] inline quorrin::imaging::Matrix narrowMatrix(const Matrix& m) {
  return quorrin::imaging::Matrix{static_cast<float>(m.a), static_cast<float>(m.b), static_cast<float>(m.c),
                                  static_cast<float>(m.d), static_cast<float>(m.e), static_cast<float>(m.f)};
}
// The same values kept in double precision.
[[nodiscard]] Matrix roundedToFloat(const Matrix& m);

// The matrix that applies `first`, then `then`.
[[nodiscard]] Matrix concatMatrix(const Matrix& first, const Matrix& then);
// The inverse, or false for a matrix whose determinant is 0.
[[nodiscard]] bool invertMatrix(const Matrix& matrix, Matrix* inverse);

// A rectangle of device-space coordinates, in the host's double precision
// (the engine's own device rectangles are base/rect.h's FloatRect).
struct Rectangle {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The matrix that scales a page of a size of its own (its rectangle in page
// space) to fit a view of width by height and centres it there, as readers
// show such pages; false, and no matrix, for a page or view without area.
[[nodiscard]] bool fitPageMatrix(const Rectangle& page, double width, double height, Matrix* fit);

// What the pointer is over, reported through RendererClient::reportMouseInfo.
struct MouseInfo {
  int pointerType = 0;
  int highlightType = 0;
  int highlightIndex = 0;
  dp::String linkURL;
  dp::String toolTip;
};

// The rectangle that asks for a repaint of everything.
constexpr int kRepaintAllMin = -2147483647;
constexpr int kRepaintAllMax = 2147483647;

// One view of a document laid out for a viewport. Owned by whoever asked
// the document for it; release destroys it. Location references returned
// belong to the caller. Operations answer 0, null or false when they cannot
// act and report problems to the client.
class Renderer : public dp::Interface {
 public:
  [[nodiscard]] int interfaceId() const final { return dp::kInterfaceRenderer; }

  virtual void release() = 0;
  [[nodiscard]] virtual int interfaceVersion() = 0;
  [[nodiscard]] virtual int getCapabilities() = 0;
  virtual void navigateToLocation(Location* location) = 0;
  [[nodiscard]] virtual Location* getCurrentLocation() = 0;
  [[nodiscard]] virtual bool acceptsEvent(int kind) = 0;
  [[nodiscard]] virtual Location* getScreenBeginning() = 0;
  [[nodiscard]] virtual Location* getScreenEnd() = 0;
  // range[2]: the first and last page of the current screen.
  virtual bool getScreenPageRange(int32_t* range) = 0;
  // 1 when the size is in CSS pixels, 0 when in points.
  virtual int getNaturalSize(Rectangle* size, int flags) = 0;
  virtual int getMarkedArea(Rectangle* area, int flags) = 0;
  virtual void setViewport(double width, double height, int flags) = 0;
  virtual void setViewMatrix(const Matrix& matrix) = 0;
  virtual void setNavigationMatrix(const Matrix& matrix) = 0;
  virtual void getNavigationMatrix(Matrix* matrix) = 0;
  // Paints the view rectangle (x1, y1 exclusive) into the surface. A
  // renderer only paints: a grey surface's tone table and screen are given
  // once, by whoever has the surface painted (dpdoc::paintSurface).
  virtual int paint(int x0, int y0, int x1, int y1, Surface* surface) = 0;
  virtual void paintWithMode(int /*x0*/, int /*y0*/, int /*x1*/, int /*y1*/, Surface* /*surface*/,
                             const Matrix* /*matrix*/, int /*flags*/) {}
  virtual int paintRegion(int /*x0*/, int /*y0*/, int /*x1*/, int /*y1*/, Surface* /*surface*/,
                          const Matrix* /*matrix*/, int /*flags*/, int /*mode*/) {
    return 0;
  }
  // 1 when a highlight the renderer hit-tests meets the view rectangle
  // x0, y0, x1, y1 under a navigation matrix, seen from `page` (below 0:
  // the page the matrix shows).
  virtual int hitTestHighlights(const Matrix& /*matrix*/, int /*x0*/, int /*y0*/, int /*x1*/, int /*y1*/,
                                int /*page*/) {
    return 0;
  }
  // `callback` is an embedded-object callback interface (id 43).
  virtual void rendererNotification(dp::Interface* callback, int value) = 0;
  virtual void handleEvent(Event* event) = 0;
  // The location at a view point, or null; the host asks with flags 6.
  [[nodiscard]] virtual Location* hitTest(double x, double y, int flags) = 0;
  // The annotation of `page` under a view point, which fills `properties` (a
  // foundation Dict) with its properties; null when none.
  virtual Annotation* hitTestForAnnotation(double /*x*/, double /*y*/, int /*page*/,
                                           uft::Value& /*properties*/) {
    return nullptr;
  }
  // The live annotation (a form field or media object) of the current page
  // under a view point, its view rectangle and its form field type; null
  // when none (the outputs untouched).
  virtual Annotation* hitTestForAnnotation(float /*x*/, float /*y*/, Rectangle* /*rect*/,
                                           dp::String* /*fieldType*/) {
    return nullptr;
  }
  // The view rectangle (x, y, width, height) of a live annotation; 0 for
  // none.
  virtual int getAnnotationRect(Annotation* /*annotation*/, Rectangle* /*rect*/) { return 0; }
  [[nodiscard]] virtual bool queryRendererFlag() = 0;
  [[nodiscard]] virtual int getPagingMode() = 0;
  virtual void setPagingMode(int mode) = 0;
  virtual bool setSecondaryMatrix(const Matrix& matrix) = 0;
  virtual bool nextScreen() = 0;
  virtual bool previousScreen() = 0;
  [[nodiscard]] virtual bool isAtBeginning() = 0;
  [[nodiscard]] virtual bool isAtEnd() = 0;
  [[nodiscard]] virtual double getFontSize() = 0;
  virtual void setFontSize(double size) = 0;
  // The index of the new highlight.
  virtual int addHighlight(int type, Location* start, Location* end) = 0;
  // Colours are 0xRRGGBB.
  virtual void setHighlightColor(int type, int index, int color) = 0;
  [[nodiscard]] virtual int getHighlightColor(int type, int index) = 0;
  virtual void navigateToHighlight(int type, int index) = 0;
  [[nodiscard]] virtual int getHighlightCount(int type) = 0;
  virtual bool getHighlight(int type, int index, Location** start, Location** end) = 0;
  virtual void removeHighlight(int type, int index) = 0;
  virtual void removeAllHighlights(int type) = 0;
  [[nodiscard]] virtual int getLinkCount() = 0;
  virtual bool getLinkInfo(int index, LinkInfo* info) = 0;
  [[nodiscard]] virtual int getExternalLinkCount() = 0;
  virtual bool getExternalLinkInfo(int index, LinkInfo* info) = 0;
  [[nodiscard]] virtual RangeInfo* getRangeInfo(Location* start, Location* end) = 0;
  virtual void setMargins(double top, double right, double bottom, double left) = 0;
  virtual void setRendererString(const dp::String& text) = 0;
  virtual void setPlayMode(int mode) = 0;
  [[nodiscard]] virtual int getPlayMode() = 0;
  virtual void showPageNumbers(bool show) = 0;
  virtual void setRendererValue(int value) = 0;
  [[nodiscard]] virtual bool queryRendererValue() = 0;
  virtual void rendererValueNotification(uintptr_t word) = 0;
  [[nodiscard]] virtual int queryRendererState(const dp::String& name) = 0;
  // A view point of the current page to its page space; 0 when it cannot be
  // converted.
  virtual int convertPointFromDeviceSpaceToDocumentSpace(double /*x*/, double /*y*/,
                                                         double* /*outX*/, double* /*outY*/) {
    return 0;
  }
  // A page-space point of the current page to view space, with the
  // navigation matrix in force or with `navigation`; 0 when it cannot be
  // converted.
  virtual int convertPointFromDocumentSpaceToDeviceSpace(double /*x*/, double /*y*/,
                                                         double* /*outX*/, double* /*outY*/) {
    return 0;
  }
  virtual int convertPointFromDocumentSpaceToDeviceSpace(double /*x*/, double /*y*/,
                                                         double* /*outX*/, double* /*outY*/,
                                                         const Matrix& /*navigation*/) {
    return 0;
  }
  // Fills *start and *end with the word at a point.
  virtual int getWordBoundary(double /*x*/, double /*y*/, int /*flags*/, Location** /*start*/,
                              Location** /*end*/) {
    return 0;
  }
  virtual int updateTextSelection(dp::Interface* /*object*/, int /*flags*/) { return -1; }
};

// The host's callback object of a renderer.
class RendererClient : public dp::Interface {
 public:
  [[nodiscard]] int interfaceId() const final { return dp::kInterfaceRendererClient; }

  [[nodiscard]] virtual int interfaceVersion() = 0;
  // pair[2]: two words the client holds.
  virtual void getClientPair(int32_t* pair) = 0;
  // Adds the rectangle to the invalid area; kRepaintAllMin/Max mean all.
  virtual void requestRepaint(int x0, int y0, int x1, int y1) = 0;
  virtual void requestRepaintDeferred(int x0, int y0, int x1, int y1) {
    requestRepaint(x0, y0, x1, y1);
  }
  virtual void requestNavigation(const dp::String& url, const dp::String& target) = 0;
  virtual void reportMouseInfo(const MouseInfo& info) = 0;
  // The current screen changed (a page turn or a navigation).
  virtual void reportScreenChange() = 0;
  virtual void reportDocumentSizeChange() = 0;
  virtual void clientNotificationB(uintptr_t word) = 0;
  virtual void reportRendererError(const dp::String& error) = 0;
  virtual void clientNotificationC(uintptr_t word) = 0;
  virtual void clientNotificationD(uintptr_t /*word*/) {}
};

// Asks client to repaint the whole view; nothing happens without a client.
void requestRepaintAll(RendererClient* client);

// Pixel layout codes answered by Surface::getPixelLayout.
enum PixelLayout : int {
  kPixelL = 0,
  kPixelRGB = 1,
  kPixelBGR = 2,
  kPixelAL = 16,
  kPixelARGB = 17,
  kPixelABGR = 18,
  kPixelLA = 32,
  kPixelRGBA = 33,
  kPixelBGRA = 34,
  kPixelXRGB = 257,
  kPixelXBGR = 258,
  kPixelRGBX = 513,
  kPixelBGRX = 514,
};

// The channel layout text of a pixel layout code ("N" for unknown codes).
[[nodiscard]] const char* pixelLayoutChannels(int layout);
// Bytes per pixel of a layout code (1 for unknown codes).
[[nodiscard]] int pixelLayoutBytes(int layout);

// A drawing target of paint, provided by the host or by a renderer for its
// offscreen work.
class Surface : public dp::Interface {
 public:
  [[nodiscard]] int interfaceId() const final { return dp::kInterfaceSurface; }

  [[nodiscard]] virtual int getSurfaceKind() = 0;
  [[nodiscard]] virtual int getPixelLayout() = 0;
  // 256 bytes, or null for no gamma correction.
  [[nodiscard]] virtual const uint8_t* getGammaTable() = 0;
  [[nodiscard]] virtual const void* getPalette() = 0;
  [[nodiscard]] virtual int getPaletteSize() = 0;
  // The pixel at (x, y) (negative coordinates count as 0); *stride receives
  // the row stride in bytes. Null when the pixels cannot be locked.
  [[nodiscard]] virtual uint8_t* lockPixels(int x, int y, int width, int height,
                                            int* stride) = 0;
  virtual void unlockPixels(uintptr_t first, uintptr_t second) = 0;
  // Asked by a painter that starts by filling the rectangle it locks next
  // white and then paints it: true when those pixels are opaque white
  // already, so that the painter leaves the fill out (the surface then
  // counts on it to paint every pixel of that rectangle). False by default.
  [[nodiscard]] virtual bool takeWhitePixels() { return false; }
  // Told by a painter that took the white, before it unlocks, which pixels
  // of the rectangle it locked it wrote (`rows` counts from the
  // rectangle's top left): the others are the white they were. A surface
  // not told counts every pixel it locked as written. Nothing by default.
  virtual void notePaintedRows(const quorrin::PaintedRows& /*rows*/) {}
};

}  // namespace dpdoc
