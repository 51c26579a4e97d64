#include "pdf/paint/soft_mask.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "pdf/colorspace/color_space_parser.h"
#include "pdf/colorspace/color_to_bytes.h"
#include "pdf/content/content_parser.h"
#include "pdf/content/graphics_state.h"
#include "pdf/functions/function_object.h"
#include "pdf/paint/paint_caches.h"
#include "pdf/paint/render_consumer.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace quorrin::pdf::render {

using store::Array;
using store::Dictionary;
using store::Object;
using store::ObjectType;

namespace {

// `count` numbers of the array under `key`; false when absent.
bool readNumbers(const Dictionary& dictionary, std::string_view key, float* out, uint32_t count) {
  const Object value = dictionary.get(key);
  if (value.isNull()) return false;
  if (!value.is(ObjectType::kArray) || Array(value).count() != count) raiseMalformedData();
  for (uint32_t i = 0; i < count; ++i) out[i] = Array(value).getNumber(i);
  return true;
}

// The luminosity backdrop: the mask's BC (at least as many numbers as the
// group's colour space has components; more are ignored) or the space's
// initial colour, as a gray byte.
uint8_t backdropOf(AppContext& context, const Dictionary& mask, const Dictionary& group,
                   const store::Dictionary* resources) {
  const Object named = group.get("CS");
  if (named.isNull()) raiseRuntimeError(kUnsupported);
  ColorSpaceRef space;
  colorSpaceFromObject(space, context, named, resources);
  if (space.kind != kColorSpaceWithComponents || !space.space) raiseRuntimeError(kUnsupported);
  const int32_t n = space.space->components();
  float components[32] = {};
  if (space.space->isCmyk()) components[3] = 1;
  const Object bc = mask.get("BC");
  if (!bc.isNull()) {
    if (!bc.is(ObjectType::kArray) || Array(bc).count() < static_cast<uint32_t>(n)) raiseMalformedData();
    for (int32_t k = 0; k < n; ++k) {
      const Object v = Array(bc).get(static_cast<uint32_t>(k));
      if (!v.is(ObjectType::kInteger) && !v.is(ObjectType::kReal)) raiseMalformedData();
      components[k] = Array(bc).getNumber(static_cast<uint32_t>(k));
    }
  }
  TransientHeap& heap = context.transientHeap();
  TransientHeapMark mark(heap);
  const RCPtr<imaging::ColorSpace> gray = imaging::getDeviceColorSpace(context, imaging::kFamilyGray);
  ColorToBytes converter(heap, *space.space, *gray, nullptr);
  uint8_t out = 0;
  converter.convert(&out, 1, components);
  return out;
}

// Maps every value through TR: absent or Identity leaves them.
void applyTransfer(AppContext& context, const Dictionary& mask, imaging::MaskLayer& values) {
  const Object tr = mask.get("TR");
  if (tr.isNull()) return;
  if (tr.is(ObjectType::kName)) {
    if (tr.nameText() != "Identity") raiseMalformedData();
    return;
  }
  RCPtr<Function> function = createFunction(context, tr);
  if (function->inputs() != 1 || function->outputs() != 1) raiseMalformedData();
  uint8_t table[256];
  for (int32_t i = 0; i < 256; ++i) {
    const auto in = static_cast<uint8_t>(i);
    evaluateFunction(*function, &table[i], 1, &in, 1);
  }
  values.transfer(table);
}

// How far the mask's raster reaches past the pixels its group's box
// touches: the box clips the group with its own rounding.
constexpr int32_t kBoxMargin = 1;

// Soft masks built inside the groups of others at most: each holds a
// raster of its reach while the ones inside it are built.
constexpr size_t kMaxSoftMaskNesting = 8;

// Lists a soft mask's group in the caches while its content paints.
class SoftMaskScope {
 public:
  SoftMaskScope(PaintCaches& caches, const Dictionary& group) : m_groups(caches.softMaskGroups()) {
    m_groups.push_back(&group.body());
  }
  ~SoftMaskScope() { m_groups.pop_back(); }
  SoftMaskScope(const SoftMaskScope&) = delete;
  SoftMaskScope& operator=(const SoftMaskScope&) = delete;

 private:
  std::vector<const store::Container*>& m_groups;
};

}  // namespace

RCPtr<imaging::MaskLayer> buildSoftMask(AppContext& context, const imaging::PageTarget& target, const IntRect& clip,
                                        PaintCaches& caches, const content::GState& state, const Object& value,
                                        const store::OptionalObject<Dictionary>& resources) {
  if (value.is(ObjectType::kName) && value.nameText() == "None") return RCPtr<imaging::MaskLayer>();
  const Dictionary mask(value);
  const Dictionary group = mask.getDictionary("G");
  // A group that sets its own mask again, directly or through other masks,
  // would build it without end, a raster a level: that inner mask hides
  // all it covers (none of its content can be made), as does one nested
  // past the limit.
  const std::vector<const store::Container*>& building = caches.softMaskGroups();
  if (building.size() >= kMaxSoftMaskNesting ||
      std::find(building.begin(), building.end(), &group.body()) != building.end()) {
    caches.reportError(makeError(kRuntimeDomain, kLimitExceeded));
    return newCounted<imaging::MaskLayer>(context, IntRect{}, 0);
  }
  float matrix[6] = {1, 0, 0, 1, 0, 0};
  (void)readNumbers(group, "Matrix", matrix, 6);
  float bbox[4];
  if (!readNumbers(group, "BBox", bbox, 4)) raiseMalformedData();
  const Object kind = mask.get("S");
  if (!kind.is(ObjectType::kName)) raiseMalformedData();
  const bool luminosity = kind.nameText() == "Luminosity";
  if (!luminosity && kind.nameText() != "Alpha") raiseRuntimeError(kUnsupported);

  const store::Dictionary* own = resources ? &*resources : nullptr;
  uint8_t backdrop = 0;
  if (luminosity) {
    const Object attributes = group.get("Group");
    if (!attributes.is(ObjectType::kDictionary)) raiseMalformedData();
    backdrop = backdropOf(context, mask, Dictionary(attributes), own);
  }
  // The group paints into the mask as a gray raster over the pixels its
  // box reaches, its user space where the state's was.
  IntRect reach = formDeviceBounds(bbox, matrix, state.deviceMatrix());
  reach = IntRect{reach.x0 - kBoxMargin, reach.y0 - kBoxMargin, reach.x1 + kBoxMargin, reach.y1 + kBoxMargin};
  const IntRect bounds = IntRect::intersect(IntRect::intersect(reach, clip), target.bounds());
  RCPtr<imaging::MaskLayer> result = newCounted<imaging::MaskLayer>(context, bounds, backdrop);
  const int32_t width = bounds.x1 - bounds.x0;
  const imaging::PageTarget gray{result->values(), width,     width,    bounds.y1 - bounds.y0, 1, {0, 0, 0}, true, nullptr,
                        nullptr,          bounds.x0, bounds.y0};
  const int32_t rasterClip[4] = {bounds.x0, bounds.y0, bounds.x1, bounds.y1};
  const content::RenderGStateFactory factory(context, state.deviceMatrix(), rasterClip);
  RenderConsumer consumer(factory, gray, caches, !luminosity);
  std::unique_ptr<content::ContentParser> parser =
      content::makeStreamContentParser(context, group, nullptr, resources);
  const SoftMaskScope scope(caches, group);
  consumer.runForm(*parser, bbox, matrix);
  applyTransfer(context, mask, *result);
  return result;
}

}  // namespace quorrin::pdf::render
