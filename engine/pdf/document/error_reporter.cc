/*
 * Builds the PDF document's error strings and sends each to the shared error list, the document's
 * client or a renderer's client. The report methods take their text from the const message
 * methods, which assemble it in a MessageBuilder that enforces the length limit, and pass it to
 * addToList or toClient. Core and unknown exceptions also replace m_lastException; the other
 * reports leave it alone. A null client drops its messages, while the error list must exist,
 * because the constructor takes a reference on it.
 */
#include "pdf/document/error_reporter.h"


#include "platform/document.h"
#include "platform/error_list.h"
#include "platform/renderer.h"
#include "runtime/error_record.h"

namespace empdf {

namespace {

constexpr size_t kMaxMessage = 511;
constexpr char kSeverityLetters[] = "FEWM";
constexpr int32_t kMaxPagePart = 9999999;

// Appends pieces until one reaches the length limit; that one is cut and
// nothing follows it.
class MessageBuilder {
 public:
  // A piece that fits exactly also closes the message: with 505 characters present the room is 6,
  // and a six-character piece is added whole and sets m_full.
  MessageBuilder& add(std::string_view piece) {
    if (m_full) return *this;
    // Cannot wrap below zero: m_full is set as soon as the text reaches the limit, so the room is
    // at least 1 here.
    const size_t room = kMaxMessage - m_text.size();
    if (piece.size() >= room) {
      m_text.append(piece.substr(0, room));
      m_full = true;
    } else {
      m_text.append(piece);
    }
    return *this;
  }
  // Prints the number as given, without adding one. kNoPage and other numbers out of range add
  // nothing, not even a space.
  MessageBuilder& addPage(int32_t page) {
    if (page < 0 || page > kMaxPagePart) return *this;
    return add("Page " + std::to_string(page) + " ");
  }
  // A decimal code: "*" when it does not fit, nothing when less than two
  // characters are left.
  MessageBuilder& addCode(int32_t code) {
    if (m_full) return *this;
    const size_t room = kMaxMessage - m_text.size();
    const std::string digits = std::to_string(code);
    // With one character left nothing is added and m_full stays false, so a following piece may
    // still take that place.
    if (room < 2) return *this;
    // With 509 characters present the room is 2: code 5 is written as "5", but code 12 would fill
    // the room and becomes "*".
    return add(digits.size() < room ? std::string_view(digits) : std::string_view("*"));
  }
  [[nodiscard]] std::string take() { return std::move(m_text); }

 private:
  std::string m_text;
  bool m_full = false;
};

// Overwrites the first character, so the prefix must not be empty: "E_PDF_INTERNAL_ERROR " with
// kWarning starts with "W". The mask keeps the index within the four letters.
std::string withSeverity(std::string_view prefix, Severity severity) {
  std::string text(prefix);
  text[0] = kSeverityLetters[severity & 3];
  return text;
}

dp::String toString(const std::string& message) { return dp::String::fromBytes(message.data(), message.size()); }

}  // namespace

bool isDocumentError(const quorrin::ErrorRecord& error) { return quorrin::isContentError(error); }

ErrorReporter::ErrorReporter(dpdoc::DocumentClient* client, ::ErrorList* errors)
    : m_client(client), m_errors(errors) {
  // Paired with the release in the destructor. The client is held as a plain pointer without a
  // reference, so it has to outlive the reporter.
  m_errors->addRef();
}

ErrorReporter::~ErrorReporter() { m_errors->release(); }

std::string ErrorReporter::coreExceptionMessage(int32_t page, std::string_view operation,
                                                const quorrin::ErrorRecord& error, Severity severity) const {
  // Both prefixes end in a space, so the URL follows directly. An unknown exception without a page
  // reads "E_PDF_ZR_INTERNAL_EXCEPTION <url> <operation> %2F 0".
  const char* prefix = isDocumentError(error) ? "E_PDF_ZR_DOC_EXCEPTION " : "E_PDF_ZR_INTERNAL_EXCEPTION ";
  MessageBuilder message;
  message.add(withSeverity(prefix, severity)).add(m_url).add(" ").addPage(page).add(operation).add(" ");
  // A null category adds nothing but keeps the spaces around it, so the code still follows as a
  // separate word.
  message.add(error.category != nullptr ? error.category : "").add(" ").addCode(error.code);
  if (error.detail != nullptr) message.add(" ").add(error.detail);
  return message.take();
}

std::string ErrorReporter::codeMessage(int32_t page, std::string_view code, std::string_view text) const {
  MessageBuilder message;
  message.add(code).add(" ").add(m_url).add(" ").addPage(page).add(text);
  return message.take();
}

std::string ErrorReporter::internalErrorMessage(int32_t page, std::string_view operation,
                                                Severity severity) const {
  MessageBuilder message;
  // The prefix brings its own space and another is added, which gives the two spaces of the
  // documented format.
  message.add(withSeverity("E_PDF_INTERNAL_ERROR ", severity)).add(" ").add(m_url).add(" ");
  message.addPage(page).add(operation);
  return message.take();
}

void ErrorReporter::reportCoreException(int32_t page, std::string_view operation,
                                        const quorrin::ErrorRecord& error, Severity severity) {
  // Returns before m_lastException is set, so a silent record leaves the previous message in
  // place.
  if (error.flag != 0) return;
  const std::string message = coreExceptionMessage(page, operation, error, severity);
  // Stored before delivery, so a client that asks for it from within the callback gets the message
  // being reported.
  m_lastException = message;
  if (isDocumentError(error)) {
    addToList(message);
  } else {
    toClient(message);
  }
}

void ErrorReporter::reportUnknownException(int32_t page, std::string_view operation, Severity severity) {
  const quorrin::ErrorRecord unknown{"%2F", 0, 0, nullptr};
  m_lastException = coreExceptionMessage(page, operation, unknown, severity);
  toClient(m_lastException);
}

void ErrorReporter::reportInternalError(std::string_view operation, Severity severity) {
  toClient(internalErrorMessage(kNoPage, operation, severity));
}

void ErrorReporter::reportRendererInternalError(dpdoc::RendererClient* client, int32_t page,
                                                std::string_view operation, Severity severity) {
  // Goes to the renderer client passed in, not to m_client.
  if (client != nullptr) client->reportRendererError(toString(internalErrorMessage(page, operation, severity)));
}

void ErrorReporter::addErrorMessage(int32_t page, std::string_view code, std::string_view text) {
  addToList(codeMessage(page, code, text));
}

void ErrorReporter::reportErrorMessage(int32_t page, std::string_view code, std::string_view text) {
  toClient(codeMessage(page, code, text));
}

void ErrorReporter::addToList(const std::string& message) {
  // The client gets an event without the text, and only when the list accepts the message; a
  // repeat the list turns down raises no second event.
  if (m_errors->addError(toString(message)) && m_client != nullptr) m_client->reportDocumentEvent(0, 0);
}

void ErrorReporter::toClient(const std::string& message) {
  if (m_client != nullptr) m_client->reportDocumentError(toString(message));
}

}  // namespace empdf
