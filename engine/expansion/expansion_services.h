#pragma once

// The services one document's expansion uses from the code above it: the
// text contexts, the layout of formatting roots and its result, the element
// definitions, the shorthand expansion and the handlers of the element
// kinds. The document builds the record once, from every area it is made
// of, creates its source DOM with the record's host context word and hands
// the record to its processor; nothing in the expansion finds these
// services any other way.

#include <cstdint>

#include "dom/node.h"
#include "foundation/value.h"
#include "vocabulary/element_definitions.h"
#include "vocabulary/handler_table.h"
#include "vocabulary/style_rule_source.h"

namespace layout {
class LayoutHook;
}

namespace mdom {
class KorvelDOM;
}

namespace xda {

class ShorthandService;

// Makes the text context of a document: a struct Value of the text code
// holding the reference of the source root and a serial number.
using TextContextMaker = uft::Value (*)(const uft::Value& rootReference, int32_t serial);
// Interns the insets value of four page margins.
using InsetsInterner = uft::Value (*)(float a, float b, float c, float d);
// Makes a new layout object of a formatting root (the caller owns it).
using LayoutRootMaker = layout::LayoutHook* (*)();

// What the processor reads of the layout result.
struct ResultServices {
  // The number of glyph positions of a result text (its "glyphs" list); 0
  // for none.
  int32_t (*glyphPositionCount)(const mdom::Node& text);
  // The index-th node of page set number (its pages, or the nodes that
  // elementSize numbers), found forward from start in document order; the
  // empty node when there is none.
  mdom::Node (*findNodeByNumberAndIndex)(const mdom::Node& start, int32_t number, int32_t index);
  // The set number of a page and its index among the pages of its set.
  void (*pageNumberAndIndex)(const mdom::Node& page, int32_t* number, int32_t* index);
};

// A null entry is a service the document goes without.
struct ExpansionServices {
  // The expansion's own handlers (page layouts, links, embedded objects,
  // XBL definitions and content) in the handler table and the vocabulary's
  // style-rule handlers, whose conditions use the expansion's functions;
  // nothing else.
  ExpansionServices();

  // The host context word of a source DOM of a document with these
  // services: the parsers of its attributes then reach the shorthand
  // service (0 without one).
  [[nodiscard]] uintptr_t sourceHostContext() const;

  // Each document's text context (null: documents have none).
  TextContextMaker textContextMaker = nullptr;
  // The view's margins as the "page-margin" insets (null: left as they are).
  InsetsInterner insetsInterner = nullptr;
  // The layout objects of formatting roots (null: formatting roots are shown
  // as they are, without a layout transformer).
  LayoutRootMaker layoutRootMaker = nullptr;
  // The layout result (not owned; null: none).
  const ResultServices* results = nullptr;
  // The expansion of shorthand declarations in style sheets and style
  // attributes (not owned; null: shorthands stay as they are written).
  const ShorthandService* shorthands = nullptr;
  // The element definitions the known-name table is filled from (null: the
  // vocabulary's inline definitions).
  ElementDefinitionSource definitions = nullptr;
  // The handlers of the element kinds: the style-sheet service, the font
  // faces, scripts and event handlers, and the expansion's own.
  HandlerTable handlers;
  // The handlers of the style-rule elements.
  StyleRuleSources styleRules;
};

// A new, empty source DOM for a document with `services`, made with their
// host context word (the caller owns it).
[[nodiscard]] mdom::KorvelDOM* createSourceDOM(const ExpansionServices& services);

}  // namespace xda
