/*
 * Checks how the reporter words an error, where it sends it and when it stays silent. The fixture
 * wires one reporter to a recording client and to an error list, so a test can see which of the
 * two received a message. Core exceptions go to one or the other depending on their domain and
 * code, while the other report calls tested here reach the client.
 */
#include "pdf/document/error_reporter.h"

#include <gtest/gtest.h>

#include "document_test_support.h"
#include "platform/error_list.h"
#include "runtime/error_record.h"

namespace empdf::testing {
namespace {

class ErrorReporterTest : public ::testing::Test {
 protected:
  ErrorReporterTest() : list(new ::ErrorList()), reporter(&client, list) { reporter.setURL("file:///a.pdf"); }
  ~ErrorReporterTest() override = default;

  std::vector<std::string> listed() const {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < list->count(); ++i) out.push_back(textOf(list->item(i)));
    return out;
  }

  RecordingClient client{""};
  ::ErrorList* list;
  // Declared after the client and the list because members are built in declaration order and the
  // reporter's constructor takes both.
  ErrorReporter reporter;
};

TEST_F(ErrorReporterTest, CoreErrorsGoToTheListOrTheClientByKind) {
  struct Case {
    quorrin::ErrorRecord error;
    int32_t page;
    Severity severity;
    const char* message;
    bool listed;
  };
  // Domain and code together choose the route: quorrin_runtime 2 and 6 are listed as DOC, while
  // quorrin_runtime 3 and quorrin_dataio 2 reach the client as INTERNAL. Page 0 is still printed,
  // but kNoPage and 10000000 leave out the page part.
  const Case cases[] = {
      {{"quorrin_runtime", 2, 0, nullptr}, 3, kError,
       "E_PDF_ZR_DOC_EXCEPTION file:///a.pdf Page 3 PDFRenderer::paint quorrin_runtime 2", true},
      {{"quorrin_runtime", 6, 0, "detail"}, kNoPage, kWarning,
       "W_PDF_ZR_DOC_EXCEPTION file:///a.pdf PDFRenderer::paint quorrin_runtime 6 detail", true},
      {{"quorrin_runtime", 3, 0, nullptr}, 0, kFatal,
       "F_PDF_ZR_INTERNAL_EXCEPTION file:///a.pdf Page 0 PDFRenderer::paint quorrin_runtime 3", false},
      {{"quorrin_dataio", 2, 0, nullptr}, 10000000, kMessage,
       "M_PDF_ZR_INTERNAL_EXCEPTION file:///a.pdf PDFRenderer::paint quorrin_dataio 2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Both sinks are emptied for each case, since the checks compare their whole contents.
    client.errors.clear();
    list->clear();
    reporter.reportCoreException(c.page, "PDFRenderer::paint", c.error, c.severity);
    EXPECT_EQ(listed(), c.listed ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    EXPECT_EQ(client.errors, c.listed ? std::vector<std::string>{} : std::vector<std::string>{c.message});
  }
}

TEST_F(ErrorReporterTest, SilentRecordsAndRepeatsAreNotReportedAgain) {
  // The 1 in the third field makes the record silent; the otherwise similar record below has 0
  // there and is listed.
  reporter.reportCoreException(kNoPage, "X::y", {"RivazOVE", 2, 1, nullptr}, kError);
  EXPECT_TRUE(client.errors.empty());
  EXPECT_TRUE(listed().empty());
  const quorrin::ErrorRecord malformed{"quorrin_runtime", 2, 0, nullptr};
  reporter.reportCoreException(kNoPage, "X::y", malformed, kError);
  reporter.reportCoreException(kNoPage, "X::y", malformed, kError);
  EXPECT_EQ(listed().size(), 1u);
  // The repeat adds no entry and sends the client no second event.
  EXPECT_EQ(client.listChanges, 1);
}

TEST_F(ErrorReporterTest, OtherMessagesFollowTheirPatterns) {
  reporter.reportUnknownException(kNoPage, "PDFDocument::getText", kWarning);
  reporter.reportInternalError("PDFDocument::setURL", kError);
  reporter.reportErrorMessage(2, "W_PDF_POSITION_INVALID", "text");
  EXPECT_EQ(client.errors, (std::vector<std::string>{
                               "W_PDF_ZR_INTERNAL_EXCEPTION file:///a.pdf PDFDocument::getText %2F 0",
                               "E_PDF_INTERNAL_ERROR  file:///a.pdf PDFDocument::setURL",
                               "W_PDF_POSITION_INVALID file:///a.pdf Page 2 text"}));
}

TEST_F(ErrorReporterTest, LongMessagesAreCutAt511Characters) {
  reporter.setURL(std::string(600, 'u'));
  const std::string message =
      reporter.coreExceptionMessage(kNoPage, "X::y", {"quorrin_runtime", 3, 0, nullptr}, kError);
  // The code and its space take 28 characters, so 483 of the 600 URL characters fit: 28 + 483 =
  // 511.
  EXPECT_EQ(message, "E_PDF_ZR_INTERNAL_EXCEPTION " + std::string(483, 'u'));
  // A code that does not fit in what is left is written "*"; with less
  // than two characters left, not at all.
  const quorrin::ErrorRecord longCode{"quorrin_runtime", 123456, 0, nullptr};
  // 28 + 456 + " X::y " (6) + "quorrin_runtime " (16) = 506, which leaves 5 characters for a
  // six-digit code.
  reporter.setURL(std::string(456, 'u'));
  const std::string star = reporter.coreExceptionMessage(kNoPage, "X::y", longCode, kError);
  EXPECT_EQ(star.substr(star.size() - 17), "quorrin_runtime *");
  // Four more URL characters bring that to 510, so one is left and even the star is dropped.
  reporter.setURL(std::string(460, 'u'));
  const std::string none = reporter.coreExceptionMessage(kNoPage, "X::y", longCode, kError);
  EXPECT_EQ(none.substr(none.size() - 16), "quorrin_runtime ");
}

}  // namespace
}  // namespace empdf::testing
