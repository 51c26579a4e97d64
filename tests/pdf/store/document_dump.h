/*
 * Serialises an opened store into one JSON text and passes that text to a Python script for
 * comparison. dumpDocument resolves the objects by number, and dumpSlot and dumpContainer call
 * each other to write nested values. References are written as text and not followed, so objects
 * that refer to each other cannot cause endless recursion. A password has to be tried before the
 * dump, because the authorisation state decides whether streams are digested and whether page
 * errors count as failures.
 */
#pragma once

// A JSON dump of every object, stream digest and page box of a store, for
// compare_with_qpdf.py.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "../../test_io.h"
#include "pdf/store/security_handler.h"
#include "pdf/store/store.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::store::testing {

// Hex keeps arbitrary name and string bytes valid inside JSON quotes. The loop variable is
// unsigned so that a byte such as 0xE9 gives the digit indexes 14 and 9, not a negative index.
inline std::string hex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char byte : bytes) {
    out.push_back(digits[byte >> 4]);
    out.push_back(digits[byte & 15]);
  }
  return out;
}

void dumpSlot(const Object& holder, const Slot& slot, std::string& out);

// A dictionary body holds keys and values in turn, so even positions are keys and odd ones values.
// The "d" wrapper tells a dictionary from the "n" and "s" objects used for names and strings: /K 4
// becomes {"d":{"4b":4}}.
inline void dumpContainer(const Object& holder, const Container& body, bool dictionary, std::string& out) {
  out += dictionary ? "{\"d\":{" : "[";
  uint32_t i = 0;
  body.slots.forEach([&](const Slot& element) {
    if (dictionary && i % 2 == 0) {
      if (i != 0) out += ",";
      out += "\"" + hex(element.type == ObjectType::kName ? cellText(element) : "?") + "\":";
    } else {
      if (!dictionary && i != 0) out += ",";
      dumpSlot(holder, element, out);
    }
    ++i;
  });
  out += dictionary ? "}}" : "]";
}

inline void dumpSlot(const Object& holder, const Slot& slot, std::string& out) {
  char buffer[64];
  switch (slot.type) {
    case ObjectType::kNull: out += "null"; return;
    case ObjectType::kBoolean: out += slot.value != 0 ? "true" : "false"; return;
    case ObjectType::kInteger: out += std::to_string(slotInteger(slot)); return;
    case ObjectType::kBoxedInteger:
      out += std::to_string(reinterpret_cast<const BoxedCell*>(slot.value)->value);
      return;
    case ObjectType::kReal:
      // Nine significant digits are enough to tell any two 32-bit floats apart.
      std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(slotReal(slot)));
      out += buffer;
      return;
    case ObjectType::kName: out += "{\"n\":\"" + hex(cellText(slot)) + "\"}"; return;
    case ObjectType::kString: out += "{\"s\":\"" + hex(cellText(slot)) + "\"}"; return;
    // A reference is a bare JSON string such as "12 0 R"; it cannot be mistaken for a PDF string,
    // which is wrapped in an "s" object.
    case ObjectType::kReference: {
      const auto* reference = reinterpret_cast<const Reference*>(slot.value);
      out += "\"" + std::to_string(reference->number) + " " + std::to_string(reference->generation) + " R\"";
      return;
    }
    case ObjectType::kArray: dumpContainer(holder, *container(slot), false, out); return;
    case ObjectType::kDictionary: dumpContainer(holder, *container(slot), true, out); return;
  }
}

// FNV-1a, 64 bits, and the length of a stream's decoded data.
inline std::string streamDigest(Store& store, const Dictionary& stream) {
  RCPtr<BlockStream> data = store.openStreamData(stream, false);
  uint64_t hash = 14695981039346656037ull;
  uint64_t length = 0;
  // The hash runs on across blocks, so the digest does not depend on how the data is split.
  // Multiplication wraps modulo 2 to the 64th, as the hash requires.
  while (BlockRef block = data->nextBlock()) {
    for (size_t i = 0; i < block->length(); ++i) hash = (hash ^ block->data()[i]) * 1099511628211ull;
    length += block->length();
  }
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%016llx:%llu", static_cast<unsigned long long>(hash),
                static_cast<unsigned long long>(length));
  return buffer;
}

inline std::string boxJson(const FloatRect& rect) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "[%.4f,%.4f,%.4f,%.4f]", rect.x0, rect.y0, rect.x1, rect.y1);
  return buffer;
}

// One past the highest object number any cross-reference section
// describes, "Size" notwithstanding.
inline int32_t objectNumberLimit(Store& store) {
  int32_t limit = store.highestObjectNumber() + 1;
  int64_t offset = store.crossReferences().crossReferenceStart();
  // Follows the chain of sections through their previous offsets until one is 0. The bound of 64
  // ends the walk even if the offsets form a loop.
  for (int walked = 0; walked < 64; ++walked) {
    RCPtr<XRefSection> section = store.crossReferences().section(offset, store.crossReferences().rebuilt());
    for (const XRefSubsection& subsection : section->subsections()) {
      // A subsection with first 10 and count 5 describes objects 10 to 14 and raises the limit to
      // 15, which the caller's loop excludes.
      limit = std::max(limit, subsection.first + subsection.count);
    }
    offset = section->previousOffset();
    if (offset == 0) break;
  }
  return limit;
}

inline std::string dumpDocument(Store& store, std::string& failures) {
  std::string out = "{\"objects\":{";
  Dictionary trailer = store.trailer();
  // An encrypted document whose password opened it is compared in full.
  bool encrypted = !trailer.get("Encrypt").isNull() &&
                   !(store.encryption().securityHandler() != nullptr && store.encryption().securityHandler()->isAuthorized());
  const int32_t limit = objectNumberLimit(store);
  bool first = true;
  // Digests are gathered apart because the "objects" member is still being written; they are
  // joined on after it closes.
  std::string streams;
  for (int32_t n = 1; n < limit; ++n) {
    XRefEntry entry = store.crossReferences().findEntry(n);
    if (entry.kind != XRefEntry::kInUse && entry.kind != XRefEntry::kCompressed) continue;
    out += first ? "" : ",";
    first = false;
    out += "\"" + std::to_string(n) + " " + std::to_string(entry.generation) + "\":";
    // The object's key is already written, so a failed resolve must still supply a value. The
    // error object does that, and the loop goes on with the next number.
    try {
      Object value = store.resolveReference(Reference{n, entry.generation});
      dumpSlot(value, *value.slot(), out);
      if (value.is(ObjectType::kDictionary) && Dictionary(value).isStream() && !encrypted) {
        std::string digest;
        // Caught separately so that a stream that fails to decode does not add an error object
        // after the dictionary already written.
        try {
          digest = streamDigest(store, Dictionary(value));
        } catch (const ErrorRecord& error) {
          // Filters of later work (images, CCITT) are left out.
          if (error.code != kUnsupported) digest = "error " + std::to_string(error.code);
        }
        if (!digest.empty()) {
          streams += streams.empty() ? "" : ",";
          streams += "\"" + std::to_string(n) + " " + std::to_string(entry.generation) + "\":\"" + digest + "\"";
        }
      }
    } catch (const ErrorRecord& error) {
      out += "{\"error\":" + std::to_string(error.code) + "}";
    }
  }
  out += "},\"streams\":{" + streams + "},\"encrypted\":";
  out += encrypted ? "true" : "false";
  out += ",\"pages\":[";
  try {
    int32_t count = store.pages().pageCount();
    for (int32_t i = 0; i < count; ++i) {
      Dictionary page = store.pages().pageDictionary(i);
      Object media = getInheritedPageAttribute(page, "MediaBox");
      // Without an inherited MediaBox the page counts as US Letter, 8.5 by 11 inches at 72 units
      // per inch.
      FloatRect mediaBox = media.isNull() ? FloatRect{0, 0, 612, 792} : readRect(Array(media));
      FloatRect rect;
      int32_t rotation;
      store.pages().pageBox(page, rect, rotation);
      out += i == 0 ? "" : ",";
      out += "{\"media\":" + boxJson(mediaBox) + ",\"crop\":" + boxJson(rect) +
             ",\"rotate\":" + std::to_string(rotation) + "}";
    }
  } catch (const ErrorRecord& error) {
    // Page trees inside encrypted object streams come with decryption.
    if (!encrypted) failures += "pages: error " + std::to_string(error.code) + "\n";
  }
  out += "]}";
  return out;
}


// Runs compare_with_qpdf.py over `path` and the dump; answers its report and
// sets `status` to its exit status. `password` (may be empty) overrides the
// manifest's.
inline std::string compareWithQpdf(const std::string& path, const std::string& dump,
                                   const std::string& manifest, const std::string& password,
                                   int& status) {
  std::string dumpPath = testio::scratchPath("pdf_store.json");
  {
    FILE* file = std::fopen(dumpPath.c_str(), "wb");
    if (file == nullptr) {
      status = -1;
      return "cannot write " + dumpPath;
    }
    std::fwrite(dump.data(), 1, dump.size(), file);
    // Closing flushes the dump to disk before the script is started to read it.
    std::fclose(file);
  }
  // The quotes keep an empty password as an argument of its own. Error output is merged into the
  // report, so a Python traceback shows up in the test failure.
  std::string command = "python3 '" BOOKENGINE_TEST_DATA "/../pdf/store/compare_with_qpdf.py' '" + path +
                        "' '" + dumpPath + "' '" + manifest + "' '" + password + "' 2>&1";
  testio::CommandResult run = testio::runCommand(command);
  if (!run.started) {
    status = -1;
    return "cannot run " + command;
  }
  status = run.status;
  std::remove(dumpPath.c_str());
  return run.output;
}

}  // namespace quorrin::pdf::store::testing
