#pragma once

// A processor owner that loads embedded objects from files of its own: each
// address maps to bytes and a content type, and a load makes an image
// document over them with its renderer, as the reader's document does for
// the pictures of a book.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../render/document_test_support.h"
#include "expansion/document_processor.h"
#include "expansion/embedded_object.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "platform/document.h"
#include "platform/memory_stream.h"
#include "platform/renderer.h"
#include "render/image_document.h"
#include "runtime/app_context.h"

namespace xda::test {

inline std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class EmbeddingOwner : public ProcessorOwner {
 public:
  void documentChanged() override {}
  uft::Value loadExternalDocument(const uft::Value& url, const uft::Value&) override {
    uft::Value text = uft::URL::toString(url);
    std::string address(uft::String::data(text), uft::String::length(text));
    loaded.push_back(address);
    auto found = files.find(address);
    if (found == files.end()) return uft::Value();
    const File& file = found->second;
    auto client = std::make_unique<imagetest::RecordingDocumentClient>();
    const std::vector<uint8_t>* bytes = &file.bytes;
    const std::string type = file.documentType;
    client->makeStream = [bytes, type] {
      return new dpio::MemoryStream(dp::String(type.c_str()), dp::Data(bytes->data(), bytes->size()), nullptr, nullptr);
    };
    clients.push_back(std::move(client));
    auto* document = new image::ImageDocument(clients.back().get(), dp::String(file.documentType.c_str()),
                                              quorrin::defaultAppContext());
    document->setURL(dp::String(address.c_str()));
    dpdoc::Renderer* renderer = document->createRenderer(&rendererClient);
    return EmbeddedObject::wrap(
        std::make_shared<EmbeddedObject>(document, renderer, uft::String::fromCString(file.type.c_str())));
  }
  void pageSize(unsigned* width, unsigned* height) override {
    *width = 600;
    *height = 800;
  }
  int canContinueProcessing(int, int) override { return 1; }
  int pageSetCount() override { return 1; }
  int currentPageSet() override { return 0; }
  int pageCountOfSet(int) override { return 1; }

  // type: the content type the object reports; documentType: the kind of
  // document opened over the bytes (an image type).
  void add(const std::string& url, std::vector<uint8_t> bytes, const std::string& type,
           const std::string& documentType = std::string()) {
    files[url] = File{std::move(bytes), type, documentType.empty() ? type : documentType};
  }

  struct File {
    std::vector<uint8_t> bytes;
    std::string type;
    std::string documentType;
  };
  std::map<std::string, File> files;
  std::vector<std::string> loaded;  // every address asked for
  std::vector<std::unique_ptr<imagetest::RecordingDocumentClient>> clients;
  imagetest::CountingRendererClient rendererClient;
};

}  // namespace xda::test
