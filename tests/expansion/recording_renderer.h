#pragma once

// An embedded renderer that writes down the viewports it is given and the
// event records it receives, and answers a natural size set by the test.

#include <string>
#include <vector>

#include "platform/event_records.h"
#include "platform/renderer.h"

namespace xda::test {

class RecordingRenderer final : public dpdoc::Renderer {
 public:
  void release() override { delete this; }
  int interfaceVersion() override { return 1; }
  // The natural size, or a failure when either side is not positive.
  int getNaturalSize(dpdoc::Rectangle* size, int) override {
    calls.push_back("natural size");
    size->x1 = naturalWidth;
    size->y1 = naturalHeight;
    return naturalWidth > 0 && naturalHeight > 0 ? 1 : 0;
  }
  void setViewport(double width, double height, int flags) override {
    calls.push_back("viewport " + std::to_string(static_cast<int>(width)) + "x" +
                    std::to_string(static_cast<int>(height)) + " " + std::to_string(flags));
  }
  // "kind/sub-kind id" and the record's own fields.
  void handleEvent(dpdoc::Event* carrier) override {
    dpdoc::EventRecord* event = carrier->record;
    if (event == nullptr) return;
    std::string entry = std::to_string(event->kind()) + "/" + std::to_string(event->subKind()) + " " +
                        std::to_string(event->interfaceId());
    if (auto* mouse = dynamic_cast<dpdoc::MouseEventRecord*>(event)) {
      entry += " " + std::to_string(mouse->x()) + "," + std::to_string(mouse->y()) + " b" +
               std::to_string(mouse->button()) + " m" + std::to_string(mouse->modifiers());
    } else if (auto* key = dynamic_cast<dpdoc::KeyboardEventRecord*>(event)) {
      entry += " " + std::string(key->keyIdentifier().data()) + " m" + std::to_string(key->modifiers());
    } else if (auto* text = dynamic_cast<dpdoc::TextEventRecord*>(event)) {
      entry += " " + std::string(text->text().data());
    }
    event->passOn();
    events.push_back(entry);
  }
  int getCapabilities() override { return 0; }
  void navigateToLocation(dpdoc::Location*) override {}
  dpdoc::Location* getCurrentLocation() override { return nullptr; }
  bool acceptsEvent(int) override { return false; }
  dpdoc::Location* getScreenBeginning() override { return nullptr; }
  dpdoc::Location* getScreenEnd() override { return nullptr; }
  bool getScreenPageRange(int32_t*) override { return false; }
  int getMarkedArea(dpdoc::Rectangle*, int) override { return 0; }
  void setViewMatrix(const dpdoc::Matrix&) override {}
  void setNavigationMatrix(const dpdoc::Matrix&) override {}
  void getNavigationMatrix(dpdoc::Matrix*) override {}
  int paint(int, int, int, int, dpdoc::Surface*) override { return 0; }
  void rendererNotification(dp::Interface*, int) override {}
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
  int addHighlight(int, dpdoc::Location*, dpdoc::Location*) override { return 0; }
  void setHighlightColor(int, int, int) override {}
  int getHighlightColor(int, int) override { return 0; }
  void navigateToHighlight(int, int) override {}
  int getHighlightCount(int) override { return 0; }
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

  double naturalWidth = 0;
  double naturalHeight = 0;
  std::vector<std::string> calls;
  std::vector<std::string> events;
};

}  // namespace xda::test
