/*
 * Reads the page masters and sequencing rules of a document into one dictionary and answers which
 * master a given page uses. A layout master is stored as a Dict of regions and a sequencing rule
 * as a Tuple of entries; makeSelector() tells them apart by that type. References are resolved
 * while a rule is read, so a master has to come before the rules that name it. At layout time
 * walk() replays a rule from its start for the page asked for, testing page number, parity, size
 * and waiting flows.
 */
#include "layout/page_masters.h"

#include <algorithm>
#include <limits>

#include "dom/node.h"
#include "dom/traversal.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/set.h"
#include "foundation/string.h"
#include "foundation/struct_type.h"
#include "foundation/tuple.h"
#include "foundation/vector.h"
#include "layout/box_records.h"
#include "layout/layout_context.h"
#include "layout/property_ordinals.h"
#include "layout/value_access.h"
#include "style/css_length.h"
#include "vocabulary/known_name_table.h"

namespace layout {
namespace {

namespace atoms = uft::atoms;

// Stands for a missing repeat count, so that an entry serves all the pages that remain.
constexpr int32_t kUnbounded = 2147483647;
// Named arrays, because a string literal cannot be a template argument and describeWithForm()
// takes the form as one.
constexpr char kAlternativesForm[] = "master-repeatable-alternatives";
constexpr char kReferenceForm[] = "master-conditional-reference";

bool isKind(const LayoutContext& context, xda::KnownName name) {
  return static_cast<uint32_t>(context.elements().top().nodeType) == xda::nameIdOf(name);
}

uft::Value property(const LayoutContext& context, int32_t ordinal) {
  return context.elements().getProperty(config(ordinal));
}

// A property as an interned string; null when missing.
uft::Value nameProperty(const LayoutContext& context, int32_t ordinal) {
  const uft::Value value = property(context, ordinal);
  return value.isNull() ? value : value.toString().atomize();
}

// An integer property, or missing.
int32_t integerProperty(const LayoutContext& context, int32_t ordinal, int32_t missing) {
  const uft::Value value = property(context, ordinal);
  // A value of another type counts as missing, not as an error.
  return value.isInt() ? value.asInt() : missing;
}

float sideOf(const Insets* insets, int side) {
  if (insets == nullptr) return 0;
  // Sides are numbered clockwise from the top: 0 top, 1 right, 2 bottom, 3 left.
  const float sides[4] = {insets->top, insets->right, insets->bottom, insets->left};
  return sides[side];
}

// The sequence walk: k is the number of the page the next entry would
// serve.
const PageMaster* walk(const uft::Value& entries, int32_t page, int32_t* k,
                       const uft::Value& waitingFlows) {
  if (!uft::Tuple::isTuple(entries)) return nullptr;
  for (size_t i = 0; i < uft::Tuple::length(entries); ++i) {
    const uft::Value& entry = uft::Tuple::at(entries, i);
    if (const auto* repeated = uft::structPayload<MasterRepeatableAlternatives>(
            entry, MasterRepeatableAlternatives::descriptor())) {
      // Take a single reference, alternatives with maximum 3, then another reference. Pages 2 to 4
      // give differences 0 to 2 and fall to the alternatives; page 5 gives 3, so *k becomes 5 and
      // the last reference serves it. The comparison is unsigned, so a negative maximum acts as no
      // limit.
      if (static_cast<uint32_t>(page - *k) < static_cast<uint32_t>(repeated->maximumRepeats)) {
        *k = page;
        // With *k equal to page, the first alternative whose conditions hold is the answer. If
        // none holds the result is null; later entries of the outer sequence are not tried.
        return walk(repeated->alternatives, page, k, waitingFlows);
      }
      *k += repeated->maximumRepeats;
      continue;
    }
    auto* reference = uft::structPayload<MasterConditionalReference>(
        entry, MasterConditionalReference::descriptor());
    if (reference == nullptr) continue;
    using C = MasterConditionalReference;
    const int32_t bits = reference->condition;
    // The conditions are tested against the page asked for. An entry that fails one is passed over
    // without advancing *k, so it uses up no page.
    if (reference->page > 0 && reference->page != page) continue;
    if (page == 1 && (bits & (C::kLast | C::kRest | C::kEven)) != 0) continue;
    if (page != 1 && (bits & C::kFirst) != 0) continue;
    if (page % 2 != 0 && (bits & C::kEven) != 0) continue;
    if (page % 2 == 0 && (bits & C::kOdd) != 0) continue;
    // A master without a page region fails any minimum size.
    if (reference->minPageWidth > 0 || reference->minPageHeight > 0) {
      const Region* region = Region::fromValue(reference->pageMaster.region(uft::Value()));
      if (region == nullptr || region->width < reference->minPageWidth ||
          region->height < reference->minPageHeight) {
        continue;
      }
    }
    if (!reference->requiredFlows.isNull()) {
      // Every required name must be waiting. With no waiting set at all, a single required name is
      // enough to reject the entry.
      bool waiting = true;
      const uft::Value* name = nullptr;
      for (uint32_t at = uft::Set::next(reference->requiredFlows, 0, &name); at != 0;
           at = uft::Set::next(reference->requiredFlows, at, &name)) {
        if (!uft::Set::isSet(waitingFlows) || !uft::Set::contains(waitingFlows, *name)) waiting = false;
      }
      if (!waiting) continue;
    }
    // The pointer leads into the entry itself, so it stays valid as long as the sequence is held,
    // which the selector does.
    if (*k == page) return &reference->pageMaster;
    // The entry would have served page *k, an earlier one than the page wanted.
    ++*k;
  }
  return nullptr;
}

// Keeps no position between calls: the walk restarts at page 1 each time, so pages may be asked
// for in any order.
class MasterSequenceSelector final : public MasterSelector {
 public:
  explicit MasterSequenceSelector(const uft::Value& sequence) : m_sequence(sequence) {}
  const PageMaster* select(int32_t page, const uft::Value& waitingFlows) override {
    int32_t k = 1;
    return walk(m_sequence, page, &k, waitingFlows);
  }

 private:
  uft::Value m_sequence;
};

// Is its own answer: one object is both selector and master, so the master returned lives as long
// as the selector.
class SingleMasterSelector final : public MasterSelector, public DictPageMaster {
 public:
  explicit SingleMasterSelector(const uft::Value& master) : DictPageMaster(master) {}
  const PageMaster* select(int32_t, const uft::Value&) override { return this; }
};

}  // namespace

uft::Value DictPageMaster::entry(const uft::Value& key) const { return findIn(m_master, key); }

// Null, not an empty vector, when nothing lies above.
uft::Value DictPageMaster::regionsAbove(const uft::Value& region) const {
  const Region* own = Region::fromValue(region);
  if (own == nullptr) return uft::Value();
  uft::Value above;
  forEachEntry(m_master, [&](const uft::Value&, const uft::Value& value) {
    const Region* other = Region::fromValue(value);
    // The dictionary also holds the background colour, which is no region and is skipped here.
    if (other == nullptr || other == own || other->overlapOrder <= own->overlapOrder) return;
    if (above.isNull()) above = uft::Vector::create(0, 4);
    uft::Vector::append(above, value);
  });
  return above;
}

const uft::StructDescriptor* MasterRepeatableAlternatives::descriptor() {
  // Built on the first call; later calls return the same address, so entries are made and
  // recognised with one descriptor.
  static const uft::StructDescriptor record =
      describeWithForm<MasterRepeatableAlternatives, kAlternativesForm>(
          "layout::MasterRepeatableAlternatives");
  return &record;
}

const uft::StructDescriptor* MasterConditionalReference::descriptor() {
  static const uft::StructDescriptor record =
      describeWithForm<MasterConditionalReference, kReferenceForm>(
          "layout::MasterConditionalReference");
  return &record;
}

// Visits the element children of the top element, looking through containers: their children are
// visited in their place, at any depth. While visit runs, the child is on top of m_context, which
// is where isKind() and the property readers look.
template <typename Visit>
void PageMasters::forEachChild(Visit visit) {
  mdom::Node child = m_context.elements().top().node;
  if (child.isNull()) return;
  child.traversal()->moveToChild(child, 0, false);
  for (int32_t ordinal = 0; !child.isNull(); ++ordinal) {
    if (mdom::nodeKind(child.traversal()->nodeType(child)) == mdom::kElementNode) {
      m_context.pushElement(child, ordinal);
      if (isKind(m_context, xda::kXdaContainer)) {
        forEachChild(visit);
      } else {
        visit();
      }
      m_context.popElement();
    }
    child.traversal()->moveToSibling(child, 1, false);
  }
}

void PageMasters::collectMasters(const uft::Value& pageMargins) {
  // An existing dictionary is kept, so a further call adds to the masters already read.
  if (m_masters.isNull()) m_masters = uft::Dict::create(4);
  forEachChild([&] {
    if (isKind(m_context, xda::kAtfLayout)) {
      readLayout(pageMargins);
    } else if (isKind(m_context, xda::kAtfMasterSequencing)) {
      readSequencingRules();
    }
  });
}

// Builds one dictionary for each layout master. pageMargins gives the least margin for each side.
void PageMasters::readLayout(const uft::Value& pageMargins) {
  forEachChild([&] {
    if (!isKind(m_context, xda::kAtfLayoutMaster)) return;
    uft::Value name = nameProperty(m_context, kMasterNameOrdinal);
    if (name.isNull()) name = uft::predefinedAtom(atoms::kEmptyString);
    uft::Value master = uft::Dict::create(8);
    const Background* background = Background::fromValue(m_context.background());
    if (background != nullptr && !background->color.isNull()) {
      // Stored under the same key that layoutPages() asks for when it fills the page.
      storeIn(master, config(kBackgroundColorOrdinal), background->color);
    }
    uft::Value hostWidth = property(m_context, kHostWidthOrdinal);
    uft::Value hostHeight = property(m_context, kHostHeightOrdinal);
    // Defaults to 8.5 by 11 inches, at 72 points to the inch.
    if (hostWidth.isNull()) hostWidth = css::Length::make(612, "pt");
    if (hostHeight.isNull()) hostHeight = css::Length::make(792, "pt");
    const float hostW = m_context.resolveLength(hostWidth, false);
    const float hostH = m_context.resolveLength(hostHeight, false);
    ElementStack& elements = m_context.elements();
    // Set before the page size is read, so that relative page lengths refer to the host.
    elements.setBases(elements.depth(), hostW, hostH);
    const uft::Value pageWidth = property(m_context, kPageWidthOrdinal);
    const float pageW = pageWidth.isNull() || keyword(pageWidth) == atoms::k_auto
                            ? hostW
                            : m_context.resolveLength(pageWidth, false);
    const uft::Value pageHeight = property(m_context, kPageHeightOrdinal);
    float pageH = hostH;
    if (keyword(pageHeight) == atoms::k_indefinite) {
      // Far above the limit for bounded pages in page layout, so such a page grows with its
      // content.
      pageH = std::numeric_limits<float>::max();
    } else if (!pageHeight.isNull()) {
      pageH = m_context.resolvePropertyLength(config(kPageHeightOrdinal), pageHeight, false);
    }
    // Lengths read from here on refer to the page's width, but still to the host's height, since
    // the page's height may be unbounded.
    elements.setBases(elements.depth(), pageW, hostH);
    storeIn(master, uft::String::atomFromCString("host"), Region::make(0, 0, hostW, hostH));
    storeIn(master, uft::Value(), Region::make(0, 0, pageW, pageH));
    const Insets* own = Insets::fromValue(m_context.margins());
    const Insets* least = Insets::fromValue(pageMargins);
    float sides[4];
    for (int side = 0; side < 4; ++side) {
      // Own margins of 18 under a least margin of 36 give 36; a negative margin counts as 0.
      sides[side] = std::max({0.0f, sideOf(own, side), sideOf(least, side)});
    }
    const float x = sides[3];
    const float y = sides[0];
    // A 612 wide page with margins of 36 leaves 540. An indefinite height stays practically
    // unchanged, because margins vanish in the rounding of so large a float.
    const float width = pageW - sides[3] - sides[1];
    const float height = pageH - sides[0] - sides[2];
    storeIn(master, uft::String::atomFromCString("content"), Region::make(x, y, width, height));
    readRegions(master, x, y, width, height);
    storeIn(m_masters, name, master);
  });
}

// Adds the named regions of one master. They all start from the content box: general regions are
// inset by their margins, perimeter regions are cut to a strip along one side. Neither kind
// reduces the other, so they may overlap.
void PageMasters::readRegions(uft::Value& master, float x, float y, float width, float height) {
  forEachChild([&] {
    const bool general = isKind(m_context, xda::kAtfRegionGeneral);
    if (!general && !isKind(m_context, xda::kAtfRegionPerimeter)) return;
    const uft::Value name = nameProperty(m_context, kRegionNameOrdinal);
    if (name.isNull()) return;
    uft::Value region = Region::make(x, y, width, height);
    Region* r = Region::fromValue(region);
    if (general) {
      if (const Insets* insets = Insets::fromValue(m_context.margins())) {
        r->x += insets->left;
        r->y += insets->top;
        r->width -= insets->left + insets->right;
        r->height -= insets->top + insets->bottom;
      }
      const int32_t columns = integerProperty(m_context, kColumnCountOrdinal, 1);
      // With fewer than two columns the gap is not read and the region keeps its defaults.
      if (columns >= 2) {
        r->columnCount = columns;
        r->columnGap = m_context.resolveLength(property(m_context, kColumnGapOrdinal), false);
      }
    } else {
      const uft::Value given = property(m_context, kExtentOrdinal);
      // Without an extent the strip has no size, and the region is left out of the master.
      if (given.isNull()) return;
      const float extent = m_context.resolveLength(given, false);
      switch (keyword(property(m_context, kRegionSideOrdinal))) {
        case atoms::k_start:
          r->width = extent;
          break;
        case atoms::k_end:
          // Moves the strip to the far edge before narrowing it: in a box at x 36 and 540 wide, an
          // extent of 100 gives x 476. The width must change last, since the line above it still
          // needs the full width.
          r->x += r->width - extent;
          r->width = extent;
          break;
        case atoms::k_before:
          r->height = extent;
          break;
        default:  // after
          r->y += r->height - extent;
          r->height = extent;
          break;
      }
    }
    // Null ends the chain that flowIntoRegions() follows.
    r->nextRegion = nameProperty(m_context, kNextRegionOrdinal);
    r->regionOverlap = nameProperty(m_context, kRegionOverlapOrdinal);
    const uft::AtomIndex overlap = keyword(r->regionOverlap);
    if (overlap == atoms::k_float || overlap == atoms::k_clear) {
      // Taken before the region is stored, so the order grows with document order: with 3 entries
      // present this region gets 4 and the next new one 5. regionsAbove() compares these numbers;
      // regions that neither float nor clear keep the default order.
      r->overlapOrder = 1 + static_cast<int32_t>(uft::Dict::length(master));
    }
    storeIn(master, name, region);
  });
}

void PageMasters::readSequencingRules() {
  forEachChild([&] {
    if (!isKind(m_context, xda::kAtfMasterSequencingRule)) return;
    uft::Value name = nameProperty(m_context, kMasterNameOrdinal);
    if (name.isNull()) name = uft::predefinedAtom(atoms::kEmptyString);
    uft::Value entries = uft::Vector::create(0, 4);
    readSequenceEntries(entries);
    // Goes into the same dictionary as the masters, as a Tuple, which is how makeSelector()
    // recognises a sequence.
    storeIn(m_masters, name, uft::Tuple::fromArray(uft::Vector::at(entries, 0),
                                                   uft::Vector::length(entries)));
  });
}

// Appends the entries of a rule, or of a group of alternatives, in document order. Alternatives
// call it again for their own children, so groups may nest.
void PageMasters::readSequenceEntries(uft::Value& out) {
  forEachChild([&] {
    int32_t repeats = 1;
    float minWidth = 0;
    float minHeight = 0;
    int32_t condition = 0;
    if (isKind(m_context, xda::kAtfMasterRepeatableAlternatives)) {
      const int32_t most = integerProperty(m_context, kMaximumRepeatsOrdinal, kUnbounded);
      uft::Value alternatives = uft::Vector::create(0, 4);
      readSequenceEntries(alternatives);
      uft::Vector::append(out, uft::makeStruct<MasterRepeatableAlternatives>(
                                   MasterRepeatableAlternatives::descriptor(),
                                   uft::Tuple::fromArray(uft::Vector::at(alternatives, 0),
                                                         uft::Vector::length(alternatives)),
                                   most));
      return;
    }
    if (isKind(m_context, xda::kAtfMasterRepeatableReference)) {
      repeats = integerProperty(m_context, kMaximumRepeatsOrdinal, kUnbounded);
    } else if (isKind(m_context, xda::kAtfMasterConditionalReference)) {
      // A condition known to be false drops the reference before anything else is read.
      if (keyword(property(m_context, kConditionOrdinal)) == atoms::k_false) return;
      minWidth = m_context.resolveLength(property(m_context, kMinPageWidthOrdinal), false);
      minHeight = m_context.resolveLength(property(m_context, kMinPageHeightOrdinal), false);
      // The minimum sizes are compared with the master's width and height as they stand, so for a
      // vertical page the two are exchanged.
      if (verticalPage) std::swap(minWidth, minHeight);
      switch (keyword(property(m_context, kOddOrEvenOrdinal))) {
        case atoms::k_even:
          condition |= MasterConditionalReference::kEven;
          break;
        case atoms::k_odd:
          condition |= MasterConditionalReference::kOdd;
          break;
        default:
          break;
      }
      switch (keyword(property(m_context, kPagePositionOrdinal))) {
        case atoms::k_first:
          condition |= MasterConditionalReference::kFirst;
          break;
        case atoms::k_last:
          condition |= MasterConditionalReference::kLast;
          break;
        case atoms::k_rest:
          condition |= MasterConditionalReference::kRest;
          break;
        default:
          break;
      }
    } else if (!isKind(m_context, xda::kAtfMasterSingleReference)) {
      return;
    }
    const uft::Value reference = nameProperty(m_context, kMasterReferenceOrdinal);
    const uft::Value master = reference.isNull() ? reference : findIn(m_masters, reference);
    // Drops references to unknown names, and also those to another sequencing rule, which is
    // stored as a Tuple.
    if (!uft::Dict::isDict(master)) return;
    uft::Value flows;
    const uft::Value required = property(m_context, kRequiredFlowsOrdinal);
    // A list or a single name both become a Set of atoms; a missing property stays null, which
    // walk() takes as no requirement.
    if (uft::Tuple::isTuple(required)) {
      flows = uft::Set::fromArray(nullptr, 0, static_cast<uint32_t>(uft::Tuple::length(required)));
      for (size_t i = 0; i < uft::Tuple::length(required); ++i) {
        uft::Set::lookup(flows, uft::Tuple::at(required, i).toString().atomize(), uft::kLookupFindOrInsert);
      }
    } else if (!required.isNull()) {
      flows = uft::Set::single(required.toString().atomize());
    }
    // Page -1 stands for any page, since walk() tests only numbers above 0.
    uft::Value entry = uft::makeStruct<MasterConditionalReference>(
        MasterConditionalReference::descriptor(), DictPageMaster(master), minWidth, minHeight,
        condition, integerProperty(m_context, kPageOrdinal, -1), flows);
    // A repeated reference becomes alternatives with a single choice: a maximum of 3 serves three
    // pages in a row. A count of 1 or less is stored as a plain entry for one page.
    if (repeats > 1) {
      entry = uft::makeStruct<MasterRepeatableAlternatives>(
          MasterRepeatableAlternatives::descriptor(), uft::Tuple::single(entry), repeats);
    }
    uft::Vector::append(out, entry);
  });
}

// Null when the name leads to neither a rule nor a master; layoutPages() then returns 1 without
// making a page.
std::unique_ptr<MasterSelector> PageMasters::makeSelector(const uft::Value& name) const {
  const uft::Value found = findIn(m_masters, name.isNull() ? name : name.toString().atomize());
  if (uft::Tuple::isTuple(found)) return std::make_unique<MasterSequenceSelector>(found);
  if (uft::Dict::isDict(found)) return std::make_unique<SingleMasterSelector>(found);
  return nullptr;
}

}  // namespace layout
