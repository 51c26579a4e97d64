/*
 * Turns a font-face element into a face registered in the font set of its text context. The shared
 * handler passes each updated element to onFontFaceUpdate, which loads a source, parses the
 * descriptors from the attributes and registers the face under them. Loading asks the font-data
 * cache first and stores there what it had to request. An element without a usable source, a
 * family attribute or a text context registers nothing.
 */
#include "textlayout/font_face_collection.h"

#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "expansion/processor_attachment.h"
#include "expansion/resource_requests.h"
#include "foundation/buffer.h"
#include "foundation/url.h"
#include "textlayout/font_dict.h"
#include "textlayout/font_set.h"
#include "textlayout/text_context.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_ordinals.h"
#include "vocabulary/known_name_table.h"
#include "vocabulary/processor_extension.h"

namespace mtext {
namespace {

// Attribute ordinals of the font-face vocabulary.

// The largest font file a document may supply.
constexpr uint32_t kMaxFontBytes = 32u << 20;

uft::Value attributeOf(const mdom::Node& node, int32_t ordinal) {
  uft::Value value;
  node.traversal()->getAttribute(&value, node, xda::attributeConfig(ordinal));
  return value;
}

bool isElementOf(const mdom::Node& node, xda::KnownName name) {
  return static_cast<xda::NameId>(node.traversal()->nodeType(node)) == xda::nameIdOf(name);
}

// Calls visit for each element child of node.
template <typename F>
void forEachElementChild(const mdom::Node& node, F visit) {
  mdom::Node child = node;
  // The copy is moved from child to child, so the caller's node stays where it is. The walk ends
  // when a move leaves child null or when visit gives false.
  for (child.traversal()->moveToChild(child, 0, true); !child.isNull();
       child.traversal()->moveToSibling(child, 1, true)) {
    if (!visit(child)) return;
  }
}

class FontFaceHandler final : public xda::ProcessorExtension {
 public:
  void update(xda::ProcessorHolder&, const mdom::Node& node, uint32_t) override {
    onFontFaceUpdate(node);
  }
};

}  // namespace

uft::Value loadFontSource(const uft::Value& url, const mdom::Node& node) {
  if (uft::URL::fromValue(url) == nullptr) return makeEmptyFontDict();
  xda::Processor* processor = xda::processorOf(node, nullptr);
  const uft::Value textContext = processor != nullptr ? processor->textContext() : uft::Value();
  uft::Value cached = findCachedFontData(textContext, url);
  if (!cached.isNull()) return cached;
  uft::Value bytes = xda::resource_context::requestResource(processor, url, node, kMaxFontBytes);
  // Nothing is cached on this path, so a later update of the element requests the resource again.
  if (!uft::Buffer::isBuffer(bytes)) return makeEmptyFontDict();
  uft::Value record = makeFontDict(bytes, url);
  // Cached for its bytes alone; whether they open as a font is found out later, by ensureFontCore
  // or ensureSpeedFile.
  cacheFontData(textContext, url, record);
  return record;
}

uft::Value loadFontFaceSources(const mdom::Node& fontFace) {
  mdom::Node sources;
  forEachElementChild(fontFace, [&](const mdom::Node& child) {
    if (!isElementOf(child, xda::kSvgFontFaceSrc)) return true;
    sources = child;
    // Ends the walk at the first source list; a second one in the same element is not read.
    return false;
  });
  if (sources.isNull()) return uft::Value();
  uft::Value result;
  forEachElementChild(sources, [&](const mdom::Node& child) {
    if (isElementOf(child, xda::kSvgFontFaceName) && attributeOf(child, xda::kNameOrdinal).isString()) {
      // Only a starting value: the walk below replaces it as soon as there is a font-face-uri
      // child.
      result = makeEmptyFontDict();
    }
    return true;
  });
  forEachElementChild(sources, [&](const mdom::Node& child) {
    if (!isElementOf(child, xda::kSvgFontFaceUri)) return true;
    result = loadFontSource(attributeOf(child, xda::kFontFaceUriHrefOrdinal), child);
    const FontDict* record = FontDict::fromValue(result);
    // True moves on to the next source. With two URIs, the second is requested only if the first
    // gave no usable record; if neither does, the result is the second one's empty record.
    return record == nullptr || !record->isUsable();
  });
  return result;
}

void onFontFaceUpdate(const mdom::Node& fontFace) {
  if (fontFace.traversal() == nullptr) return;
  const uft::Value face = loadFontFaceSources(fontFace);
  const FontDict* record = FontDict::fromValue(face);
  if (record == nullptr || !record->isUsable()) return;
  FaceDescription description;
  // The family is the one descriptor that must be there. The three parsers below may leave their
  // lists empty, for which registerFontFace has defaults.
  if (!parseFontFamilies(description, attributeOf(fontFace, xda::kFontFaceFamilyOrdinal))) return;
  parseFontStyles(description, attributeOf(fontFace, xda::kFontFaceStyleOrdinal));
  parseFontVariants(description, attributeOf(fontFace, xda::kFontFaceVariantOrdinal));
  parseFontWeights(description, attributeOf(fontFace, xda::kFontFaceWeightOrdinal));
  xda::Processor* processor = xda::processorOf(fontFace, nullptr);
  TextContext* context =
      TextContext::fromValue(processor != nullptr ? processor->textContext() : uft::Value());
  if (context == nullptr) return;
  // The set is made with the first face, so a text context whose document has no such faces keeps
  // a null fontSet, which createCSSFont allows for.
  if (context->fontSet.isNull()) context->fontSet = makeFontSet();
  registerFontFace(context->fontSet, description, face);
}

xda::ProcessorExtension* fontFaceHandler() {
  static FontFaceHandler handler;
  return &handler;
}

}  // namespace mtext
