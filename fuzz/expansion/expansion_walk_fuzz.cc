// XML from arbitrary bytes through the expansion processor's three layers,
// over the tests' mini-vocabulary (typed style attributes and properties),
// walked and processed as expansion_walk.h does. The body is shown through
// a small template whose placeholder brings its children in, and every
// xda:content placeholder of the input is served, until the vocabulary's
// definitions carry their own transformers.
#include <cstdint>

#include "../../tests/expansion/mini_vocabulary.h"
#include "expansion/content_transformer.h"
#include "expansion/template_transformer.h"
#include "expansion_walk.h"
#include "foundation/dict.h"
#include "foundation/string.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/known_name_table.h"

namespace {

// body (in html's content mode 3) > [xda:content, text "t"], and a content
// transformer in every rule of xda:content and xda:sized-content.
void installTransformers() {
  static const bool done = [] {
    static xda::TemplateNode records[3];
    records[0].type = xda::nameIdOf(xda::kXdaContainer);
    records[0].children = &records[1];
    records[0].childCount = 2;
    records[1].type = xda::nameIdOf(xda::kXdaContent);
    records[2].type = mdom::kTextNode;
    uft::Value content[] = {xda::attributeConfig(3), uft::String::atomFromCString("t")};
    records[2].attributes = uft::Dict::fromPairs(content, 1);
    for (int i = 1; i < 3; ++i) records[i].parent = &records[0];
    static xda::TemplateEntry entries[] = {{0, &records[1]}};
    // Built in place in the rules, as the definitions build theirs: the
    // known-name table destroys them; rules that have one keep it.
    const xda::KnownNameRecord& body = xda::knownNameRecordAt(xda::kXhtmlBody);
    for (int32_t i = 0; i < body.ruleCount; ++i) {
      xda::TransformerArea& area = body.rules[i].transformer;
      if (body.rules[i].mode == 3 && area.object == nullptr) {
        area.construct<xda::TemplateTransformer>(records, entries, 1);
      }
    }
    for (uint32_t index : {xda::kXdaContent, xda::kXdaSizedContent}) {
      const xda::KnownNameRecord& record = xda::knownNameRecordAt(index);
      for (int32_t i = 0; i < record.ruleCount; ++i) {
        xda::TransformerArea& area = record.rules[i].transformer;
        if (area.object == nullptr) area.construct<xda::ContentTransformer>();
      }
    }
    return true;
  }();
  (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  xda::test::defineMiniVocabulary();
  installTransformers();
  fuzzing::processDocument(reinterpret_cast<const char*>(data), size);
  return 0;
}
