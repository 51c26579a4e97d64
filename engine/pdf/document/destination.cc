/*
 * Works out where links and outline items lead, either a view of a page or an address. pageLinks
 * walks a page's annotations and sends each to resolveDestination, linkAddress or
 * namedActionDestination, depending on its entries. resolveDestination reduces names, strings and
 * dictionaries to an array with explicitDestination, then finds the page with destinationPage.
 * outlineItemDestination only fetches the raw value, which still needs that resolving. Malformed
 * structures raise, while a target that is merely missing gives a null or empty result.
 */
#include "pdf/document/destination.h"

#include <algorithm>

#include "foundation/string.h"
#include "foundation/url.h"
#include "pdf/document/pdf_document.h"
#include "pdf/document/text_string.h"

#include "pdf/store/store.h"
#include "runtime/error_record.h"

namespace empdf {

namespace {

using quorrin::raiseMalformedData;
using quorrin::pdf::store::Array;
using quorrin::pdf::store::Dictionary;
using quorrin::pdf::store::Object;
using quorrin::pdf::store::ObjectType;
using quorrin::pdf::store::Reference;
using quorrin::pdf::store::Slot;

// Leaves `reference` untouched when the slot holds another type.
bool referenceOf(const Slot* slot, Reference& reference) {
  if (slot->type != ObjectType::kReference) return false;
  reference = *reinterpret_cast<const Reference*>(slot->value);
  return true;
}

// The value a name or string stands for among the named destinations.
Object namedDestination(quorrin::pdf::store::Store& store, std::string_view key) {
  Dictionary root = store.trailer().getDictionary("Root");
  // The catalog's own "Dests" dictionary is asked first and wins; the name tree under "Names" is
  // searched only when that has no non-null entry. A null Object means the name is unknown.
  if (std::optional<Dictionary> dests = root.getOptionalDictionary("Dests")) {
    Object found = dests->get(key);
    if (!found.isNull()) return found;
  }
  std::optional<Dictionary> names = root.getOptionalDictionary("Names");
  if (!names) return Object();
  std::optional<Dictionary> tree = names->getOptionalDictionary("Dests");
  return tree ? quorrin::pdf::store::lookupNameTree(*tree, key) : Object();
}

// The XYZ variant of the parameters given.
int32_t xyzVariant(bool left, bool top, bool zoom) {
  // The flags serve as indexes 0 and 1: all three given yields 0, left and top without zoom yields
  // 1, top alone yields 5 and none yields 7.
  static constexpr int32_t kVariants[2][2][2] = {{{7, 6}, {5, 3}}, {{4, 2}, {1, 0}}};
  return kVariants[left][top][zoom];
}

// Schemes a link may open.
constexpr std::string_view kAllowedSchemes[] = {"http", "https", "mailto"};

// Changes ASCII letters only and ignores the locale, which suffices for comparing schemes: "HTTP"
// becomes "http".
std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

// Anything but a string gives empty text, so an address without a scheme matches none of the
// allowed ones.
std::string valueText(const uft::Value& value) {
  return value.isString() ? std::string(uft::String::data(value), uft::String::length(value)) : std::string();
}

}  // namespace

DestinationHolder resolveDestination(quorrin::pdf::store::Store& store, const Object& destination) {
  Object value = explicitDestination(store, destination);
  // explicitDestination answers an array or null, or raises, so this catches the destination that
  // was not found.
  if (!value.is(ObjectType::kArray)) return nullptr;
  Array array(value);
  if (array.count() < 2) raiseMalformedData();
  auto record = std::make_shared<Destination>();
  record->array = value;
  record->page = destinationPage(store, value);
  const std::string_view view = array.get(1).nameText();
  auto number = [&](uint32_t i) { return array.getNumber(i); };
  // Tells whether the entry is a number at all, which lets an XYZ view leave a parameter open with
  // null.
  auto given = [&](uint32_t i, float& out) { return quorrin::pdf::store::slotNumber(*array.get(i).slot(), out); };
  if (view == "XYZ") {
    if (array.count() < 5) raiseMalformedData();
    record->kind = Destination::kXYZ;
    const bool left = given(2, record->left), top = given(3, record->top);
    // In PDF a zoom of 0 means keeping the current one, so it counts as not given: XYZ with 0, 700
    // and 0 has left and top but no zoom, variant 1.
    const bool zoom = given(4, record->zoom) && record->zoom != 0;
    record->variant = xyzVariant(left, top, zoom);
  } else if (view == "Fit" || view == "FitB") {
    record->kind = view == "Fit" ? Destination::kFit : Destination::kFitB;
  } else if (view == "FitH" || view == "FitBH") {
    record->kind = view == "FitH" ? Destination::kFitH : Destination::kFitBH;
    record->top = number(2);
  } else if (view == "FitV" || view == "FitBV") {
    record->kind = view == "FitV" ? Destination::kFitV : Destination::kFitBV;
    record->left = number(2);
  } else if (view == "FitR") {
    record->kind = Destination::kFitR;
    // The array holds left, bottom, right, top, in that order.
    record->left = number(2);
    record->bottom = number(3);
    record->right = number(4);
    record->top = number(5);
  } else {
    return nullptr;
  }
  // Has to follow the branches above, as it replaces the kind they set. The record still carries
  // the array and the view's numbers.
  if (record->page < 0) record->kind = Destination::kUnusable;
  return record;
}

std::optional<std::string> linkAddress(quorrin::pdf::store::Store& store, const std::string& documentUrl,
                                       const Dictionary& action) {
  std::string base = documentUrl;
  if (std::optional<Dictionary> uri = store.trailer().getDictionary("Root").getOptionalDictionary("URI")) {
    // The catalog's base replaces the document's address for resolving relative references only;
    // the scheme comparison further down still uses documentUrl.
    if (Object text = uri->get("Base"); !text.isNull()) base = textStringToUTF8(text.stringBytes());
  }
  const std::string target = textStringToUTF8(action.get("URI").stringBytes());
  const uft::Value reference = uft::URL::parse(uft::String::fromBytes(target.data(), target.size()));
  const bool absolute = uft::URL::hasScheme(reference);
  const uft::Value resolved =
      absolute ? reference
               : uft::URL::resolve(uft::URL::parse(uft::String::fromBytes(base.data(), base.size())), reference);
  // Taken from the resolved address, so a scheme that came in through the "Base" entry is tested
  // as well.
  const std::string scheme = lowered(valueText(uft::URL::scheme(resolved)));
  // A reference without a scheme ("www.example.org/x") takes the scheme of
  // the document's own address, which the reader opened; the document may
  // not choose any other.
  const bool allowed =
      std::find(std::begin(kAllowedSchemes), std::end(kAllowedSchemes), scheme) != std::end(kAllowedSchemes) ||
      (!absolute && scheme == lowered(valueText(uft::URL::scheme(
                                  uft::URL::parse(uft::String::fromBytes(documentUrl.data(), documentUrl.size()))))));
  // A document opened under the file scheme can thus link relatively to its neighbour, while an
  // absolute file address is refused.
  if (!allowed) return std::nullopt;
  // A relative reference means nothing outside the document, so its resolved form is returned.
  if (!absolute) return valueText(uft::URL::toString(resolved));
  // An absolute address is kept as written, its escapes ("%2C") included;
  // only blanks and control bytes, which no address holds, are escaped.
  std::string written;
  for (const char c : target) {
    // Unsigned, so that UTF-8 bytes from 0x80 up compare above the blank and are kept as they are.
    const auto byte = static_cast<unsigned char>(c);
    if (byte > ' ' && byte != 0x7F) {
      written += c;
      continue;
    }
    constexpr char kHex[] = "0123456789ABCDEF";
    // The high half of the byte gives the first digit and the low half the second: a blank, 0x20,
    // becomes "%20" and a tab "%09".
    written += {'%', kHex[byte >> 4], kHex[byte & 15]};
  }
  return written;
}

namespace {

// The page a "Named" action of a link on page `page` goes to, shown whole;
// nothing for another name or a page outside the document.
DestinationHolder namedActionDestination(quorrin::pdf::store::Store& store, int32_t page, std::string_view name) {
  const int32_t last = store.pages().pageCount() - 1;
  int32_t to = -1;
  if (name == "NextPage") to = page + 1;
  if (name == "PrevPage") to = page - 1;
  if (name == "FirstPage") to = 0;
  if (name == "LastPage") to = last;
  // One test covers an unknown name, which leaves -1, "PrevPage" on page 0 and "NextPage" on the
  // last page. In a document without pages `last` is -1, so every name is turned down.
  if (to < 0 || to > last) return nullptr;
  auto record = std::make_shared<Destination>();
  record->kind = Destination::kFit;
  record->page = to;
  return record;
}

}  // namespace

std::vector<PageLink> pageLinks(PDFDocument& document, int32_t page) {
  quorrin::pdf::store::Store& store = *document.store();
  std::vector<PageLink> links;
  std::optional<Array> annots = store.pages().pageDictionary(page).getOptionalArray("Annots");
  if (!annots) return links;
  for (uint32_t i = 0; i < annots->count(); ++i) {
    document.guarded(
        "PDFPageLinkIterator::iterate", kWarning, false,
        [&] {
          Dictionary annotation(annots->get(i));
          DestinationHolder destination;
          // A non-null "Dest" takes precedence, and the action is then not looked at.
          if (Object dest = annotation.get("Dest"); !dest.isNull()) {
            destination = resolveDestination(store, dest);
          } else if (Object a = annotation.get("A"); a.is(ObjectType::kDictionary)) {
            Dictionary action(a);
            const std::string_view type = action.get("S").nameText();
            if (type == "GoTo") {
              destination = resolveDestination(store, action.getRequired("D"));
            } else if (type == "URI") {
              // A refused address leaves `destination` null, and the annotation is skipped below.
              if (std::optional<std::string> address = linkAddress(store, document.reporter().url(), action)) {
                auto record = std::make_shared<Destination>();
                record->kind = Destination::kURI;
                record->address = std::move(*address);
                destination = record;
              }
            } else if (type == "Named") {
              destination = namedActionDestination(store, page, action.get("N").nameText());
            }
          }
          if (destination == nullptr || !destination->usable()) return false;
          // The rectangle is read before the link is added, so an annotation whose "Rect" raises
          // leaves no half-filled entry.
          links.push_back({quorrin::pdf::store::readRect(annotation.getArray("Rect")), destination});
          return true;
        },
        page);
  }
  return links;
}

// Follows the same precedence as pageLinks, "Dest" before "A", but accepts only GoTo actions; the
// rest answer null.
Object outlineItemDestination(const Dictionary& item) {
  Object dest = item.get("Dest");
  if (!dest.isNull()) return dest;
  Object action = item.get("A");
  if (!action.is(ObjectType::kDictionary)) return Object();
  Dictionary goTo(action);
  if (!goTo.get("S").isName("GoTo")) return Object();
  return goTo.get("D");
}

Object explicitDestination(quorrin::pdf::store::Store& store, const Object& destination) {
  Object value = destination;
  // Comes before the dictionary test because the named value may itself be a dictionary. There is
  // one round only: a name that leads to another name ends in the raise below.
  if (value.is(ObjectType::kName) || value.is(ObjectType::kString)) value = namedDestination(store, value.text());
  // A named destination may be a dictionary whose "D" is the array.
  if (value.is(ObjectType::kDictionary)) value = Dictionary(value).get("D");
  // Null passes through as "not found", apart from the error for a value of the wrong type.
  if (value.isNull()) return value;
  if (!value.is(ObjectType::kArray)) raiseMalformedData();
  return value;
}

int32_t destinationPage(quorrin::pdf::store::Store& store, const Object& destination) {
  Array array(destination);
  if (array.count() == 0) raiseMalformedData();
  // The raw slot is read because findPageIndex needs the reference itself, not the page object it
  // leads to.
  const Slot* first = array.slotAt(0);
  int32_t page = -1;
  Reference reference{};
  if (referenceOf(first, reference)) {
    page = store.pages().findPageIndex(reference).value_or(-1);
  } else if (first->type == ObjectType::kInteger) {
    page = quorrin::pdf::store::slotInteger(*first);
  } else {
    raiseMalformedData();
  }
  // Page numbers count from 0: with 10 pages, 9 is kept and 10 becomes -1, which
  // resolveDestination turns into kUnusable.
  return page >= 0 && page < store.pages().pageCount() ? page : -1;
}

}  // namespace empdf
