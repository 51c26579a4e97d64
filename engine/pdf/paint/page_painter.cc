/*
 * Runs a page's parsed program through a consumer that paints into the target, with the whole
 * target as the starting clip.
 */
#include "pdf/paint/page_painter.h"

#include <memory>
#include <optional>

#include "pdf/content/content_parser.h"
#include "pdf/paint/paint_caches.h"
#include "pdf/paint/render_consumer.h"

namespace quorrin::pdf::render {

void drawPageContent(store::Store& store, const store::Dictionary& page, const imaging::Matrix& pageToDevice,
                     const imaging::PageTarget& target, PaintCaches* caches) {
  AppContext& context = store.context();
  // Stays empty when the caller brings caches; declared ahead of the program and the consumer, it
  // is destroyed after both.
  std::optional<PaintCaches> own;
  if (caches == nullptr) caches = &own.emplace(context);
  const std::shared_ptr<content::ContentParser> program = caches->programs().findPage(store, page);
  const int32_t clip[4] = {0, 0, target.width, target.height};
  const content::RenderGStateFactory factory(context, pageToDevice, clip);
  RenderConsumer consumer(factory, target, *caches);
  consumer.runPage(*program, page);
}

}  // namespace quorrin::pdf::render
