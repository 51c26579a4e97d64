// A chapter of tables and embedded objects: the bytes before the first NUL
// are the XHTML chapter, the bytes after it every picture it links (PNG,
// JPEG or SVG by the address's ending); any other address it links opens
// the chapter again, so objects nest. The chapter is laid out into small
// pages, the first pages are painted, and a few points of each hit-tested.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../../tests/render/document_test_support.h"
#include "../../tests/test_surfaces.h"
#include "platform/data_string.h"
#include "platform/document.h"
#include "platform/document_provider_registry.h"
#include "platform/memory_stream.h"
#include "platform/renderer.h"
#include "reflow/reflow_document.h"
#include "render/image_document_provider.h"

namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 64;

bool endsWith(const std::string& text, const char* end) {
  const size_t n = std::strlen(end);
  return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const size_t chapterSize = nul != nullptr ? size_t(nul - data) : size;
  const uint8_t* picture = nul != nullptr ? nul + 1 : data + size;
  const size_t pictureSize = size_t(data + size - picture);
  pxf::registerReflowDocumentProvider();
  image::registerImageDocumentProvider();
  imagetest::RecordingDocumentClient client;
  client.makeStream = [&]() -> dpio::Stream* {
    const std::string& url = client.requestedURL;
    const char* type = endsWith(url, ".png")   ? "image/png"
                       : endsWith(url, ".jpg") ? "image/jpeg"
                       : endsWith(url, ".svg") ? "image/svg+xml"
                                               : nullptr;
    if (type != nullptr)
      return dpio::createMemoryStream(dp::String(type), dp::Data(picture, pictureSize), nullptr, nullptr);
    return dpio::createMemoryStream(dp::String("application/xhtml+xml"), dp::Data(data, chapterSize), nullptr, nullptr);
  };
  dpdoc::Document* document = dpdoc::createDocument(&client, dp::String("application/xhtml+xml"));
  if (document == nullptr) return 0;
  document->setURL(dp::String("file:///fuzz/c.xhtml"));
  imagetest::CountingRendererClient view;
  dpdoc::Renderer* renderer = document->createRenderer(&view);
  renderer->setViewport(kWidth, kHeight, 1);
  testsurface::PixelSurface surface(kWidth, kHeight);
  for (int page = 0; page < 3; ++page) {
    renderer->paint(0, 0, kWidth, kHeight, &surface);
    for (int i = 0; i < 4; ++i) {
      if (dpdoc::Location* hit = renderer->hitTest(kWidth * (i + 1) / 5, kHeight * (i + 1) / 5, 0)) hit->release();
    }
    if (!renderer->nextScreen()) break;
  }
  renderer->release();
  document->release();
  return 0;
}
