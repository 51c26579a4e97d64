/*
 * Turns stored values into PDF text, handing each piece to the sink as it is made. writeSlot picks
 * the form by a slot's type, and for arrays and dictionaries it and the container writers call
 * each other, passing along a growing depth that ends runaway nesting. Since nothing is held back,
 * a raise part way leaves the text before it in the sink.
 */
#include "pdf/store/object_writer.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "runtime/char_class.h"
#include "pdf/store/tokenizer.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::store {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void writeText(ByteSink& sink, const char* text) { sink.write(text, std::strlen(text)); }

// An int64_t takes at most 20 characters with its sign, so with the leading blank the 24 bytes
// suffice and the conversion's error code needs no look.
void writeInteger(ByteSink& sink, int64_t value) {
  char buffer[24];
  buffer[0] = ' ';
  auto result = std::to_chars(buffer + 1, buffer + sizeof buffer, value);
  sink.write(buffer, static_cast<size_t>(result.ptr - buffer));
}

void writeReal(ByteSink& sink, float value) {
  // Plain notation with the shortest digits that give back the same float;
  // the largest float needs 39 digits, the smallest 46 places.
  if (!std::isfinite(value)) raiseMalformedData();
  char buffer[80];
  buffer[0] = ' ';
  auto result = std::to_chars(buffer + 1, buffer + sizeof buffer, value, std::chars_format::fixed);
  // The two spare bytes are for the ".0" added below: 3.0f converts to "3" and goes out as " 3.0".
  if (result.ec != std::errc() || result.ptr + 2 > buffer + sizeof buffer) raiseMalformedData();
  // A point keeps the value a real when it is read back.
  if (std::memchr(buffer, '.', static_cast<size_t>(result.ptr - buffer)) == nullptr) {
    *result.ptr++ = '.';
    *result.ptr++ = '0';
  }
  sink.write(buffer, static_cast<size_t>(result.ptr - buffer));
}

void writeName(ByteSink& sink, std::string_view bytes) {
  sink.write("/", 1);
  for (unsigned char byte : bytes) {
    // A byte that fails this test goes out as # and two hex digits; a blank, 32, becomes "#20".
    bool plain = byte >= 33 && byte <= 126 && (charClass[byte] & 0x43) == 0 && byte != '#' &&
                 byte != '%' && byte != ')' && byte != '>';
    if (plain) {
      sink.write(&byte, 1);
    } else {
      char escaped[3] = {'#', kHexDigits[byte >> 4], kHexDigits[byte & 15]};
      sink.write(escaped, 3);
    }
  }
}

void writeString(ByteSink& sink, const TextCell& cell, const StringTransform* strings) {
  std::string_view bytes(cell.bytes, static_cast<size_t>(cell.length));
  std::string transformed;
  if (strings != nullptr) {
    transformed = strings->apply(bytes);
    // The view now points into `transformed`, which is declared outside the block so that it
    // outlives the loops below.
    bytes = transformed;
  }
  if (cell.flag != 0 || strings != nullptr) {
    sink.write("<", 1);
    for (unsigned char byte : bytes) {
      char pair[2] = {kHexDigits[byte >> 4], kHexDigits[byte & 15]};
      sink.write(pair, 2);
    }
    sink.write(">", 1);
    return;
  }
  sink.write("(", 1);
  for (char byte : bytes) {
    switch (byte) {
      // A reader takes a bare carriage return in a literal string for a line feed, so it must be
      // escaped to survive.
      case '\r': writeText(sink, "\\r"); break;
      case '\n': writeText(sink, "\\n"); break;
      case '\\': writeText(sink, "\\\\"); break;
      case '(': writeText(sink, "\\("); break;
      case ')': writeText(sink, "\\)"); break;
      default: sink.write(&byte, 1);
    }
  }
  sink.write(")", 1);
}

void writeSlot(const Slot& slot, ByteSink& sink, int depth, const StringTransform* strings) {
  switch (slot.type) {
    case ObjectType::kNull: writeText(sink, " null"); return;
    case ObjectType::kBoolean: writeText(sink, slot.value != 0 ? " true" : " false"); return;
    case ObjectType::kInteger: writeInteger(sink, slotInteger(slot)); return;
    case ObjectType::kReal: writeReal(sink, slotReal(slot)); return;
    case ObjectType::kName: writeName(sink, cellText(slot)); return;
    case ObjectType::kString: writeString(sink, *textCell(slot), strings); return;
    case ObjectType::kArray: writeArrayText(*container(slot), sink, depth + 1, strings); return;
    case ObjectType::kDictionary:
      writeDictionaryText(*container(slot), sink, depth + 1, strings);
      return;
    // Written as number and generation, not followed, so objects that refer to each other in a
    // circle do not recurse here.
    case ObjectType::kReference: {
      const auto& reference = *reinterpret_cast<const Reference*>(slot.value);
      writeInteger(sink, reference.number);
      writeInteger(sink, reference.generation);
      writeText(sink, " R");
      return;
    }
    case ObjectType::kBoxedInteger:
      writeInteger(sink, reinterpret_cast<const BoxedCell*>(slot.value)->value);
      return;
  }
  raiseMalformedData();
}

}  // namespace

void writeObjectText(const Slot& slot, ByteSink& sink, const StringTransform* strings) {
  writeSlot(slot, sink, 0, strings);
}

void writeArrayText(const Container& body, ByteSink& sink, int depth, const StringTransform* strings) {
  if (depth >= Tokenizer::kMaxNesting) raiseMalformedData();
  sink.write("[", 1);
  body.slots.forEach([&](const Slot& element) { writeSlot(element, sink, depth, strings); });
  sink.write("]", 1);
}

void writeDictionaryText(const Container& body, ByteSink& sink, int depth,
                         const StringTransform* strings) {
  if (depth >= Tokenizer::kMaxNesting) raiseMalformedData();
  sink.write("<<", 2);
  // Keys and values lie in turn in the slots, so one walk writes both: a key Length with integer 5
  // gives "<</Length 5>>".
  body.slots.forEach([&](const Slot& element) { writeSlot(element, sink, depth, strings); });
  sink.write(">>", 2);
}

}  // namespace quorrin::pdf::store
