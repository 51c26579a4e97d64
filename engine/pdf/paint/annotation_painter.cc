#include "pdf/paint/annotation_painter.h"

#include <cmath>
#include <memory>

#include "pdf/content/graphics_state.h"
#include "pdf/paint/paint_caches.h"
#include "pdf/paint/render_consumer.h"
#include "pdf/store/store.h"
#include "raster/path.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace quorrin::pdf::render {

namespace {

float determinant(const imaging::Matrix& m) { return m.a * m.d - m.c * m.b; }

float sign(float v) { return v > 0 ? 1.0f : -1.0f; }

// The page rotation in a base matrix that maps user space to a y-down
// device: its linear part reduced to signs, with the flip taken off.
imaging::Matrix rotationOf(const imaging::Matrix& base) {
  imaging::Matrix reduced{base.a, base.b, base.c, base.d, 0, 0};
  if (base.a == 0) {
    reduced.b = sign(base.b);
    reduced.c = sign(base.c);
  } else {
    reduced.a = sign(base.a);
    reduced.d = sign(base.d);
  }
  imaging::Matrix rotation;
  imaging::concatMatrix(rotation, reduced, imaging::Matrix{1, 0, 0, -1, 0, 0});
  return rotation;
}

// "F": absent 0, else an integer (runtime code 2 for another type).
int32_t flagsOf(const store::Dictionary& annotation) {
  const store::Object flags = annotation.get("F");
  return flags.isNull() ? 0 : flags.integerValue();
}

float numberOf(const store::Object& value) {
  if (!value.isNumber()) raiseMalformedData();
  return value.numberValue();
}

// Paints borders of links: a consumer whose stroke is a solid RGB colour.
class BorderPainter {
 public:
  BorderPainter(AppContext& context, const imaging::Matrix& device, const imaging::PageTarget& target, PaintCaches& caches,
                const float* rgb)
      : m_clip{0, 0, target.width, target.height},
        m_factory(context, device, m_clip),
        m_consumer(m_factory, target, caches),
        m_heap(context.transientHeap()) {
    m_consumer.setColorSpace(1, true, {});
    m_consumer.setColor(true, 3, rgb, {});
  }

  void dash(const store::Array& lengths) {
    const content::FloatArray values = content::FloatArray::fromArray(m_heap.context(), lengths);
    m_consumer.setDash(values.data(), values.count(), 0);
  }
  void dash(float length) { m_consumer.setDash(&length, 1, 0); }

  // The rectangle inset by w/2 on every side, stroked with width w.
  void strokeInset(const FloatRect& r, float w) {
    TransientHeapMark mark(m_heap);
    const float h = w / 2;
    m_consumer.setLineWidth(w);
    m_consumer.strokePath(imaging::Path::rectangle(m_heap, r.x0 + h, r.y0 + h, r.x1 - r.x0 - w, r.y1 - r.y0 - w));
  }
  // A line along the bottom of the rectangle inset by w/2.
  void strokeUnderline(const FloatRect& r, float w) {
    TransientHeapMark mark(m_heap);
    const float h = w / 2;
    imaging::Path path(m_heap);
    path.append(r.x0 + h, r.y0 + h, imaging::kMoveTo);
    path.append(r.x1 - h, r.y0 + h, imaging::kLineTo);
    path.append(r.x0 + h, r.y0 + h, imaging::kClose);
    m_consumer.setLineWidth(w);
    m_consumer.strokePath(path);
  }

 private:
  int32_t m_clip[4];
  content::RenderGStateFactory m_factory;
  RenderConsumer m_consumer;
  TransientHeap& m_heap;
};

// The border colour from "C": black when absent; false (no border) for
// fewer than three components. Components outside [0, 1] keep their
// fractional part.
bool borderColour(const store::Dictionary& annotation, float* rgb) {
  const store::Object colour = annotation.get("C");
  rgb[0] = rgb[1] = rgb[2] = 0;
  if (colour.isNull()) return true;
  const store::Array components(colour);
  if (components.count() < 3) return false;
  for (uint32_t k = 0; k < 3; ++k) {
    const float v = numberOf(components.get(k));
    rgb[k] = v < 0 || v > 1 ? v - std::floor(v) : v;
  }
  return true;
}

// A "Border" array [rx ry width dash?]: the inset rectangle stroked with the
// width, dashed by the fourth element when it is an array; nothing with
// fewer than three elements, a zero width or a fourth element of another
// type.
void drawBorderArray(BorderPainter& painter, const store::Array& border, const FloatRect& rect) {
  if (border.count() < 3) return;
  const float width = numberOf(border.get(2));
  if (width == 0) return;
  if (border.count() >= 4) {
    const store::Object dash = border.get(3);
    if (!dash.is(store::ObjectType::kArray)) return;
    painter.dash(store::Array(dash));
  }
  painter.strokeInset(rect, width);
}

void drawLinkBorder(AppContext& context, const store::Dictionary& annotation, const FloatRect& rect,
                    const imaging::Matrix& device, const imaging::PageTarget& target, PaintCaches& caches) {
  float rgb[3];
  if (!borderColour(annotation, rgb)) return;
  BorderPainter painter(context, device, target, caches, rgb);
  if (const auto style = annotation.getOptionalDictionary("BS")) {
    const float width = style->getNumber("W", 1);
    if (width == 0) return;
    const store::Object kind = style->get("S");
    if (kind.isName("U")) return painter.strokeUnderline(rect, width);
    if (kind.isName("D")) {
      const store::Object dash = style->get("D");
      if (dash.is(store::ObjectType::kArray)) {
        painter.dash(store::Array(dash));
      } else {
        painter.dash(3);
      }
    }
    return painter.strokeInset(rect, width);
  }
  const store::Object border = annotation.get("Border");
  if (!border.isNull()) return drawBorderArray(painter, store::Array(border), rect);
  painter.strokeInset(rect, 1);
}

// The normal appearance: "N" when it is a stream, else its entry named by
// "AS"; none when either is missing or not a stream.
std::optional<store::Dictionary> normalAppearance(const store::Dictionary& annotation,
                                                  const store::Dictionary& appearances) {
  const store::Object normal = appearances.get("N");
  if (!normal.is(store::ObjectType::kDictionary)) return std::nullopt;
  store::Dictionary chosen(normal);
  if (!chosen.isStream()) {
    const auto state = annotation.getOptionalName("AS");
    if (!state) return std::nullopt;
    const store::Object entry = chosen.get(state->nameText());
    if (!entry.is(store::ObjectType::kDictionary)) return std::nullopt;
    chosen = store::Dictionary(entry);
  }
  if (!chosen.isStream()) return std::nullopt;
  return chosen;
}

// The resources an appearance draws with when it has none of its own, and
// the fonts it names that its own lack: the ones the document's form fields
// share, AcroForm "DR" (a widget's or a free text's default appearance names
// its fonts there). A damaged AcroForm or DR gives none rather than losing
// the annotation.
store::OptionalObject<store::Dictionary> sharedFormResources(store::Store& store) {
  store::Object entry = store.trailer().get("Root");
  for (const std::string_view key : {"AcroForm", "DR"}) {
    if (!entry.is(store::ObjectType::kDictionary)) return std::nullopt;
    entry = store::Dictionary(entry).get(key);
  }
  if (!entry.is(store::ObjectType::kDictionary)) return std::nullopt;
  return store::Dictionary(entry);
}

void paintAppearance(AppContext& context, const store::Dictionary& annotation, int32_t flags,
                     const Appearance& appearance, const imaging::Matrix& base, const imaging::Matrix& device,
                     const imaging::PageTarget& target, PaintCaches& caches) {
  const store::Dictionary& form = appearance.form;
  const FloatRect bbox = store::readRect(form.getArray("BBox"));
  if (bbox.x0 >= bbox.x1 || bbox.y0 >= bbox.y1) return;
  const FloatRect rect = store::readRect(annotation.getArray("Rect"));
  const auto matrixArray = form.getOptionalArray("Matrix");
  const imaging::Matrix formMatrix = matrixArray ? store::readMatrix(*matrixArray) : imaging::Matrix{};
  imaging::Matrix placed;
  if (!appearanceMatrix(flags, rect, formMatrix, bbox, base, device, placed)) return;
  const std::shared_ptr<content::ContentParser> program = caches.programs().find(form, appearance.parentResources);
  const int32_t clip[4] = {0, 0, target.width, target.height};
  const content::RenderGStateFactory factory(context, device, clip);
  RenderConsumer consumer(factory, target, caches);
  const float box[4] = {bbox.x0, bbox.y0, bbox.x1, bbox.y1};
  const float matrix[6] = {placed.a, placed.b, placed.c, placed.d, placed.e, placed.f};
  consumer.runForm(*program, box, matrix);
}

}  // namespace

bool appearanceMatrix(int32_t flags, FloatRect rect, const imaging::Matrix& formMatrix, const FloatRect& bbox,
                      const imaging::Matrix& baseMatrix, const imaging::Matrix& deviceMatrix, imaging::Matrix& out) {
  if ((flags & kAnnotationNoZoom) != 0) {
    const float zoom = std::sqrt(std::fabs(determinant(deviceMatrix) / determinant(baseMatrix)));
    if (zoom > 1) {
      rect.x1 = rect.x0 + (rect.x1 - rect.x0) / zoom;
      rect.y0 = rect.y1 - (rect.y1 - rect.y0) / zoom;
    }
  }
  FloatRect t{};
  imaging::transformRect(t, bbox, formMatrix);
  // A box that collapses (or a matrix of infinities) has no size to fit.
  if (!(t.x1 - t.x0 > 0) || !(t.y1 - t.y0 > 0) || !std::isfinite(t.x1 - t.x0) || !std::isfinite(t.y1 - t.y0)) {
    return false;
  }
  const float sx = (rect.x1 - rect.x0) / (t.x1 - t.x0);
  const float sy = (rect.y1 - rect.y0) / (t.y1 - t.y0);
  imaging::Matrix placed;
  imaging::concatMatrix(placed, formMatrix, imaging::Matrix{sx, 0, 0, sy, rect.x0 - sx * t.x0, rect.y0 - sy * t.y0});
  if ((flags & kAnnotationNoRotate) != 0) {
    imaging::Matrix upright;
    if (invertMatrix(upright, rotationOf(baseMatrix)) == 0) raiseMalformedData();
    // The top-left corner stays where it is.
    upright.e = rect.x0 - rect.x0 * upright.a - rect.y1 * upright.c;
    upright.f = rect.y1 - rect.x0 * upright.b - rect.y1 * upright.d;
    imaging::concatMatrix(placed, placed, upright);
  }
  out = placed;
  return true;
}

bool isSimpleReply(const store::Dictionary& annotation) {
  const store::Slot* irt = annotation.findSlot("IRT");
  if (irt->type == store::ObjectType::kNull) return false;
  if (irt->type != store::ObjectType::kReference) raiseMalformedData();
  const store::Object state = annotation.get("State");
  if (state.is(store::ObjectType::kString)) return false;
  if (!state.isNull()) raiseMalformedData();
  const store::Object type = annotation.get("RT");
  return type.isNull() || type.nameText() == "R";
}

std::optional<Appearance> visibleAppearance(store::Store& store, const store::Dictionary& annotation) {
  const int32_t flags = flagsOf(annotation);
  if (isSimpleReply(annotation) || (flags & (kAnnotationHidden | kAnnotationNoView | kAnnotationInvisible)) != 0) {
    return std::nullopt;
  }
  const auto appearances = annotation.getOptionalDictionary("AP");
  if (!appearances) return std::nullopt;
  const auto form = normalAppearance(annotation, *appearances);
  if (!form) return std::nullopt;
  return Appearance{*form, sharedFormResources(store)};
}

void paintAnnotation(store::Store& store, const store::Dictionary& annotation, const imaging::Matrix& baseMatrix,
                     const imaging::Matrix& deviceMatrix, const imaging::PageTarget& target, PaintCaches& caches) {
  if (!store::optionalContentVisible(store, annotation.get("OC"))) return;
  const int32_t flags = flagsOf(annotation);
  if (const auto appearance = visibleAppearance(store, annotation)) {
    return paintAppearance(store.context(), annotation, flags, *appearance, baseMatrix, deviceMatrix, target, caches);
  }
  if (isSimpleReply(annotation) || (flags & (kAnnotationHidden | kAnnotationNoView)) != 0) return;
  // An annotation with appearances shows them or nothing.
  if (annotation.getOptionalDictionary("AP") && (flags & kAnnotationInvisible) == 0) return;
  if (!annotation.isLinkOrAction()) return;
  const FloatRect rect = store::readRect(annotation.getArray("Rect"));
  drawLinkBorder(store.context(), annotation, rect, deviceMatrix, target, caches);
}

void drawPageAnnotations(store::Store& store, const store::Dictionary& page, const imaging::Matrix& baseMatrix,
                         const imaging::Matrix& deviceMatrix, const imaging::PageTarget& target, PaintCaches& caches) {
  const store::Object list = page.get("Annots");
  if (list.isNull()) return;
  const store::Array annotations(list);
  for (uint32_t i = 0; i < annotations.count(); ++i) {
    const store::Dictionary annotation(annotations.get(i));
    TransientHeapMark mark(store.context().transientHeap());
    try {
      paintAnnotation(store, annotation, baseMatrix, deviceMatrix, target, caches);
    } catch (const ErrorRecord& error) {
      // A malformed annotation is left out; anything else ends the pass.
      if (error.category != std::string_view(kRuntimeDomain) || error.code != kMalformedData) throw;
    }
  }
}

}  // namespace quorrin::pdf::render
