/*
 * Sets up the text record of one page and sorts its annotations into links and others. The
 * constructor walks "Annots" once and asks isLinkAnnotation which entries get a box record; text
 * and highlight boxes stay empty here.
 */
#include "pdf/content/page_text.h"

#include <new>

#include "runtime/error_record.h"

namespace quorrin::pdf::text {

using store::Dictionary;
using store::Object;
using store::ObjectType;

bool isLinkAnnotation(const Dictionary& annotation) {
  Object subtype = annotation.get("Subtype");
  if (!subtype.isNull()) {
    if (!subtype.is(ObjectType::kName)) raiseMalformedData();
    return subtype.isName("Link");
  }
  Object action = annotation.get("S");
  if (action.isNull()) return false;
  if (!action.is(ObjectType::kName)) raiseMalformedData();
  return true;
}

// The remainder keeps the sign of its left side, so 360 is added before the second one: rotation
// 90 gives -90, then 270.
PageText::PageText(AppContext& context, const PageTextRequest& request, const Dictionary& page)
    : m_request(request),
      m_scratch(context, 512, 128),
      m_heap(context, 512, 128),
      m_layoutObjects(m_heap, 10),
      m_keys(m_heap, 10),
      m_parts(m_heap, 10),
      m_lines(m_heap, 10),
      m_linkBoxes(m_heap, 10),
      m_inverseRotation(((-request.rotation) % 360 + 360) % 360) {
  Object annots = page.get("Annots");
  // A missing "Annots", or one of another type, means no links rather than an error.
  if (!annots.is(ObjectType::kArray)) return;
  store::Array list(annots);
  for (uint32_t i = 0; i < list.count(); ++i) {
    Dictionary annotation(list.get(i));
    LinkBoxes* boxes = nullptr;
    if (isLinkAnnotation(annotation)) {
      boxes = new (m_heap.alloc(sizeof(LinkBoxes))) LinkBoxes{store::readRect(annotation.getArray("Rect")), {}, {}};
    }
    m_linkBoxes.push(boxes);
  }
}

}  // namespace quorrin::pdf::text
