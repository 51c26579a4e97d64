// Every PDF of the shared corpus read by the store and compared with qpdf
// (objects, page count) and pdfinfo (page boxes and rotation).
#ifdef BOOKENGINE_CORPUS_DIR

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/store/store.h"
#include "pdf_test_support.h"

namespace quorrin::pdf::store {
namespace {

std::string hex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char byte : bytes) {
    out.push_back(digits[byte >> 4]);
    out.push_back(digits[byte & 15]);
  }
  return out;
}

void dumpSlot(const Object& holder, const Slot& slot, std::string& out);

void dumpContainer(const Object& holder, const Container& body, bool dictionary, std::string& out) {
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

void dumpSlot(const Object& holder, const Slot& slot, std::string& out) {
  char buffer[64];
  switch (slot.type) {
    case ObjectType::kNull: out += "null"; return;
    case ObjectType::kBoolean: out += slot.value != 0 ? "true" : "false"; return;
    case ObjectType::kInteger: out += std::to_string(slotInteger(slot)); return;
    case ObjectType::kBoxedInteger:
      out += std::to_string(reinterpret_cast<const BoxedCell*>(slot.value)->value);
      return;
    case ObjectType::kReal:
      std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(slotReal(slot)));
      out += buffer;
      return;
    case ObjectType::kName: out += "{\"n\":\"" + hex(cellText(slot)) + "\"}"; return;
    case ObjectType::kString: out += "{\"s\":\"" + hex(cellText(slot)) + "\"}"; return;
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
std::string streamDigest(Store& store, const Dictionary& stream) {
  RCPtr<BlockStream> data = store.openStreamData(stream, false);
  uint64_t hash = 14695981039346656037ull;
  uint64_t length = 0;
  while (BlockRef block = data->nextBlock()) {
    for (size_t i = 0; i < block->length(); ++i) hash = (hash ^ block->data()[i]) * 1099511628211ull;
    length += block->length();
  }
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%016llx:%llu", static_cast<unsigned long long>(hash),
                static_cast<unsigned long long>(length));
  return buffer;
}

std::string boxJson(const PageRect& rect) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "[%.4f,%.4f,%.4f,%.4f]", rect.x0, rect.y0, rect.x1, rect.y1);
  return buffer;
}

std::string dumpDocument(Store& store, std::string& failures) {
  std::string out = "{\"objects\":{";
  Dictionary trailer = store.trailer();
  bool encrypted = !trailer.get("Encrypt").isNull();
  // Every number a section describes, "Size" notwithstanding.
  int32_t limit = store.highestObjectNumber() + 1;
  int64_t offset = store.crossReferenceStart();
  for (int walked = 0; walked < 64; ++walked) {
    RCPtr<XRefSection> section = store.section(offset, store.rebuilt());
    for (const XRefSubsection& subsection : section->subsections()) {
      limit = std::max(limit, subsection.first + subsection.count);
    }
    offset = section->previousOffset();
    if (offset == 0) break;
  }
  bool first = true;
  std::string streams;
  for (int32_t n = 1; n < limit; ++n) {
    XRefEntry entry = store.findEntry(n);
    if (entry.kind != XRefEntry::kInUse && entry.kind != XRefEntry::kCompressed) continue;
    out += first ? "" : ",";
    first = false;
    out += "\"" + std::to_string(n) + " " + std::to_string(entry.generation) + "\":";
    try {
      Object value = store.resolveReference(Reference{n, entry.generation});
      dumpSlot(value, *value.slot(), out);
      if (value.is(ObjectType::kDictionary) && Dictionary(value).isStream() && !encrypted) {
        std::string digest;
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
    int32_t count = store.pageCount();
    for (int32_t i = 0; i < count; ++i) {
      Dictionary page = store.pageDictionary(i);
      Object media = getInheritedPageAttribute(page, "MediaBox");
      PageRect mediaBox = media.isNull() ? PageRect{0, 0, 612, 792} : readRect(Array(media));
      PageRect rect;
      int32_t rotation;
      store.pageBox(page, rect, rotation);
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

std::vector<std::string> corpusFiles() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(BOOKENGINE_CORPUS_DIR "/pdf")) {
    if (entry.path().extension() == ".pdf") files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

class CorpusTest : public testing::PdfTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(CorpusTest, ObjectsAndPagesMatchQpdfAndPdfinfo) {
  std::string path = std::string(BOOKENGINE_CORPUS_DIR "/pdf/") + GetParam();
  std::ifstream file(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  RCPtr<BlockSource> source = RCPtr<BlockSource>::adopt(
      context, constructInBlock<MemoryBlockSource>(context, context,
                                                   reinterpret_cast<const uint8_t*>(bytes.data()),
                                                   bytes.size()));
  FileSource description(static_cast<int64_t>(bytes.size()), false);
  std::string failures;
  std::string dump;
  {
    Store store(*source, description);
    try {
      store.openFileStructure();
      dump = dumpDocument(store, failures);
    } catch (const ErrorRecord& error) {
      FAIL() << "opening raised code " << error.code;
    }
  }
  EXPECT_EQ(failures, "");
  std::string dumpPath = ::testing::TempDir() + "pdf_store_" + std::to_string(getpid()) + ".json";
  std::ofstream(dumpPath) << dump;
  std::string command = "python3 '" BOOKENGINE_TEST_DATA "/../pdf/store/compare_with_qpdf.py' '" +
                        path + "' '" + dumpPath + "' '" BOOKENGINE_CORPUS_DIR "/MANIFEST.md' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string report;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) report += line;
  int status = pclose(pipe);
  std::remove(dumpPath.c_str());
  EXPECT_EQ(status, 0) << report;
}

INSTANTIATE_TEST_SUITE_P(Pdf, CorpusTest, ::testing::ValuesIn(corpusFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param.substr(0, info.param.size() - 4);
                           std::replace_if(name.begin(), name.end(),
                                           [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                           return name;
                         });

}  // namespace
}  // namespace quorrin::pdf::store

#endif
