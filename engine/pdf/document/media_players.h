#pragma once

#include <memory>
#include <vector>

#include "platform/renderer.h"

namespace empdf {

class PDFMediaAnnot;
class PDFRenderer;

// The media objects of a renderer's current page: its screen annotations
// with a media clip, its 3D annotations and its form fields, their players,
// the play mode they play in and the object that takes the events that are
// no pointer or key events. Rebuilt on each page change.
//
// Part of its renderer, which outlives it; the renderer clears it before it
// lets go of its document. Nothing here throws.
class MediaPlayers {
 public:
  explicit MediaPlayers(PDFRenderer& renderer);
  MediaPlayers(const MediaPlayers&) = delete;
  MediaPlayers& operator=(const MediaPlayers&) = delete;
  ~MediaPlayers();

  // Newest first, numbered in "Annots" order.
  [[nodiscard]] const std::vector<std::unique_ptr<PDFMediaAnnot>>& annotations() const { return m_media; }
  // Rebuilds the objects for the renderer's current page (reported, keeping
  // what was built, when an annotation is malformed).
  void reload();
  // Drops every object and the active one.
  void clear();
  [[nodiscard]] int playMode() const { return m_playMode; }
  // Also passed on to the players.
  void setPlayMode(int mode);
  // Passes the renderer's media view matrix on to the players.
  void updateMatrices();
  // The object whose player gets the events that are no pointer or key
  // events, and the releases after a press it took (null: none).
  void setActive(PDFMediaAnnot* annotation) { m_active = annotation; }
  // Offers a pointer event at a view point to the objects; true when one
  // took it.
  bool dispatchPointer(double x, double y, dpdoc::Event* event);
  // Hands an event that is no pointer or key event to the active object's
  // player.
  void forwardEvent(dpdoc::Event* event);
  // Lets the players paint over the pixels x0..x1, y0..y1.
  void paint(int x0, int y0, int x1, int y1, dpdoc::Surface* surface);
  // The object under a view point (the first of the list), its view
  // rectangle and its field type ("FT", else its parent's); null (the
  // outputs untouched) when none.
  [[nodiscard]] dpdoc::Annotation* hitTest(float x, float y, dpdoc::Rectangle* rect, dp::String* fieldType);
  // The view rectangle (x, y, width, height) of a media object; 0 for
  // another annotation.
  int annotationRect(dpdoc::Annotation* annotation, dpdoc::Rectangle* rect);

 private:
  PDFRenderer& m_renderer;
  int m_playMode = 0;
  std::vector<std::unique_ptr<PDFMediaAnnot>> m_media;
  PDFMediaAnnot* m_active = nullptr;
};

}  // namespace empdf
