#pragma once

// The walk behind writeTree, written once over a "source" of nodes. The
// generic source asks the node's traversal through the virtual interface; a
// traversal that can read its own records directly (the Korvel store) runs
// the same walk with a source of its own, and so tells the receiver exactly
// the same events.
//
// A source provides, for the node it stands on:
//   int step(int flags)        one step of the walk (Traversal::step's flag
//                              word in and out)
//   int type()                 Traversal::nodeType
//   const uft::Value& name()   Traversal::nodeName, valid until the next step
//   bool textBytes(const char** data, size_t* length)
//                              Traversal::textBytes (text, comment and
//                              instruction data)
//   void textValue(uft::Value* out)
//                              Traversal::textValue of the whole value
//   const Node& node()         the node as a Node
//   AttributeCursor* attributes()
//                              the cursor of the element's start tag

#include "dom/node.h"
#include "dom/traversal.h"
#include "dom/tree_writer.h"
#include "foundation/qname.h"
#include "foundation/value.h"

namespace mdom {

// Gives the data of the source's text, comment or instruction node to one
// of two receiver calls: its bytes in place when the source has them, else
// its value as a string.
template <class Source, class TakeBytes, class TakeValue>
inline void giveData(Source& source, TakeBytes takeBytes, TakeValue takeValue) {
  const char* bytes;
  size_t length;
  if (source.textBytes(&bytes, &length)) {
    takeBytes(bytes, length);
    return;
  }
  uft::Value text;
  source.textValue(&text);
  takeValue(text);
}

template <class Source>
void writeNodes(Source& source, TreeReceiver* receiver) {
  receiver->startDocument();
  int flags = kStepStart | kStepReportEntries | kStepReportEnds;
  while (true) {
    flags = source.step(flags);
    if (flags & (kStepDone | kStepLost)) break;
    bool end = (flags & kStepFinished) != 0;
    // Text and elements, the most frequent nodes by far, are told apart
    // before the rest.
    int kind = nodeKind(source.type());
    if (kind == kTextNode || kind == kCDATASectionNode) {
      if (end) continue;
      giveData(
          source,
          [&](const char* bytes, size_t length) { receiver->characterBytes(bytes, length); },
          [&](const uft::Value& text) { receiver->characters(text); });
      continue;
    }
    if (kind == kElementNode) {
      // The parts as the QName accessors give them: a plain string is a
      // local name without namespace or prefix.
      static const uft::Value kNone;
      const uft::Value& name = source.name();
      const uft::QName* parts = uft::QName::fromValue(name);
      const uft::Value& uri = parts != nullptr ? parts->namespaceURI() : kNone;
      const uft::Value& local = parts != nullptr ? parts->localName() : name;
      const uft::Value& prefix = parts != nullptr ? parts->prefix() : kNone;
      if (end) {
        receiver->endElement(uri, local, prefix);
      } else {
        receiver->startElement(source.node(), uri, local, prefix, source.attributes());
      }
      continue;
    }
    switch (kind) {
      case kEntityReferenceNode: {
        if (end) break;
        const uft::Value& name = source.name();
        receiver->startEntityReference(name);
        receiver->endEntityReference(name);
        break;
      }
      case kProcessingInstructionNode: {
        if (end) break;
        const uft::Value& target = uft::QName::localName(source.name());
        giveData(
            source,
            [&](const char* bytes, size_t length) {
              receiver->processingInstructionBytes(target, bytes, length);
            },
            [&](const uft::Value& text) { receiver->processingInstruction(target, text); });
        break;
      }
      case kCommentNode: {
        if (end) break;
        giveData(
            source,
            [&](const char* bytes, size_t length) { receiver->commentBytes(bytes, length); },
            [&](const uft::Value& text) { receiver->comment(text); });
        break;
      }
      default:
        break;
    }
  }
  receiver->endDocument();
}

}  // namespace mdom
