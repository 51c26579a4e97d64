/*
 * Turns values and nodes into the string, number and boolean forms XPath asks for. Plain values
 * are converted directly; nodes pass through nodeText, which fills a ReadText, and nodeValue,
 * normalizedNodeText and coerceNode build on that. Elements, documents and transparent nodes have
 * their text gathered by a walk, other nodes answer with one text value. The resulting bytes may
 * lie in the tree, in a held string or in the ReadText's buffer, so they must be used before the
 * tree changes. A context, when given, learns on the way which nodes were read.
 */
#include "dom/value_coercion.h"

#include <algorithm>
#include <string>

#include "dom/node.h"
#include "dom/traversal.h"
#include "dom/xpath/context.h"
#include "foundation/predefined_atoms.h"
#include "foundation/scanner.h"
#include "foundation/set.h"
#include "foundation/string.h"

namespace mdom {

namespace {

// Ends are not asked for, so a node is met once, on entry, and its text cannot be added twice.
constexpr int kGatherFlags = kStepStart | kStepReportEntries;                  // 5
constexpr int kGatherTransparentFlags = kGatherFlags | kStepElementsModifier;  // 133
constexpr size_t kGatherCapacity = 64;

// The cast keeps bytes from 0x80 up from counting as blank where char is signed. A zero byte is no
// blank either, so one after a number makes the whole text unreadable as a number.
bool isBlankByte(char c) { return c != 0 && static_cast<unsigned char>(c) <= 0x20; }

// The text must be a string, since its block is read unchecked. Blanks may surround the number but
// nothing else may: " 12 " gives 12, "12px" gives null.
void readNumber(uft::Value* out, const uft::Value& text) {
  const char* p = uft::stringBytes(text.block());
  const char* end = p + uft::stringLength(text.block());
  while (p < end && isBlankByte(*p)) ++p;
  double number = 0;
  const char* after = uft::parseDouble(p, &number, end);
  // An unmoved pointer means no number was read; without this test the initial 0 could be answered
  // for it.
  if (after == p) {
    *out = uft::Value();
    return;
  }
  while (after < end && isBlankByte(*after)) ++after;
  *out = after == end ? uft::Value::fromDouble(number) : uft::Value();
}

// Records in the context that a value was read from node.
void recordDependency(xpath::Context* context, const Node& node) {
  if (context == nullptr) return;
  // Without a dependency set no reference is made, but the change flags below are still looked at.
  if (!context->dependencySet().isNull()) {
    Node held = node;  // retained while the reference is made
    uft::Value reference;
    if (!held.isNull()) held.traversal()->getReference(&reference, held, kStrongReference);
    uft::Value set = context->dependencySet();
    uft::Set::lookup(set, reference, 1);
    context->setDependencySet(set);
  }
  // Bit 0 is left out of the test: flags of 1 do not raise the masked text flag, flags of 2 or 3
  // do.
  if (!node.isNull() && (node.traversal()->changeFlags(node) & ~1) != 0) {
    context->setMaskedTextFlag(1);
  }
}

// Expects a fresh ReadText: when no text is found nothing is written and its default empty bytes
// are the answer. It leaves held null, by which nodeValue knows that it must make the string
// itself.
void gatherText(ReadText* out, const Node& top, xpath::Context* context) {
  bool transparentText = context != nullptr && context->textFlag();
  // The text so far: the bytes of the first text read, in place (valid
  // while the tree does not change), until more text or text that does not
  // stay needs them copied into the buffer.
  const char* inPlace = nullptr;
  size_t inPlaceLength = 0;
  bool copied = false;
  std::string& buffer = out->buffer;
  // With "ab" and then "cd", both in place, the first call only notes the pointer; the second
  // copies "ab" into the buffer and adds "cd". A first text that does not stay goes to the buffer
  // at once.
  auto append = [&](const char* bytes, size_t length, bool stays) {
    if (!copied) {
      if (inPlace == nullptr && stays) {
        inPlace = bytes;
        inPlaceLength = length;
        return;
      }
      buffer.reserve(std::max(kGatherCapacity, inPlaceLength + length));
      if (inPlace != nullptr) buffer.assign(inPlace, inPlaceLength);
      copied = true;
    }
    buffer.append(bytes, length);
  };
  Traversal* traversal = top.traversal();
  // An element whose walk enters one text kept in place and nothing else:
  // the records the walk would make (the element entered, the text's
  // parent, which is the element) and the text in place, without the walk.
  const char* sole = nullptr;
  size_t soleLength = 0;
  if (traversal->soleTextBytes(top, &sole, &soleLength)) {
    recordDependency(context, top);
    recordDependency(context, top);
    out->data = sole;
    out->length = soleLength;
    out->inTree = true;
    return;
  }
  Node current;
  // The flags each step returns are the input of the next, so the gather flags serve for the first
  // call alone. A lost walk ends like a finished one and keeps the text read so far.
  for (int flags =
           traversal->step(top, &current, transparentText ? kGatherTransparentFlags : kGatherFlags);
       !(flags & (kStepDone | kStepLost)); flags = traversal->step(top, &current, flags)) {
    int type = current.traversal()->nodeType(current);
    if (nodeKind(type) == kElementNode || type == kDocumentNode || type == kTransparentNode) {
      recordDependency(context, top);
      continue;
    }
    // Comments and processing instructions are no part of a string-value.
    if (nodeKind(type) == kCommentNode || nodeKind(type) == kProcessingInstructionNode) continue;
    // Text kept in place is appended from there, without a string of its own.
    const char* bytes = nullptr;
    size_t length = 0;
    if (current.traversal()->textBytes(current, &bytes, &length)) {
      append(bytes, length, true);
    } else {
      // This string lives only to the end of the block, so its bytes are passed as not staying and
      // are copied straight away.
      uft::Value text;
      current.traversal()->textValue(&text, current, 0, -1);
      if (text.isString()) {
        append(uft::stringBytes(text.block()), uft::stringLength(text.block()), false);
      }
    }
    if (context != nullptr) {
      // moveToParent changes the node it is given, so a copy is moved; current must stay where it
      // is for the next step.
      Node parent = current;
      parent.traversal()->moveToParent(parent);
      recordDependency(context, parent);
    }
  }
  // The buffer's address is taken after the last append, as growing may move it. From here data
  // points into this very ReadText, so the struct must not be copied or moved while its bytes are
  // in use.
  if (copied) {
    out->data = buffer.data();
    out->length = buffer.size();
  } else if (inPlace != nullptr) {
    out->data = inPlace;
    out->length = inPlaceLength;
    out->inTree = true;
  }
}

}  // namespace

void toNumberValue(uft::Value* out, const uft::Value& value) {
  if (value.isNumber() || value.isNull()) {
    *out = value;
  } else if (value.isString()) {
    readNumber(out, value);
  } else {
    *out = uft::Value::fromInt(1);
  }
}

void toBooleanValue(uft::Value* out, const uft::Value& value) {
  if (value.isNull()) {
    *out = value;
  } else if (value.isNumber()) {
    *out = uft::Value::fromBool(value.toDouble() != 0);
  } else if (value.isString()) {
    // The atoms true and false pass as they are; by length alone "false" would come out true.
    // Other strings go by length: "no" is true, the empty string false.
    uft::AtomIndex id = value.atomIndex();
    if (id == uft::atoms::k_true || id == uft::atoms::k_false) {
      *out = value;
    } else {
      *out = uft::Value::fromBool(uft::stringLength(value.block()) != 0);
    }
  } else {
    *out = value;
  }
}

void coerceValue(uft::Value* out, const uft::Value& value, const uft::Value& type) {
  switch (type.atomIndex()) {
    case uft::atoms::k_number:
      toNumberValue(out, value);
      return;
    case uft::atoms::k_string:
      *out = value.toStringKeepNull();
      return;
    case uft::atoms::k_boolean:
      toBooleanValue(out, value);
      return;
    default:
      *out = value;
  }
}

// The string is not retained here, so nodeText stores it in held first and points at it there.
void ReadText::pointAt(const uft::Value& string) {
  // Callers pass strings only.
  data = uft::stringBytes(string.block());
  length = uft::stringLength(string.block());
}

// Bytes in held or in the buffer already belong to the ReadText and need no copy. Clearing inTree
// makes a second call do nothing.
void ReadText::keepBytes() {
  if (!inTree) return;
  buffer.assign(data, length);
  data = buffer.data();
  inTree = false;
}

void nodeText(ReadText* out, const Node& node, xpath::Context* context) {
  if (node.isNull() || node.traversal() == nullptr) {
    out->held = uft::predefinedAtom(uft::atoms::kEmptyString);
    out->pointAt(out->held);
    return;
  }
  Node held = node;
  int type = held.traversal()->nodeType(held);
  bool transparentText = context != nullptr && context->textFlag();
  // Without the context's text flag a transparent node reads as empty, and nothing is recorded for
  // it.
  if (type == kTransparentNode && !transparentText) {
    out->held = uft::predefinedAtom(uft::atoms::kEmptyString);
    out->pointAt(out->held);
    return;
  }
  if (nodeKind(type) == kElementNode || type == kDocumentNode || type == kTransparentNode) {
    gatherText(out, held, context);
    return;
  }
  recordDependency(context, held);
  uft::Value text;
  held.traversal()->textValue(&text, held, 0, -1);
  // If toString gives something other than a string, held still carries it for nodeValue while the
  // bytes stay empty.
  out->held = text.isNull() ? uft::predefinedAtom(uft::atoms::kEmptyString) : text.toString();
  if (out->held.isString()) out->pointAt(out->held);
}

void nodeValue(uft::Value* out, const Node& node, xpath::Context* context) {
  ReadText text;
  nodeText(&text, node, context);
  // A string read whole is answered itself; gathered bytes make one.
  *out = text.held.isNull() ? uft::String::fromBytes(text.data, text.length) : text.held;
}

// A space is owed when blanks follow written text and is paid only before the next other
// character, so blanks at either end vanish: "  a \n b " becomes "a b". The four characters tested
// are fewer than those isBlankByte accepts.
std::string normalizedNodeText(const Node& node) {
  ReadText text;
  nodeText(&text, node, nullptr);
  std::string normal;
  bool blank = false;
  for (char c : text.view()) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      blank = !normal.empty();
      continue;
    }
    if (blank) normal += ' ';
    blank = false;
    normal += c;
  }
  return normal;
}

void coerceNode(uft::Value* out, const Node& node, xpath::Context* context,
                const uft::Value& type) {
  switch (type.atomIndex()) {
    // Existence alone decides, so an element without text is true; no text is read and nothing is
    // recorded.
    case uft::atoms::k_boolean:
      *out = uft::Value::fromBool(!node.isNull());
      return;
    case uft::atoms::k_string:
    case uft::atoms::k_number: {
      if (node.isNull()) {
        *out = uft::Value();
        return;
      }
      uft::Value text;
      nodeValue(&text, node, context);
      if (type.atomIndex() == uft::atoms::k_number) {
        toNumberValue(out, text);
      } else {
        *out = text;
      }
      return;
    }
    default:
      *out = uft::Value();
  }
}

}  // namespace mdom
