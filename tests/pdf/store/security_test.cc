// Encrypted documents made with qpdf from a plain file of our own, opened with
// the user, owner, wrong and empty passwords; every object, string and stream
// compared with what qpdf decrypts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../../test_io.h"
#include "document_dump.h"
#include "pdf/store/object_crypt.h"
#include "pdf/store/object_reads.h"
#include "pdf/store/security_crypto.h"
#include "pdf/store/security_handler.h"
#include "pdf_test_support.h"

namespace quorrin::pdf::store {
namespace {

using testing::PdfBuilder;
using testing::raisedCode;

// A plain document with text strings of several lengths (AES padding of 16
// and of fewer bytes), a binary string, a 10000-byte stream and a content
// stream.
std::string plainDocument() {
  PdfBuilder pdf;
  std::string big;
  for (int i = 0; i < 10000; ++i) big.push_back(static_cast<char>('a' + (i * 7) % 26));
  std::string content = "BT /F1 12 Tf 72 720 Td (Hello, encrypted world) Tj ET";
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R /Names << /X 6 0 R >> >>");
  pdf.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                "/Resources << >> >>");
  pdf.object(4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  pdf.object(5, "<< /Title (Sixteen bytes!!!!) /Subject (thirty-two bytes of subject text) "
                "/Author (short) /Keywords <00FF10A0> /Creator () >>");
  pdf.object(6, "<< /Length " + std::to_string(big.size()) + " >>\nstream\n" + big + "\nendstream");
  return pdf.classic("/Root 1 0 R /Info 5 0 R /ID [<0123456789ABCDEF0123456789ABCDEF> <00>]");
}

using testio::readFile;
using testio::writeFile;

// Runs qpdf over the plain document with `arguments`; answers the output path.
std::string encryptWithQpdf(const std::string& name, const std::string& arguments) {
  std::string in = testio::scratchPath("pdfsec_plain.pdf");
  std::string out = testio::scratchPath("pdfsec_" + name + ".pdf");
  writeFile(in, plainDocument());
  std::string command = "qpdf " + arguments + " '" + in + "' '" + out + "' 2>&1";
  int status = std::system(command.c_str());
  std::remove(in.c_str());
  EXPECT_EQ(status, 0) << command;
  return out;
}

struct Variant {
  const char* name;
  const char* encrypt;  // qpdf arguments
  const char* user;
  const char* owner;
  int revision;
};

const Variant kVariants[] = {
    {"r2", "--allow-weak-crypto --encrypt user1 owner1 40 --", "user1", "owner1", 2},
    {"r3", "--allow-weak-crypto --encrypt user2 owner2 128 --use-aes=n --", "user2", "owner2", 3},
    {"r4aes", "--encrypt user3 owner3 128 --use-aes=y --", "user3", "owner3", 4},
    {"r4rc4", "--allow-weak-crypto --encrypt user4 owner4 128 --force-V4 --use-aes=n --", "user4", "owner4", 4},
    {"r4xref", "--object-streams=generate --encrypt user5 owner5 128 --use-aes=y --", "user5", "owner5", 4},
    {"r5", "--allow-weak-crypto --encrypt user6 owner6 256 --force-R5 --", "user6", "owner6", 5},
    {"r6", "--encrypt user7 owner7 256 --", "user7", "owner7", 6},
    {"r6xref", "--object-streams=generate --encrypt user8 owner8 256 --", "user8", "owner8", 6},
    {"r6cleartext", "--encrypt user9 owner9 256 --cleartext-metadata --", "user9", "owner9", 6},
};

class SecurityTest : public testing::StoreTestBase, public ::testing::WithParamInterface<Variant> {};

TEST_P(SecurityTest, PasswordsOpenAndEveryObjectMatchesQpdf) {
  const Variant& variant = GetParam();
  std::string path = encryptWithQpdf(variant.name, variant.encrypt);
  std::string bytes = readFile(path);
  for (const char* password : {variant.user, variant.owner}) {
    Store& store = open(bytes);
    EXPECT_FALSE(store.encryption().openSecurityHandler("Standard", "wrong"));
    EXPECT_FALSE(store.encryption().openSecurityHandler("Standard", ""));
    EXPECT_FALSE(store.encryption().openSecurityHandler("Standard", nullptr));
    ASSERT_TRUE(store.encryption().openSecurityHandler("Standard", password)) << variant.name;
    // Once authorised, any later password is accepted without a new test.
    EXPECT_TRUE(store.encryption().openSecurityHandler("Standard", "wrong"));
    auto* handler = dynamic_cast<security::StandardSecurityHandler*>(store.encryption().securityHandler());
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->revision(), variant.revision);
    std::string failures;
    std::string dump = testing::dumpDocument(store, failures);
    EXPECT_EQ(failures, "");
    int status = 0;
    std::string report = testing::compareWithQpdf(path, dump, "", password, status);
    EXPECT_EQ(status, 0) << variant.name << " with " << password << ":\n" << report;
    // The document's own strings read back as written.
    Object info = store.trailer().get("Info");
    if (!info.isNull()) {
      EXPECT_EQ(Dictionary(info).get("Title").stringBytes(), "Sixteen bytes!!!!");
      EXPECT_EQ(Dictionary(info).get("Creator").stringBytes(), "");
      EXPECT_EQ(Dictionary(info).get("Keywords").stringBytes(), std::string("\x00\xff\x10\xa0", 4));
    }
  }
  std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Qpdf, SecurityTest, ::testing::ValuesIn(kVariants),
                         [](const ::testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

class SecurityCaseTest : public testing::StoreTestBase {};

TEST_F(SecurityCaseTest, EmptyUserPasswordOpensAtOnce) {
  for (const char* arguments : {"--allow-weak-crypto --encrypt '' own 128 --use-aes=n --", "--encrypt '' own 256 --"}) {
    std::string path = encryptWithQpdf("empty", arguments);
    Store& store = open(readFile(path));
    EXPECT_TRUE(store.encryption().openSecurityHandler("Standard", nullptr)) << arguments;
    EXPECT_EQ(Dictionary(store.trailer().get("Info")).get("Author").stringBytes(), "short");
    std::remove(path.c_str());
  }
}

// Objects read as stored before the password opened the document are read
// again through the handler: what was derived from them is stale.
TEST_F(SecurityCaseTest, ReadsNotedBeforeTheHandlerOpenedGoStale) {
  std::string path = encryptWithQpdf("reads", "--encrypt user own 128 --use-aes=y --");
  Store& store = open(readFile(path));
  ObjectReads reads;
  {
    const ObjectReadScope scope(&store, reads);
    (void)store.trailer().get("Info");
    (void)store.pages().pageDictionary(0);
  }
  // Reads that only noted the entries of an object they were handed.
  ObjectReads entries;
  entries.noteEntries(store.pages().pageDictionary(0), nullptr, 0);
  EXPECT_TRUE(reads.current());
  EXPECT_TRUE(entries.current());
  ASSERT_TRUE(store.encryption().openSecurityHandler("Standard", "user"));
  EXPECT_FALSE(reads.current());
  EXPECT_FALSE(entries.current());
  EXPECT_EQ(Dictionary(store.trailer().get("Info")).get("Author").stringBytes(), "short");
  std::remove(path.c_str());
}

TEST_F(SecurityCaseTest, LongPasswordsAreCutToTheRevisionsLimit) {
  // qpdf uses the first 32 bytes (revisions 2 to 4) or 127 bytes (5 and 6)
  // of a longer password; so must the engine.
  std::string long32 = "abcdefghijklmnopqrstuvwxyz012345";
  std::string long127(127, 'p');
  for (int i = 0; i < 127; ++i) long127[static_cast<size_t>(i)] = static_cast<char>('!' + i % 90);
  struct {
    std::string password;
    std::string bits;
  } cases[] = {{long32, "128 --use-aes=n"}, {long127, "256"}};
  for (const auto& c : cases) {
    std::string quoted;
    for (char ch : c.password) {
      if (ch == '\'') quoted += "'\\''";
      else quoted += ch;
    }
    std::string path = encryptWithQpdf("long", "--allow-weak-crypto --encrypt '" + quoted + "' owner " + c.bits + " --");
    std::string bytes = readFile(path);
    Store& store = open(bytes);
    std::string longer = c.password + "EXTRA";
    EXPECT_TRUE(store.encryption().openSecurityHandler("Standard", longer.c_str())) << c.bits;
    Store& again = open(bytes);
    std::string shorter = c.password.substr(0, c.password.size() - 1);
    EXPECT_FALSE(again.encryption().openSecurityHandler("Standard", shorter.c_str())) << c.bits;
    std::remove(path.c_str());
  }
}

TEST_F(SecurityCaseTest, PasswordTextIsEncodedAsTheRevisionCompares) {
  // The application passes text (UTF-8). Revisions 2 to 4 compare its
  // PDFDocEncoding bytes, revisions 5 and 6 its SASLprep form; a file made
  // with the raw bytes of the text still opens.
  struct Case {
    const char* name;
    const char* qpdf;
    const char* password;
    bool opens;
  };
  const Case kCases[] = {
      {"r2 Latin-1 letter", "--allow-weak-crypto --encrypt 'h\xc3\xb4tel' own 40 --", "h\xc3\xb4tel", true},
      {"r2 other letter", "--allow-weak-crypto --encrypt 'h\xc3\xb4tel' own 40 --", "hotel", false},
      {"r3 bullet and euro", "--allow-weak-crypto --encrypt 'a\xe2\x80\xa2\xe2\x82\xac' own 128 --use-aes=n --",
       "a\xe2\x80\xa2\xe2\x82\xac", true},
      {"r4 bytes as given", "--password-mode=bytes --encrypt 'h\xc3\xb4tel' own 128 --use-aes=y --",
       "h\xc3\xb4tel", true},
      {"r4 malformed text", "--encrypt 'x' own 128 --use-aes=y --", "x\xff", false},
      {"r6 UTF-8", "--encrypt 'h\xc3\xb4tel' own 256 --", "h\xc3\xb4tel", true},
      {"r6 no-break space prepared", "--encrypt 'a b' own 256 --", "a\xc2\xa0" "b", true},
      {"r6 soft hyphen dropped", "--encrypt 'ab' own 256 --", "a\xc2\xad" "b", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string path = encryptWithQpdf("text", c.qpdf);
    Store& store = open(readFile(path));
    std::remove(path.c_str());
    EXPECT_EQ(store.encryption().openSecurityHandler("Standard", c.password), c.opens);
  }
  // Without "Encrypt" the password is not looked at, well-formed or not.
  PdfBuilder plain;
  plain.object(1, "<< >>");
  EXPECT_TRUE(open(plain.classic("/Root 1 0 R")).encryption().openSecurityHandler("Standard", "\xff\xfe\xc3"));
}

TEST_F(SecurityCaseTest, PermsMarkerMustMatchEncryptMetadata) {
  std::string path = encryptWithQpdf("perms", "--encrypt usr own 256 --cleartext-metadata --");
  std::string bytes = readFile(path);
  std::remove(path.c_str());
  size_t at = bytes.find("/EncryptMetadata false");
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 22, "/EncryptMetadata true ");
  // Perms says 'F' while the dictionary now says true: the user test fails,
  // the owner test does not read Perms.
  EXPECT_FALSE(open(bytes).encryption().openSecurityHandler("Standard", "usr"));
  EXPECT_TRUE(open(bytes).encryption().openSecurityHandler("Standard", "own"));
}

TEST_F(SecurityCaseTest, NoEncryptAndUnsupportedHandlers) {
  PdfBuilder plain;
  plain.object(1, "<< /Title (x) >>");
  Store& store = open(plain.classic("/Root 1 0 R"));
  EXPECT_TRUE(store.encryption().openSecurityHandler("Standard", "anything"));
  EXPECT_TRUE(store.encryption().securityEstablished());
  EXPECT_EQ(Dictionary(get(1)).get("Title").stringBytes(), "x");

  PdfBuilder other;
  other.object(1, "<< /Title (x) >>");
  other.object(2, "<< /Filter /Other /V 1 /R 2 /O <00> /U <00> /P -4 >>");
  Store& unsupported = open(other.classic("/Root 1 0 R /Encrypt 2 0 R"));
  EXPECT_FALSE(unsupported.encryption().openSecurityHandler("Standard", ""));
  EXPECT_FALSE(unsupported.encryption().securityEstablished());
  EXPECT_EQ(raisedCode([&] { (void)get(1); }), 1);

  struct {
    const char* encrypt;
    int code;
  } malformed[] = {
      {"<< /Filter /Standard /V 2 /R 7 /O <00> /U <00> /P -4 >>", 5},
      {"<< /Filter /Standard /V 2 /R 3 /Length 41 /O <00> /U <00> /P -4 >>", 5},
      {"<< /Filter /Standard /V 2 /R 3 /Length 264 /O <00> /U <00> /P -4 >>", 5},
      {"<< /Filter /Standard /V 2 /O <00> /U <00> /P -4 >>", 5},
      {"<< /Filter (Standard) /V 2 /R 3 /O <00> /U <00> /P -4 >>", 2},
      {"<< /Filter /Standard /V 2 /R 3 /O <00> /U <00> >>", 2},
      {"<< /Filter /Standard /V 2 /R 3 /O <00> /U <00> /P -4 >>", 2},  // owner test: O not 32 bytes
  };
  for (const auto& c : malformed) {
    PdfBuilder pdf;
    pdf.object(1, "<< >>");
    pdf.object(2, c.encrypt);
    Store& s = open(pdf.classic("/Root 1 0 R /Encrypt 2 0 R"));
    EXPECT_EQ(raisedCode([&] { (void)s.encryption().openSecurityHandler("Standard", "pw"); }), c.code) << c.encrypt;
  }
  // A revision 4 document whose crypt filters all use another event and
  // whose StrF and StmF are Identity opens without reading "P".
  PdfBuilder identity;
  identity.object(1, "<< /T (clear) >>");
  identity.object(2, "<< /Filter /Standard /V 4 /R 4 /Length 128 /O <00> /U <00> "
                     "/CF << /X << /CFM /Bogus /AuthEvent /Other >> >> /StrF /Identity /StmF /Identity >>");
  Store& clear = open(identity.classic("/Root 1 0 R /Encrypt 2 0 R"));
  EXPECT_TRUE(clear.encryption().openSecurityHandler("Standard", ""));
  EXPECT_EQ(Dictionary(get(1)).get("T").stringBytes(), "clear");
  // An unknown method on a filter that opens with the document: unsupported.
  PdfBuilder bogus;
  bogus.object(1, "<< >>");
  bogus.object(2, "<< /Filter /Standard /V 4 /R 4 /Length 128 /O <00> /U <00> /P -4 "
                  "/CF << /X << /CFM /Bogus >> >> /StrF /X /StmF /X >>");
  EXPECT_FALSE(open(bogus.classic("/Root 1 0 R /Encrypt 2 0 R")).encryption().openSecurityHandler("Standard", ""));
}

// ---- Object decryption with a known key ----

class ObjectCryptTest : public testing::PdfTest {
 protected:
  // An AESV3 context over a fixed 32-byte key (the object key is the file key).
  std::unique_ptr<security::ObjectCrypt, void (*)(security::ObjectCrypt*)> aesContext(const char* encrypt) {
    m_encrypt = parse(encrypt);
    Dictionary dictionary(m_encrypt);
    auto* crypt = new security::ObjectCrypt(&dictionary, m_key, 32, 5, Reference{7, 0});
    return {crypt, [](security::ObjectCrypt* c) { delete c; }};
  }
  std::string aesEncrypt(const std::string& plain, bool padded) {
    uint8_t iv[16];
    for (int i = 0; i < 16; ++i) iv[i] = static_cast<uint8_t>(i * 3);
    auto aes = security::AesCipher::create(m_key, 32, iv, 16, true);
    std::string data = plain;
    if (padded) data.append(16 - plain.size() % 16, static_cast<char>(16 - plain.size() % 16));
    std::string out(reinterpret_cast<char*>(iv), 16);
    std::string cipher(data.size(), '\0');
    aes->encrypt(reinterpret_cast<const uint8_t*>(data.data()), data.size(),
                 reinterpret_cast<uint8_t*>(cipher.data()), cipher.size());
    return out + cipher;
  }
  std::string decryptString(security::ObjectCrypt& crypt, std::string data) {
    size_t n = crypt.decryptInPlace(reinterpret_cast<uint8_t*>(data.data()), data.size());
    return data.substr(0, n);
  }
  std::string readAll(RCPtr<BlockStream>& chain, size_t* largestBlock = nullptr) {
    std::vector<size_t> sizes;
    std::string out = testing::readAll(*chain, &sizes);
    for (size_t size : sizes) {
      if (largestBlock != nullptr) *largestBlock = std::max(*largestBlock, size);
    }
    return out;
  }
  RCPtr<BlockStream> memoryStream(const std::string& bytes) {
    RCPtr<BlockSource> source = RCPtr<BlockSource>::adopt(
        context, constructInBlock<OwnedMemoryBlockSource>(
                     context, context, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    return RCPtr<BlockStream>::adopt(context, constructInBlock<BlockSourceStream>(context, *source));
  }

  uint8_t m_key[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                       17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
  Object m_encrypt;
};

constexpr const char* kAesFilters =
    "<< /CF << /StdCF << /CFM /AESV3 >> >> /StrF /StdCF /StmF /StdCF >>";

TEST_F(ObjectCryptTest, AesStringPaddingAndShortInput) {
  auto crypt = aesContext(kAesFilters);
  EXPECT_EQ(decryptString(*crypt, aesEncrypt("0123456789abcdef", true)), "0123456789abcdef");
  EXPECT_EQ(decryptString(*crypt, aesEncrypt("", true)), "");  // a block of 16 bytes of padding
  EXPECT_EQ(decryptString(*crypt, aesEncrypt("five!", true)), "five!");
  // A last byte of 0 is no padding: the block is dropped.
  EXPECT_EQ(decryptString(*crypt, aesEncrypt(std::string(15, 'x') + '\0', false)), "");
  EXPECT_EQ(decryptString(*crypt, aesEncrypt(std::string(32, 'y'), false)),
            std::string(16, 'y'));  // last byte 'y' (121) is no padding either
  // Bytes after the last whole block are ignored; an incomplete IV is empty.
  EXPECT_EQ(decryptString(*crypt, aesEncrypt("abc", true) + "xyz"), "abc");
  EXPECT_EQ(decryptString(*crypt, "short"), "");
  EXPECT_EQ(decryptString(*crypt, aesEncrypt("", true).substr(0, 16)), "");
}

TEST_F(ObjectCryptTest, AesStreamsAcrossBlocksAndIdentityCryptFilter) {
  auto crypt = aesContext(kAesFilters);
  std::string plain;
  for (int i = 0; i < 1000; ++i) plain.push_back(static_cast<char>(i * 13));
  std::string encrypted = aesEncrypt(plain, true);
  RCPtr<BlockStream> chain = memoryStream(encrypted);
  crypt->wrapStream(chain);
  EXPECT_EQ(readAll(chain), plain);
  chain->rewind();
  EXPECT_EQ(readAll(chain), plain);
  // 16 + 1000 bytes: the 8 trailing bytes after the last whole block are ignored.
  RCPtr<BlockStream> cut = memoryStream(aesEncrypt(std::string(1000, 'z'), false).substr(0, 1016));
  crypt->wrapStream(cut);
  EXPECT_EQ(readAll(cut).size(), 976u);  // 61 blocks out, the 62nd held and not padded
  RCPtr<BlockStream> tiny = memoryStream("0123456789");
  crypt->wrapStream(tiny);
  EXPECT_EQ(readAll(tiny), "");
  Object identity = parse("<< /Name /Identity >>");
  RCPtr<BlockStream> asStored = memoryStream(encrypted);
  crypt->wrapCryptFilter(asStored, identity);
  EXPECT_EQ(readAll(asStored), encrypted);
  // Writing: a string encrypted for saving decrypts back.
  std::string written = crypt->encryptString(reinterpret_cast<const uint8_t*>("save me"), 7);
  EXPECT_EQ(decryptString(*crypt, written), "save me");
}

// The object key of ISO 32000-1 algorithm 1: MD5 of the file key, the
// object number's three low bytes and the generation's two, plus "sAlT" for
// AES-128; at most 16 bytes.
std::string objectKey(const uint8_t* fileKey, size_t length, Reference reference, bool salted) {
  security::Md5 md5;
  md5.update(fileKey, length);
  const uint8_t suffix[9] = {static_cast<uint8_t>(reference.number), static_cast<uint8_t>(reference.number >> 8),
                             static_cast<uint8_t>(reference.number >> 16), static_cast<uint8_t>(reference.generation),
                             static_cast<uint8_t>(reference.generation >> 8), 's', 'A', 'l', 'T'};
  md5.update(suffix, salted ? 9 : 5);
  uint8_t digest[16];
  md5.finish(digest);
  return std::string(reinterpret_cast<char*>(digest), std::min<size_t>(length + 5, 16));
}

std::string rc4(const std::string& key, const std::string& text) {
  security::Rc4 cipher(reinterpret_cast<const uint8_t*>(key.data()), key.size());
  std::string out(text.size(), '\0');
  cipher.process(reinterpret_cast<const uint8_t*>(text.data()), reinterpret_cast<uint8_t*>(out.data()), text.size());
  return out;
}

TEST_F(ObjectCryptTest, EachMethodMakesItsOwnObjectKey) {
  // Strings and streams of one object may name different methods; each gets
  // the key of its own method (only AES-128 keys are salted).
  const Reference kObject{0x012345, 0x0102};
  const std::string plain = "a string of the object";
  struct Case {
    const char* name;
    const char* encrypt;  // null: revisions 2 and 3
    size_t keyLength;
    int32_t version;
    bool stringsRc4;     // else read as stored
    bool streamsSalted;  // AES-128 streams; else streams as stored
  };
  const Case kCases[] = {
      {"RC4 strings, AES-128 streams", "<< /CF << /S << /CFM /V2 >> /A << /CFM /AESV2 >> >> /StrF /S /StmF /A >>", 16, 4,
       true, true},
      {"RC4 strings, Identity streams", "<< /CF << /S << /CFM /V2 >> >> /StrF /S /StmF /Identity >>", 16, 4, true, false},
      {"no StrF, no StmF", "<< /CF << /S << /CFM /V2 >> >> >>", 16, 4, false, false},
      {"revision 2, 5-byte key", nullptr, 5, 2, true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::optional<Dictionary> dictionary;
    if (c.encrypt != nullptr) {
      m_encrypt = parse(c.encrypt);
      dictionary.emplace(m_encrypt);
    }
    security::ObjectCrypt crypt(dictionary ? &*dictionary : nullptr, m_key, c.keyLength, c.version, kObject);
    std::string stringKey = objectKey(m_key, c.keyLength, kObject, false);
    EXPECT_EQ(stringKey.size(), std::min<size_t>(c.keyLength + 5, 16));
    std::string stored = c.stringsRc4 ? rc4(stringKey, plain) : plain;
    EXPECT_EQ(decryptString(crypt, stored), plain);
    if (c.encrypt == nullptr) continue;
    RCPtr<BlockStream> chain = memoryStream(c.streamsSalted ? std::string() : plain);
    if (c.streamsSalted) {
      std::string key = objectKey(m_key, c.keyLength, kObject, true);
      uint8_t iv[16] = {9};
      auto aes = security::AesCipher::create(reinterpret_cast<const uint8_t*>(key.data()), 16, iv, 16, true);
      std::string padded = plain + std::string(16 - plain.size() % 16, static_cast<char>(16 - plain.size() % 16));
      std::string cipher(padded.size(), '\0');
      aes->encrypt(reinterpret_cast<const uint8_t*>(padded.data()), padded.size(),
                   reinterpret_cast<uint8_t*>(cipher.data()), cipher.size());
      chain = memoryStream(std::string(reinterpret_cast<char*>(iv), 16) + cipher);
    }
    crypt.wrapStream(chain);
    EXPECT_EQ(readAll(chain), plain);
  }
}

TEST_F(ObjectCryptTest, Rc4StreamKeepsOneKeystreamAcrossBlocks) {
  Object encrypt = parse("<< /CF << /C << /CFM /V2 >> >> /StmF /C >>");
  Dictionary dictionary(encrypt);
  security::ObjectCrypt crypt(&dictionary, m_key, 16, 4, Reference{12, 3});
  std::string plain(10000, '\0');
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(i % 251);
  std::string encrypted = crypt.encryptStreamData(reinterpret_cast<const uint8_t*>(plain.data()), plain.size());
  ASSERT_EQ(encrypted.size(), plain.size());
  RCPtr<BlockStream> chain = memoryStream(encrypted);
  crypt.wrapStream(chain);
  size_t largest = 0;
  EXPECT_EQ(readAll(chain, &largest), plain);
  EXPECT_LE(largest, 4096u);
  // StrF absent: strings are read as stored.
  std::string text = "as stored";
  EXPECT_EQ(decryptString(crypt, text), text);
  // A Crypt filter naming an undefined filter or a bad method.
  RCPtr<BlockStream> other = memoryStream(encrypted);
  EXPECT_EQ(raisedCode([&] { crypt.wrapCryptFilter(other, parse("<< /Name /Missing >>")); }), 2);
  // The basic variant (revisions 2 and 3) has no crypt filters.
  security::ObjectCrypt basic(nullptr, m_key, 5, 2, Reference{1, 0});
  EXPECT_EQ(raisedCode([&] { basic.wrapCryptFilter(other, parse("<< /Name /C >>")); }), 1);
}

}  // namespace
}  // namespace quorrin::pdf::store
