#pragma once

// The input of a reflow fuzz target opened as a reflow document: the first
// byte picks the type and every URL the document reads (its own and what it
// links) opens the rest of the bytes. The renderer is made over a view of
// the given size; the caller releases the renderer and the document.

#include <cstddef>
#include <cstdint>

#include "../../tests/render/document_test_support.h"
#include "platform/data_string.h"
#include "platform/document.h"
#include "platform/document_provider_registry.h"
#include "platform/memory_stream.h"
#include "platform/renderer.h"
#include "reflow/reflow_document.h"

namespace reflow_fuzz {

struct FuzzedDocument {
  FuzzedDocument(const uint8_t* data, size_t size, int width, int height) {
    static const char* const kTypes[] = {"application/xhtml+xml", "image/svg+xml", "application/xml", "text/html"};
    pxf::registerReflowDocumentProvider();
    client.makeStream = [data, size] {
      return dpio::createMemoryStream(dp::String("application/xml"), dp::Data(data + 1, size - 1), nullptr, nullptr);
    };
    document = dpdoc::createDocument(&client, dp::String(kTypes[data[0] % 4]));
    if (document == nullptr) return;
    document->setURL(dp::String("file:///fuzz/doc"));
    renderer = document->createRenderer(&view);
    renderer->setViewport(width, height, 1);
  }
  FuzzedDocument(const FuzzedDocument&) = delete;
  FuzzedDocument& operator=(const FuzzedDocument&) = delete;

  imagetest::RecordingDocumentClient client;
  imagetest::CountingRendererClient view;
  dpdoc::Document* document = nullptr;
  dpdoc::Renderer* renderer = nullptr;
};

}  // namespace reflow_fuzz
