#include "pdf/paint/transparency_group.h"

#include <algorithm>

#include "raster/layer_compositing.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::render {

namespace {

using imaging::ByteWeights;
using imaging::towards;
using imaging::unite;

bool readFlag(const store::Dictionary& group, std::string_view key) {
  const store::Object value = group.get(key);
  if (value.isNull()) return false;
  if (!value.is(store::ObjectType::kBoolean)) raiseMalformedData();
  return value.booleanValue();
}

// How many resource dictionaries, and how deep, `mayBlend` looks through.
constexpr int32_t kMaxResourceScan = 256;
constexpr int32_t kMaxResourceDepth = 8;

bool blendsIn(const store::Object& resources, int32_t depth, int32_t& budget);

// Whether the graphics state dictionary `state` names a blend mode other
// than Normal.
bool stateBlends(const store::Object& state) {
  if (!state.is(store::ObjectType::kDictionary)) return false;
  const store::Object mode = store::Dictionary(state).get("BM");
  if (mode.isNull()) return false;
  return !mode.is(store::ObjectType::kName) || (mode.nameText() != "Normal" && mode.nameText() != "Compatible");
}

// Whether the value of some entry of the dictionary `entries` passes `test`.
template <typename Test>
bool anyEntry(const store::Object& entries, Test test) {
  if (!entries.is(store::ObjectType::kDictionary)) return false;
  bool found = false;
  store::Dictionary(entries).forEach([&](std::string_view, const store::Object& value) {
    if (!found) found = test(value);
  });
  return found;
}

// Whether the forms, patterns or fonts of the category dictionary `entries`
// may blend: through their own resources, or a shading pattern's state.
bool objectsBlend(const store::Object& entries, int32_t depth, int32_t& budget) {
  return anyEntry(entries, [&](const store::Object& value) {
    if (!value.is(store::ObjectType::kDictionary)) return false;
    const store::Dictionary object(value);
    return stateBlends(object.get("ExtGState")) || blendsIn(object.get("Resources"), depth + 1, budget);
  });
}

bool blendsIn(const store::Object& resources, int32_t depth, int32_t& budget) {
  if (!resources.is(store::ObjectType::kDictionary)) return false;
  if (depth > kMaxResourceDepth || --budget < 0) return true;
  const store::Dictionary dictionary(resources);
  return anyEntry(dictionary.get("ExtGState"), stateBlends) || objectsBlend(dictionary.get("XObject"), depth, budget) ||
         objectsBlend(dictionary.get("Pattern"), depth, budget) || objectsBlend(dictionary.get("Font"), depth, budget);
}

}  // namespace

GroupKind readGroupKind(const store::Dictionary& group) {
  return GroupKind{readFlag(group, "I"), readFlag(group, "K")};
}

bool mayBlend(const store::Dictionary& resources) {
  int32_t budget = kMaxResourceScan;
  return blendsIn(resources, 0, budget);
}

std::optional<store::Dictionary> transparencyGroup(const store::Object& group) {
  if (!group.is(store::ObjectType::kDictionary)) return std::nullopt;
  const store::Dictionary dictionary(group);
  const store::Object kind = dictionary.get("S");
  if (!kind.is(store::ObjectType::kName) || kind.nameText() != "Transparency") return std::nullopt;
  return dictionary;
}

GroupRaster::GroupRaster(const PageTarget& parent, const IntRect& bounds, GroupKind kind)
    : m_kind(kind), m_bounds(bounds), m_channels(parent.gray ? 1 : 3) {
  const int32_t width = bounds.x1 - bounds.x0;
  const size_t pixels = size_t(width) * size_t(bounds.y1 - bounds.y0);
  m_colour.assign(pixels * size_t(m_channels), 0);
  m_alpha.assign(pixels, 0);
  m_target = PageTarget{m_colour.data(), ptrdiff_t{width} * m_channels,
                        width,           bounds.y1 - bounds.y0,
                        m_channels,      {0, 1, 2},
                        parent.gray,     m_alpha.data(),
                        nullptr,         bounds.x0,
                        bounds.y0};
  if (!kind.isolated) {
    m_groupAlpha.assign(pixels, 0);
    m_target.groupAlpha = m_groupAlpha.data();
    for (int32_t y = bounds.y0; y < bounds.y1; ++y) {
      const uint8_t* from = parent.pixelAt(bounds.x0, y);
      uint8_t* to = m_target.pixelAt(bounds.x0, y);
      uint8_t* alpha = m_target.alphaAt(bounds.x0, y);
      const uint8_t* parentAlpha = parent.alpha != nullptr ? parent.alphaAt(bounds.x0, y) : nullptr;
      for (int32_t i = 0; i < width; ++i) {
        const uint8_t* pixel = from + ptrdiff_t{i} * parent.pixelBytes;
        for (int32_t k = 0; k < m_channels; ++k) to[i * m_channels + k] = pixel[parent.channels[k]];
        alpha[i] = parentAlpha != nullptr ? parentAlpha[i] : 255;
      }
    }
  }
  if (kind.knockout) m_initial.cover(m_target, bounds);
}

void GroupRaster::isolatedRow(int32_t y, uint8_t* colours, uint8_t* coverage) const {
  const IntRect& b = m_bounds;
  const uint8_t* groupAlpha = m_target.alphaAt(b.x0, y);
  const uint8_t* groupColour = m_target.pixelAt(b.x0, y);
  for (size_t i = 0; i < size_t(b.x1 - b.x0); ++i) {
    const int32_t a = groupAlpha[i];
    coverage[i] = uint8_t(a);
    for (size_t k = i * size_t(m_channels); k < (i + 1) * size_t(m_channels); ++k) {
      colours[k] = imaging::unpremultiplied<ByteWeights>(groupColour[k], a);
    }
  }
}

// The colour the group would have had without its backdrop, the parent
// over the bounds (see imaging::withoutBackdrop); it composites by the
// group's own alpha.
void GroupRaster::backdropFreeRow(const PageTarget& parent, int32_t y, uint8_t* colours, uint8_t* coverage) const {
  const IntRect& b = m_bounds;
  const uint8_t* ownAlpha = m_target.groupAlphaAt(b.x0, y);
  const uint8_t* totalAlpha = m_target.alphaAt(b.x0, y);
  const uint8_t* groupColour = m_target.pixelAt(b.x0, y);
  const uint8_t* parentRow = parent.pixelAt(b.x0, y);
  const uint8_t* parentAlpha = parent.alpha != nullptr ? parent.alphaAt(b.x0, y) : nullptr;
  for (size_t i = 0; i < size_t(b.x1 - b.x0); ++i) {
    // Locals, so that the fractions of the pixel's alphas are worked out
    // once for all its channels.
    const int32_t own = ownAlpha[i];
    coverage[i] = uint8_t(own);
    if (own == 0) continue;
    const int32_t total = totalAlpha[i];
    const int32_t backdropAlpha = parentAlpha != nullptr ? parentAlpha[i] : 255;
    const uint8_t* backdrop = parentRow + ptrdiff_t(i) * parent.pixelBytes;
    for (int32_t k = 0; k < m_channels; ++k) {
      const size_t sample = i * size_t(m_channels) + size_t(k);
      colours[sample] = imaging::withoutBackdrop<imaging::DoubleFractions>(
          imaging::GroupSample{groupColour[sample], total, backdrop[parent.channels[k]], backdropAlpha, own});
    }
  }
}

void GroupRaster::compositeInto(const PaintArea& area, float alpha) const {
  const IntRect& b = m_bounds;
  if (b.x0 >= b.x1 || b.y0 >= b.y1) return;
  const auto width = size_t(b.x1 - b.x0);
  std::vector<uint8_t> weights(width);
  std::vector<uint8_t> colours(width * size_t(m_channels));
  const PageTarget& parent = *area.target;
  for (int32_t y = b.y0; y < b.y1; ++y) {
    if (m_kind.isolated || area.blend != nullptr) {
      if (m_kind.isolated) {
        isolatedRow(y, colours.data(), weights.data());
      } else {
        backdropFreeRow(parent, y, colours.data(), weights.data());
      }
      compositeRow(area, y, b.x0, b.x1 - b.x0, weights.data(), colours.data(), m_channels, alpha);
      continue;
    }
    const uint8_t* groupAlpha = m_target.alphaAt(b.x0, y);
    const uint8_t* ownAlpha = m_target.groupAlphaAt(b.x0, y);
    const uint8_t* groupColour = m_target.pixelAt(b.x0, y);
    std::fill(colours.begin(), colours.begin() + ptrdiff_t(width), uint8_t{255});
    weighRow(area, y, b.x0, b.x1 - b.x0, colours.data(), alpha, weights.data());
    uint8_t* row = parent.pixelAt(b.x0, y);
    uint8_t* parentAlpha = parent.alpha != nullptr ? parent.alphaAt(b.x0, y) : nullptr;
    uint8_t* parentOwnAlpha = parent.groupAlpha != nullptr ? parent.groupAlphaAt(b.x0, y) : nullptr;
    for (size_t i = 0; i < width; ++i) {
      const int32_t w = weights[i];
      if (w == 0) continue;
      uint8_t* pixel = row + ptrdiff_t(i) * parent.pixelBytes;
      for (int32_t k = 0; k < m_channels; ++k) {
        uint8_t& d = pixel[parent.channels[k]];
        d = towards<ByteWeights>(d, groupColour[i * size_t(m_channels) + size_t(k)], w);
      }
      if (parentAlpha != nullptr) parentAlpha[i] = towards<ByteWeights>(parentAlpha[i], groupAlpha[i], w);
      // What the group painted itself counts as the parent's own painting.
      if (parentOwnAlpha != nullptr) {
        parentOwnAlpha[i] = unite<ByteWeights>(parentOwnAlpha[i], int32_t(imaging::bytemath::div255(ownAlpha[i] * w)));
      }
    }
  }
}

}  // namespace quorrin::pdf::render
