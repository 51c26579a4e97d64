#pragma once

// Event records for tests and fuzz targets: a link navigation event of the
// reader's keys, handed to a renderer as its DOM event.

#include "platform/event_records.h"
#include "platform/renderer.h"

namespace testevent {

// A link navigation event (subKind as dpdoc::EventRecord lists them) that
// counts the renderer's passOn calls.
class Navigation final : public dpdoc::EventRecord {
 public:
  explicit Navigation(int subKind) : m_subKind(subKind) {}
  int interfaceId() const override { return 44; }
  int kind() override { return kNavigation; }
  int subKind() override { return m_subKind; }
  void passOn() override { ++passedOn; }
  int passedOn = 0;

 private:
  int m_subKind;
};

// Hands `renderer` a navigation event of `subKind`; true when the renderer
// kept it: it neither passed it on nor rejected it.
inline bool navigate(dpdoc::Renderer* renderer, int subKind) {
  Navigation record(subKind);
  dpdoc::Event event;
  event.record = &record;
  renderer->handleEvent(&event);
  return record.passedOn == 0 && !event.rejected;
}

}  // namespace testevent
