#pragma once

#include <cstdint>

#include "platform/data_string.h"
#include "platform/renderer.h"

namespace dpdoc {

// What a renderer answers where it has nothing of its own to say: a view of
// one screen without text, pages, highlights or links, which ignores the
// settings it has no use for. Each renderer derives from it and overrides
// what its kind does. Keeps the client (borrowed; may be null); release
// destroys the renderer.
class RendererBase : public Renderer {
 public:
  void release() override { delete this; }
  [[nodiscard]] int interfaceVersion() override { return 1; }
  [[nodiscard]] int getCapabilities() override { return 1; }
  void navigateToLocation(Location* /*location*/) override {}
  // The natural size.
  int getMarkedArea(Rectangle* area, int flags) override { return getNaturalSize(area, flags); }
  void rendererNotification(dp::Interface* /*callback*/, int /*value*/) override {}
  void handleEvent(Event* /*event*/) override {}
  [[nodiscard]] bool queryRendererFlag() override { return false; }
  [[nodiscard]] int getPagingMode() override { return 0; }
  void setPagingMode(int /*mode*/) override {}
  bool setSecondaryMatrix(const Matrix& /*matrix*/) override { return false; }
  bool nextScreen() override { return false; }
  bool previousScreen() override { return false; }
  [[nodiscard]] bool isAtBeginning() override { return true; }
  [[nodiscard]] bool isAtEnd() override { return true; }
  [[nodiscard]] double getFontSize() override { return 0.0; }
  void setFontSize(double /*size*/) override {}
  int addHighlight(int /*type*/, Location* /*start*/, Location* /*end*/) override { return -1; }
  void setHighlightColor(int /*type*/, int /*index*/, int /*color*/) override {}
  [[nodiscard]] int getHighlightColor(int /*type*/, int /*index*/) override { return 0; }
  void navigateToHighlight(int /*type*/, int /*index*/) override {}
  [[nodiscard]] int getHighlightCount(int /*type*/) override { return 0; }
  bool getHighlight(int /*type*/, int /*index*/, Location** /*start*/, Location** /*end*/) override {
    return false;
  }
  void removeHighlight(int /*type*/, int /*index*/) override {}
  void removeAllHighlights(int /*type*/) override {}
  [[nodiscard]] int getLinkCount() override { return 0; }
  bool getLinkInfo(int /*index*/, LinkInfo* /*info*/) override { return false; }
  [[nodiscard]] int getExternalLinkCount() override { return 0; }
  bool getExternalLinkInfo(int /*index*/, LinkInfo* /*info*/) override { return false; }
  [[nodiscard]] RangeInfo* getRangeInfo(Location* /*start*/, Location* /*end*/) override { return nullptr; }
  void setMargins(double /*top*/, double /*right*/, double /*bottom*/, double /*left*/) override {}
  void setRendererString(const dp::String& /*text*/) override {}
  void setPlayMode(int /*mode*/) override {}
  [[nodiscard]] int getPlayMode() override { return 0; }
  void showPageNumbers(bool /*show*/) override {}
  void setRendererValue(int /*value*/) override {}
  [[nodiscard]] bool queryRendererValue() override { return true; }
  void rendererValueNotification(uintptr_t /*word*/) override {}
  [[nodiscard]] int queryRendererState(const dp::String& /*name*/) override { return 0; }

  [[nodiscard]] RendererClient* client() const { return m_client; }
  // Asks the client to repaint the whole view.
  void repaintAll() { requestRepaintAll(m_client); }

 protected:
  explicit RendererBase(RendererClient* client) : m_client(client) {}

 private:
  RendererClient* m_client;
};

}  // namespace dpdoc
