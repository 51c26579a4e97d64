#pragma once

// An embedded renderer that writes down the viewports it is given and the
// event records it receives, and answers a natural size set by the test.

#include <string>
#include <vector>

#include "../test_renderer.h"
#include "platform/event_records.h"

namespace xda::test {

class RecordingRenderer final : public testrender::QuietRenderer {
 public:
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

  double naturalWidth = 0;
  double naturalHeight = 0;
  std::vector<std::string> calls;
  std::vector<std::string> events;
};

}  // namespace xda::test
