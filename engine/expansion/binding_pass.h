#pragma once

// The element handlers of a document at work: the binding pass that runs
// them over a subtree entering the document and sends its load or
// insertion events, and the entries through which removals, attribute
// changes and loaded resources reach them.

#include <cstdint>

#include "dom/node.h"
#include "foundation/value.h"

namespace xda {

class HandlerTable;
class Processor;
class ProcessorExtension;
struct OwnNameRecord;

// The shared style-sheet handler of `handlers` for "xml-stylesheet"
// processing instructions, null for any other node.
[[nodiscard]] ProcessorExtension* styleSheetPIHandler(const HandlerTable& handlers, const mdom::Node& pi);

// The handler of `handlers` that hears of node's removal, attribute changes
// and resources: a processing instruction's, or the handler of its kind (a
// known kind; with wantsChanges only one whose kind asks for changes).
[[nodiscard]] ProcessorExtension* boundHandlerOf(const HandlerTable& handlers, const mdom::Node& node,
                                                 bool wantsChanges);

// Runs the handlers of the subtree at start as it enters the document (a
// new handler per node for kinds whose factory makes them), then sends
// "load" (isLoad) or "DOMNodeInsertedIntoDocument" to its nodes when the
// document listens for it, and the binding events to elements of kinds the
// document defined before the pass.
void bindSubtree(Processor& processor, const mdom::Node& start, bool isLoad);
// Tells the handlers of the subtree at start that it leaves the document.
void unbindSubtree(Processor& processor, const mdom::Node& start);
// A resource that node asked its owner for has arrived.
void notifyResourceLoaded(Processor& processor, const mdom::Node& node, const uft::Value& data,
                          const uft::Value& url, const uft::Value& contentType);

// The binding of an element of a kind the document defined (record): the
// kind's listener types become the document's (root), the notices its
// listeners need are asked for, and the element hears "xbl:prebind" and
// "xbl:bound".
void sendBindingEvents(Processor& processor, const mdom::Node& node, const mdom::Node& root,
                       const OwnNameRecord& record);

// Marks the parent of a styling rule with flags and every other ancestor,
// up to one that already holds the bits, with flags without bit 0.
void markRuleAncestors(const mdom::Node& node, int32_t flags);

// The atom of the document property that marks a completed load.
[[nodiscard]] const uft::Value& loadPropertyKey();

}  // namespace xda
