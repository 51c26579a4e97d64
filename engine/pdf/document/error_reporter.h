#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/data_string.h"

class ErrorList;

namespace dpdoc {
class DocumentClient;
class RendererClient;
}  // namespace dpdoc
namespace quorrin {
struct ErrorRecord;
}

namespace empdf {

// Severity of a report: the index of its first letter in "FEWM".
enum Severity : int { kFatal = 0, kError = 1, kWarning = 2, kMessage = 3 };

// No page part in a message.
inline constexpr int32_t kNoPage = -1;

// The one builder of the PDF document's error strings and their delivery.
// A message is at most 511 characters: a piece that reaches the limit is cut
// there and nothing after it is appended. Every message quotes the document
// URL and, when a page is given (0 to 9999999), "Page <n> ". Passwords never
// reach a message. Nothing here throws.
class ErrorReporter {
 public:
  // `client` (may be null) and `errors` (one reference held) are the
  // document's.
  ErrorReporter(dpdoc::DocumentClient* client, ::ErrorList* errors);
  ~ErrorReporter();
  ErrorReporter(const ErrorReporter&) = delete;
  ErrorReporter& operator=(const ErrorReporter&) = delete;

  void setURL(std::string url) { m_url = std::move(url); }
  [[nodiscard]] const std::string& url() const { return m_url; }
  [[nodiscard]] ::ErrorList* errors() const { return m_errors; }
  // The message of the newest core or unknown exception report (whether or
  // not the list took it: the list keeps one of equal messages).
  [[nodiscard]] const std::string& lastExceptionMessage() const { return m_lastException; }

  // An error record caught by `operation`: "E_PDF_ZR_DOC_EXCEPTION" for the
  // runtime codes 1, 2, 5 and 6 (into the error list), else
  // "E_PDF_ZR_INTERNAL_EXCEPTION" (to the client), the first letter being
  // the severity's, then URL, page part, operation, category, code and
  // detail. A silent record (flag set) is not reported.
  void reportCoreException(int32_t page, std::string_view operation, const quorrin::ErrorRecord& error,
                           Severity severity);
  // A failure that is no error record: reported as the internal kind with
  // category "%2F" and code 0.
  void reportUnknownException(int32_t page, std::string_view operation, Severity severity);
  // Misuse of an operation: "<s>_PDF_INTERNAL_ERROR  <url> <operation>" to
  // the client.
  void reportInternalError(std::string_view operation, Severity severity);
  // The same message with a page part, to a renderer's client.
  void reportRendererInternalError(dpdoc::RendererClient* client, int32_t page,
                                   std::string_view operation, Severity severity);
  // "<code> <url> <page part><text>" into the error list (the client hears of
  // a new entry).
  void addErrorMessage(int32_t page, std::string_view code, std::string_view text);
  // The same message straight to the client.
  void reportErrorMessage(int32_t page, std::string_view code, std::string_view text);

  // The message texts, for the reporters above and for tests.
  [[nodiscard]] std::string coreExceptionMessage(int32_t page, std::string_view operation,
                                                 const quorrin::ErrorRecord& error, Severity severity) const;
  [[nodiscard]] std::string codeMessage(int32_t page, std::string_view code, std::string_view text) const;
  [[nodiscard]] std::string internalErrorMessage(int32_t page, std::string_view operation,
                                                 Severity severity) const;

 private:
  void addToList(const std::string& message);
  void toClient(const std::string& message);

  dpdoc::DocumentClient* m_client;
  ::ErrorList* m_errors;
  std::string m_url;
  std::string m_lastException;
};

// True for the errors reported as the document kind: runtime codes 1, 2, 5
// and 6.
[[nodiscard]] bool isDocumentError(const quorrin::ErrorRecord& error);

}  // namespace empdf
