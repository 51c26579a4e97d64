#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../test_release.h"
#include "../../test_renderer.h"
#include "../../test_surfaces.h"
#include "../store/pdf_test_support.h"
#include "pdf/document/pdf_document.h"
#include "platform/data_string.h"
#include "platform/document.h"
#include "platform/error_list.h"
#include "platform/memory_stream.h"
#include "platform/renderer.h"

namespace empdf::testing {

using quorrin::pdf::store::testing::PdfBuilder;

using testrender::RecordingRendererClient;
using testrender::textOf;
using testsurface::PixelSurface;

// A document client serving one file from memory that writes down what the
// document tells it and answers password requests from a queue (the null
// password once the queue is empty).
class RecordingClient final : public dpdoc::DocumentClient {
 public:
  explicit RecordingClient(std::string bytes) : m_bytes(std::move(bytes)) {}

  int interfaceVersion() override { return 1; }
  dpio::Stream* getResourceStream(const dp::String&, int) override {
    if (!serves) return nullptr;
    return dpio::createMemoryStream(dp::String("application/pdf"), dp::Data(m_bytes.data(), m_bytes.size()),
                                    nullptr, nullptr);
  }
  bool canContinueProcessing(int kind) override {
    asked.push_back(kind);
    if (whenAsked) whenAsked();
    return continues;
  }
  void reportLoadingState(int state, uintptr_t) override { states.push_back(state); }
  void reportDocumentError(const dp::String& error) override { errors.push_back(textOf(error)); }
  void reportDocumentEvent(uintptr_t, uintptr_t) override { ++listChanges; }
  void requestDocumentPassword() override {
    ++passwordRequests;
    if (document == nullptr) return;
    if (passwords.empty()) {
      document->setDocumentPassword(dp::String());
      return;
    }
    const std::string password = passwords.front();
    passwords.pop_front();
    document->setDocumentPassword(dp::String::fromBytes(password.data(), password.size()));
  }
  void notifyDocumentHost(uintptr_t) override {}

  bool serves = true;
  // The answer to canContinueProcessing, and the kinds asked.
  bool continues = true;
  std::vector<int> asked;
  // Runs at each question, before the answer.
  std::function<void()> whenAsked;
  dpdoc::Document* document = nullptr;
  std::deque<std::string> passwords;
  std::vector<int> states;
  std::vector<std::string> errors;
  int listChanges = 0;
  int passwordRequests = 0;

 private:
  std::string m_bytes;
};

using testrelease::Held;
using DocumentPtr = Held<dpdoc::Document>;

// A document over `bytes` with its recording client.
class OpenedDocument {
 public:
  explicit OpenedDocument(std::string bytes, std::deque<std::string> passwords = {})
      : client(std::make_unique<RecordingClient>(std::move(bytes))) {
    client->passwords = std::move(passwords);
    auto* pdf = new PDFDocument(client.get(), quorrin::defaultAppContext());
    client->document = pdf;
    document.reset(pdf);
    document->setURL(dp::String("file:///test/doc.pdf"));
  }
  [[nodiscard]] bool loaded() const { return !client->states.empty() && client->states.back() == dpdoc::kLoadingDone; }
  [[nodiscard]] PDFDocument* pdf() const { return static_cast<PDFDocument*>(document.get()); }
  // Every string of the error list.
  [[nodiscard]] std::vector<std::string> listed() const {
    std::vector<std::string> out;
    dp::ErrorList* list = document->getErrorList();
    for (uint32_t i = 0; i < list->count(); ++i) out.push_back(textOf(list->item(i)));
    list->release();
    return out;
  }

  std::unique_ptr<RecordingClient> client;
  DocumentPtr document;
};

// A file of `pages` letter-sized pages whose catalog carries `catalogExtra`
// and whose trailer carries `trailerExtra`; objects from number 10 on may be
// added by `extra`.
inline std::string simpleFile(int pages, const std::string& catalogExtra = "",
                              const std::string& trailerExtra = "",
                              const std::vector<std::pair<int, std::string>>& extra = {}) {
  PdfBuilder file;
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += std::to_string(100 + i) + " 0 R ";
  file.object(1, "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>");
  file.object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) +
                     " /MediaBox [0 0 612 792] >>");
  for (const auto& [number, body] : extra) file.object(number, body);
  for (int i = 0; i < pages; ++i) file.object(100 + i, "<< /Type /Page /Parent 2 0 R >>");
  return file.classic("/Root 1 0 R " + trailerExtra);
}

}  // namespace empdf::testing
