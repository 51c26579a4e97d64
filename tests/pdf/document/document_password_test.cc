// Documents encrypted by qpdf with each method of the standard handler open
// with their user and their owner password and refuse a wrong one, asking
// the client again.

#include <gtest/gtest.h>
#include <unistd.h>

#include "../../test_io.h"
#include "document_test_support.h"

namespace empdf::testing {
namespace {

// `bytes` encrypted by qpdf with the user password "user" and the owner
// password "owner"; empty when qpdf fails.
std::string encrypted(const std::string& bytes, const std::string& method) {
  const std::string plain = testio::scratchPath("pdf_password_plain.pdf");
  const std::string locked = testio::scratchPath("pdf_password_locked.pdf");
  testio::writeFile(plain, bytes);
  const testio::CommandResult made = testio::runCommand("qpdf --allow-weak-crypto --encrypt user owner " + method +
                                                        " -- '" + plain + "' '" + locked + "' 2>&1");
  std::string result = made.status == 0 ? testio::readFile(locked) : std::string();
  std::remove(plain.c_str());
  std::remove(locked.c_str());
  return result;
}

TEST(DocumentPasswordTest, EveryMethodOpensWithEitherPasswordOnly) {
  const std::string plain = simpleFile(2, "", "/Info 3 0 R", {{3, "<< /Title (Secret title) >>"}});
  struct Method {
    const char* name;
    const char* qpdfArguments;
  };
  const Method methods[] = {
      {"RC4 40-bit", "40"},
      {"RC4 128-bit", "128 --use-aes=n"},
      {"AES-128", "128 --use-aes=y"},
      {"AES-256", "256"},
  };
  for (const Method& method : methods) {
    SCOPED_TRACE(method.name);
    const std::string bytes = encrypted(plain, method.qpdfArguments);
    ASSERT_FALSE(bytes.empty()) << "qpdf could not encrypt";
    for (const char* password : {"user", "owner"}) {
      SCOPED_TRACE(password);
      OpenedDocument opened(bytes, {"wrong", password});
      ASSERT_TRUE(opened.loaded());
      EXPECT_EQ(opened.client->passwordRequests, 2);
      EXPECT_EQ(opened.client->errors,
                std::vector<std::string>{"W_PDF_STD_SECURITY_PASSWORD file:///test/doc.pdf incorrect password"});
      EXPECT_EQ(opened.document->getPageCount(), 2.0);
      EXPECT_EQ(textOf(opened.document->getMetadata(dp::String("DC.title"), 0)), "Secret title");
    }
    // The dialogue ends with the null password: the document stays closed
    // and no loading state is sent.
    OpenedDocument refused(bytes, {"wrong"});
    EXPECT_FALSE(refused.loaded());
    EXPECT_TRUE(refused.client->states.empty());
    EXPECT_EQ(refused.client->passwordRequests, 2);
    EXPECT_EQ(refused.document->getPageCount(), 0.0);
  }
}

TEST(DocumentPasswordTest, PasswordsOutsidePdfDocEncodingAreIllegal) {
  const std::string bytes = encrypted(simpleFile(1), "128 --use-aes=y");
  ASSERT_FALSE(bytes.empty());
  OpenedDocument opened(bytes, {"\xE4\xB8\xAD", "user"});
  EXPECT_TRUE(opened.loaded());
  EXPECT_EQ(opened.client->errors, std::vector<std::string>{"W_PDF_STD_SECURITY_PASSWORD file:///test/doc.pdf "
                                                            "illegal character in password"});
}

TEST(DocumentPasswordTest, PasswordForAnUnencryptedDocumentChangesNothing) {
  OpenedDocument opened(simpleFile(1));
  opened.document->setDocumentPassword(dp::String("anything"));
  EXPECT_EQ(opened.client->states, std::vector<int>{dpdoc::kLoadingDone});
  EXPECT_TRUE(opened.client->errors.empty());
  // Before any stream there is nothing to open.
  RecordingClient client("");
  DocumentPtr unopened(new PDFDocument(&client, quorrin::defaultAppContext()));
  unopened->setDocumentPassword(dp::String("x"));
  EXPECT_EQ(client.errors, std::vector<std::string>{"E_EMBED_CANNOT_OPEN  empdf::PDFDocument::setDocumentPassword"});
}

}  // namespace
}  // namespace empdf::testing
