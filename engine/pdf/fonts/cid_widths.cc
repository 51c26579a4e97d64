/*
 * Reads the glyph metrics of a CID font into range maps and answers width and vertical metric
 * queries from them, falling back to the defaults for CIDs without an entry. The constructor reads
 * everything once, scaling thousandths to text-space units, and raises an error on entries of the
 * wrong type. A separate function derives the name of the CID-to-Unicode CMap from the font's
 * character collection.
 */
#include "pdf/fonts/cid_widths.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "pdf/fonts/predefined_cmaps.h"
#include "pdf/store/object.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::text {

namespace {

using store::Array;
using store::Object;
using store::ObjectType;

constexpr float kUnitsPerTextUnit = 0.001f;

// A CID of W or W2, clamped into the collection's range.
uint32_t cidAt(const Array& array, uint32_t index) {
  Object element = array.get(index);
  if (!element.is(ObjectType::kInteger)) raiseMalformedData();
  return static_cast<uint32_t>(
      std::clamp<int64_t>(element.integerValue(), 0, CIDWidths::kMaxCid));
}

// A number rounded down to whole units, in text-space units.
float flooredUnits(const Object& number) {
  // Rounding goes towards minus infinity: 500.7 becomes 0.5 and -0.5 becomes -0.001. The clamp
  // comes before the cast because converting a double outside the int32 range is undefined.
  double units = std::floor(static_cast<double>(number.numberValue()));
  units = std::clamp(units, -2147483648.0, 2147483647.0);
  return static_cast<float>(static_cast<int32_t>(units)) * kUnitsPerTextUnit;
}

}  // namespace

CIDWidths::CIDWidths(const store::Dictionary& descendant) {
  readWidths(descendant);
  readVerticalMetrics(descendant);
}

void CIDWidths::readWidths(const store::Dictionary& descendant) {
  Object dw = descendant.get("DW");
  if (!dw.isNull()) {
    if (!dw.is(ObjectType::kInteger)) raiseMalformedData();
    m_defaultWidth = static_cast<float>(dw.integerValue()) * kUnitsPerTextUnit;
  }
  std::optional<Array> widthArray = descendant.getOptionalArray("W");
  if (!widthArray) return;
  const Array& w = *widthArray;
  // Entries take two forms, "first last width" and "first [widths]". For [1 3 500 10 [600 700]],
  // CIDs 1 to 3 get 0.5, 10 gets 0.6 and 11 gets 0.7, with i going from 0 to 3 to 5.
  for (uint32_t i = 0; i < w.count();) {
    uint32_t first = cidAt(w, i);
    Object next = w.get(i + 1);
    if (next.is(ObjectType::kInteger)) {
      uint32_t last = cidAt(w, i + 1);
      float width = flooredUnits(w.get(i + 2));
      // A reversed range assigns nothing, but its three elements are still consumed so that the
      // next entry is read from the right place.
      if (first <= last) m_widths.assign(first, last, width);
      i += 3;
    } else if (next.is(ObjectType::kArray)) {
      Array widths(next);
      for (uint32_t k = 0; k < widths.count() && first + k <= kMaxCid; ++k) {
        m_widths.assign(first + k, first + k, flooredUnits(widths.get(k)));
      }
      i += 2;
    } else {
      raiseMalformedData();
    }
  }
}

void CIDWidths::readVerticalMetrics(const store::Dictionary& descendant) {
  if (std::optional<Array> dw2 = descendant.getOptionalArray("DW2")) {
    m_defaultVy = flooredUnits(dw2->get(0));
    m_defaultW1y = flooredUnits(dw2->get(1));
  }
  std::optional<Array> metricsArray = descendant.getOptionalArray("W2");
  if (!metricsArray) return;
  const Array& w2 = *metricsArray;
  // Each triple holds the vertical advance, then the x and y of the position vector. Unlike the
  // widths these are not rounded down: -1000 500 880 gives -1, 0.5 and 0.88.
  auto metricsAt = [](const Array& array, uint32_t index) {
    return CIDVerticalMetrics{array.get(index).numberValue() * kUnitsPerTextUnit,
                              array.get(index + 1).numberValue() * kUnitsPerTextUnit,
                              array.get(index + 2).numberValue() * kUnitsPerTextUnit};
  };
  for (uint32_t i = 0; i < w2.count();) {
    uint32_t first = cidAt(w2, i);
    Object next = w2.get(i + 1);
    if (next.is(ObjectType::kInteger)) {
      uint32_t last = cidAt(w2, i + 1);
      CIDVerticalMetrics metrics = metricsAt(w2, i + 2);
      if (first <= last) m_verticalMetrics.assign(first, last, metrics);
      // Two CIDs and three numbers make up a range entry.
      i += 5;
    } else if (next.is(ObjectType::kArray)) {
      Array triples(next);
      // An incomplete triple at the end is ignored: seven numbers describe two CIDs. CIDs beyond
      // kMaxCid are dropped.
      for (uint32_t k = 0; k + 3 <= triples.count() && first + k / 3 <= kMaxCid; k += 3) {
        uint32_t cid = first + k / 3;
        m_verticalMetrics.assign(cid, cid, metricsAt(triples, k));
      }
      i += 2;
    } else {
      raiseMalformedData();
    }
  }
}

float CIDWidths::width(uint32_t cid) const {
  const float* width = m_widths.find(cid);
  return width != nullptr ? *width : m_defaultWidth;
}

CIDVerticalMetrics CIDWidths::verticalMetrics(uint32_t cid) const {
  const CIDVerticalMetrics* metrics = m_verticalMetrics.find(cid);
  if (metrics != nullptr) return *metrics;
  // Without an entry the position vector's x is half the glyph's own width, so a width of 1.0
  // gives 0.5.
  return CIDVerticalMetrics{m_defaultW1y, width(cid) * 0.5f, m_defaultVy};
}

std::string cidToUnicodeCMapName(const store::Dictionary& type0Font, int32_t& collection) {
  Array descendants(type0Font.get("DescendantFonts"));
  store::Dictionary descendant(descendants.get(0));
  store::Dictionary info(descendant.get("CIDSystemInfo"));
  std::string_view registry = info.get("Registry").stringBytes();
  std::string_view ordering = info.get("Ordering").stringBytes();
  // The collection stays unknown for any other registry or ordering, yet the name is still built
  // from the two strings, as in "Adobe-Japan1-UCS2".
  collection = kCollectionUnknown;
  if (registry == "Adobe") {
    if (ordering == "Japan1") collection = kCollectionJapan1;
    else if (ordering == "CNS1") collection = kCollectionCNS1;
    else if (ordering == "GB1") collection = kCollectionGB1;
    else if (ordering == "Korea1") collection = kCollectionKorea1;
  }
  std::string name(registry);
  name += '-';
  name += ordering;
  name += "-UCS2";
  return name;
}

}  // namespace quorrin::pdf::text
