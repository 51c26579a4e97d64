/*
 * Pins down how URLs are parsed into parts, composed back into text, resolved against a base and
 * percent-coded. Most tests walk a table: the input goes through parse, and the accessors or the
 * printed form are compared with the row. Parts are held decoded, while the text and the string
 * form carry the escapes again. The text leaves out the password and the fragment, and the string
 * form adds just the fragment. Many checks compare values directly rather than their bytes, which
 * also shows that parts are the same atoms.
 */
#include "foundation/url.h"

#include <string>

#include <gtest/gtest.h>

#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/string_buffer.h"
#include "test_text.h"

namespace uft {
namespace {

// The input ends at its first NUL, so a text with a NUL inside has to be built from bytes instead.
Value parse(const char* s) { return URL::parse(String::fromCString(s)); }

// Prints with toString rather than text, because only the string form includes the fragment that
// rows such as "#s" expect.
std::string resolve(const char* base, const char* reference) {
  return textOf(URL::toString(URL::resolve(parse(base), parse(reference))));
}

// RFC 3986 section 5.4: every normal and abnormal example, base
// "http://a/b/c/d;p?q" (the strict reading of "http:g").
struct ResolveCase {
  const char* reference;
  const char* result;
};

// The base path without its last segment is "/b/c/", and the reference is merged there. For
// "../../../g" two ".." reach the root and the third is dropped, which leaves "/g". In
// "g;x=1/../y" the ";x=1" belongs to a middle segment, so ".." removes all of "g;x=1". Dots after
// '?' or '#' are not path text and stay as written.
constexpr ResolveCase kRfc3986Examples[] = {
    // 5.4.1 Normal examples
    {"g:h", "g:h"},
    {"g", "http://a/b/c/g"},
    {"./g", "http://a/b/c/g"},
    {"g/", "http://a/b/c/g/"},
    {"/g", "http://a/g"},
    {"//g", "http://g"},
    {"?y", "http://a/b/c/d;p?y"},
    {"g?y", "http://a/b/c/g?y"},
    {"#s", "http://a/b/c/d;p?q#s"},
    {"g#s", "http://a/b/c/g#s"},
    {"g?y#s", "http://a/b/c/g?y#s"},
    {";x", "http://a/b/c/;x"},
    {"g;x", "http://a/b/c/g;x"},
    {"g;x?y#s", "http://a/b/c/g;x?y#s"},
    {"", "http://a/b/c/d;p?q"},
    {".", "http://a/b/c/"},
    {"./", "http://a/b/c/"},
    {"..", "http://a/b/"},
    {"../", "http://a/b/"},
    {"../g", "http://a/b/g"},
    {"../..", "http://a/"},
    {"../../", "http://a/"},
    {"../../g", "http://a/g"},
    // 5.4.2 Abnormal examples
    {"../../../g", "http://a/g"},
    {"../../../../g", "http://a/g"},
    {"/./g", "http://a/g"},
    {"/../g", "http://a/g"},
    {"g.", "http://a/b/c/g."},
    {".g", "http://a/b/c/.g"},
    {"g..", "http://a/b/c/g.."},
    {"..g", "http://a/b/c/..g"},
    {"./../g", "http://a/b/g"},
    {"./g/.", "http://a/b/c/g/"},
    {"g/./h", "http://a/b/c/g/h"},
    {"g/../h", "http://a/b/c/h"},
    {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
    {"g;x=1/../y", "http://a/b/c/y"},
    {"g?y/./x", "http://a/b/c/g?y/./x"},
    {"g?y/../x", "http://a/b/c/g?y/../x"},
    {"g#s/./x", "http://a/b/c/g#s/./x"},
    {"g#s/../x", "http://a/b/c/g#s/../x"},
    {"http:g", "http:g"},
};

TEST(URLTest, ResolvesTheRfc3986Examples) {
  for (const ResolveCase& c : kRfc3986Examples) {
    SCOPED_TRACE(c.reference);
    EXPECT_EQ(resolve("http://a/b/c/d;p?q", c.reference), c.result);
  }
}

struct BaseResolveCase {
  const char* base;
  const char* reference;
  const char* result;
};

// For "d/./e/../f" the base gives "/a/b/", "." vanishes and ".." takes "e" away, which leaves
// "/a/b/d/f".
constexpr BaseResolveCase kResolveCases[] = {
    {"ftp://h/a/b/c.html", "d.html", "ftp://h/a/b/d.html"},
    {"ftp://h/a/b/c.html", "../d.html", "ftp://h/a/d.html"},
    {"ftp://h/a/b/c.html", "../../d.html", "ftp://h/d.html"},
    {"ftp://h/a/b/c.html", "d/./e/../f", "ftp://h/a/b/d/f"},
    {"ftp://h/a/b/c.html", "#f", "ftp://h/a/b/c.html#f"},
    {"ftp://h/a/b/c.html", "ftp://o/", "ftp://o/"},
    {"ftp://h/ab/c/d", "../x", "ftp://h/ab/x"},
    {"ftp://h/", "x", "ftp://h/x"},
    // A base with an authority and an empty path merges under "/".
    {"ftp://h", "y", "ftp://h/y"},
    // ".." stops at the root; the segment after a drive letter is no root.
    {"file:///C:/a/b", "../c", "file:///C:/c"},
    {"file:///sdcard/books/a.epub", "../../../../etc/x", "file:///etc/x"},
    // Schemes without an authority keep their form.
    {"urn:x", "y", "urn:y"},
    {"mailto:a", "b", "mailto:b"},
    // An encoded '/' is no separator: ".." does not see through it.
    {"file:///a/b%2F..%2Fc/d", "../e", "file:///a/e"},
    {"file:///a/b%2Fc/d", "e", "file:///a/b%2Fc/e"},
    // An absolute reference loses its dot segments too.
    {"ftp://h/", "http://x/a/../b", "http://x/b"},
    // An opaque base keeps its text as written: nothing is encoded twice.
    {"data:text/plain,a%20b", "#f", "data:text/plain,a%20b#f"},
    {"data:text/plain,a%20b", "?q", "data:text/plain,a%20b?q"},
    {"mailto:a%20b@x.org", "#f", "mailto:a%20b@x.org#f"},
    {"urn:a%20b:c?old", "?new#g", "urn:a%20b:c?new#g"},
    // A file URL with a host keeps it, and its "//".
    {"file://host/share/a/b", "../c", "file://host/share/c"},
    {"file://host/x", "y", "file://host/y"},
};

TEST(URLTest, ResolvesAgainstOtherBases) {
  for (const BaseResolveCase& c : kResolveCases) {
    // Several rows share a base and some share a reference, so the trace needs both to name the
    // row.
    SCOPED_TRACE(std::string(c.base) + " + " + c.reference);
    EXPECT_EQ(resolve(c.base, c.reference), c.result);
  }
}

// One row lists what each accessor must return for the input. Absent string parts are expected as
// empty strings; only the scheme uses null for absence.
struct PartsCase {
  const char* input;
  const char* scheme;  // null for a relative reference
  const char* user;
  const char* password;
  const char* host;
  // Zero stands for no port as well as for one that can't be used.
  int32_t port;
  const char* path;
  const char* params;
  const char* query;
  const char* fragment;
  // The composed text, escaped again, without the password and the fragment.
  const char* text;
};

// A port is read from its leading digits: "80x" gives 80, "abc" and "-21" give 0. 65535 is the
// largest value kept; 65536 becomes 0, and a port of 0 is not printed. In "a@b@c" the first '@'
// ends the user, so the host is "b@c" and its '@' is printed as "%40". An escape such as "%2f"
// survives decoding but is written with upper-case digits, while "%41" becomes "A".
constexpr PartsCase kPartsCases[] = {
    {"ftp://user:pw@host:21/a/b;p?q=1+2#frag", "ftp", "user", "pw", "host", 21, "/a/b", "p",
     "q=1+2", "frag", "ftp://user@host:21/a/b;p?q=1+2"},
    {"ftp://host", "ftp", "", "", "host", 0, "", "", "", "", "ftp://host"},
    {"ftp://host?x#y", "ftp", "", "", "host", 0, "", "", "x", "y", "ftp://host?x"},
    {"ftp://a@b@c/", "ftp", "a", "", "b@c", 0, "/", "", "", "", "ftp://a@b%40c/"},
    {"ftp://h:abc/", "ftp", "", "", "h", 0, "/", "", "", "", "ftp://h/"},
    {"ftp://h:80x/", "ftp", "", "", "h", 80, "/", "", "", "", "ftp://h:80/"},
    {"ftp://h:65535/", "ftp", "", "", "h", 65535, "/", "", "", "", "ftp://h:65535/"},
    {"ftp://h:65536/", "ftp", "", "", "h", 0, "/", "", "", "", "ftp://h/"},
    {"ftp://h:99999999999/", "ftp", "", "", "h", 0, "/", "", "", "", "ftp://h/"},
    {"ftp://h:-21/", "ftp", "", "", "h", 0, "/", "", "", "", "ftp://h/"},
    {"ftp://[::1]:21/x", "ftp", "", "", "[::1]", 21, "/x", "", "", "", "ftp://[::1]:21/x"},
    {"http://[fe80::1]/", "http", "", "", "[fe80::1]", 0, "/", "", "", "", "http://[fe80::1]/"},
    {"file:///sdcard/a%20b.epub#x", "file", "", "", "", 0, "/sdcard/a b.epub", "", "", "x",
     "file:///sdcard/a%20b.epub"},
    {"file:/a", "file", "", "", "", 0, "/a", "", "", "", "file:///a"},
    {"file:a", "file", "", "", "", 0, "a", "", "", "", "file:a"},
    {"file://x", "file", "", "", "", 0, "//x", "", "", "", "file:////x"},
    {"file://host/x", "file", "", "", "host", 0, "/x", "", "", "", "file://host/x"},
    // A host only when the authority ends at a '/': a '/' in the fragment or
    // after a '?' makes none.
    {"file://h#x/y", "file", "", "", "", 0, "//h", "", "", "x/y", "file:////h"},
    {"file://h?q/x", "file", "", "", "", 0, "//h?q/x", "", "", "", "file:////h%3Fq/x"},
    {"FILE:///x", "FILE", "", "", "", 0, "/x", "", "", "", "FILE:///x"},
    {"urn:x:y?z#f", "urn", "", "", "", 0, "x:y?z", "", "", "f", "urn:x:y?z"},
    {"data:text/plain,a%20b", "data", "", "", "", 0, "text/plain,a%20b", "", "", "",
     "data:text/plain,a%20b"},
    {"C:/dir/a b.txt", nullptr, "", "", "", 0, "/C:/dir/a b.txt", "", "", "", "/C:/dir/a%20b.txt"},
    {"C:\\dir", nullptr, "", "", "", 0, "C:\\dir", "", "", "", "C:\\dir"},
    {"x#y:z", nullptr, "", "", "", 0, "x", "", "", "y:z", "x"},
    {"a:b/c", "a", "", "", "", 0, "b/c", "", "", "", "a:b/c"},  // a scheme, not a drive
    {"//g/x?q", nullptr, "", "", "g", 0, "/x", "", "q", "", "//g/x?q"},
    // '+' is a blank only in query text, which is never decoded.
    {"a+b.html?q=a+b", nullptr, "", "", "", 0, "a+b.html", "", "q=a+b", "", "a+b.html?q=a+b"},
    // Malformed escapes read as '?'; separators and NUL stay encoded.
    {"ftp://h/%4", "ftp", "", "", "h", 0, "/?", "", "", "", "ftp://h/%3F"},
    {"ftp://h/%zz", "ftp", "", "", "h", 0, "/?", "", "", "", "ftp://h/%3F"},
    {"ftp://h/%4g", "ftp", "", "", "h", 0, "/\x04", "", "", "", "ftp://h/%04"},
    {"file:///a%2fb%00c%41", "file", "", "", "", 0, "/a%2Fb%00cA", "", "", "", "file:///a%2Fb%00cA"},
};

TEST(URLTest, ParsesIntoParts) {
  for (const PartsCase& c : kPartsCases) {
    SCOPED_TRACE(c.input);
    Value url = parse(c.input);
    // The accessors below need a URL struct, so a failure here ends the whole test, including the
    // rows not yet reached.
    ASSERT_TRUE(url.isStructOf(URL::descriptor()));
    if (c.scheme == nullptr) {
      EXPECT_FALSE(URL::hasScheme(url));
    } else {
      EXPECT_EQ(textOf(URL::scheme(url)), c.scheme);
    }
    EXPECT_EQ(textOf(URL::user(url)), c.user);
    EXPECT_EQ(textOf(URL::password(url)), c.password);
    EXPECT_EQ(textOf(URL::host(url)), c.host);
    EXPECT_EQ(URL::port(url), c.port);
    EXPECT_EQ(textOf(URL::path(url)), c.path);
    EXPECT_EQ(textOf(URL::params(url)), c.params);
    EXPECT_EQ(textOf(URL::query(url)), c.query);
    EXPECT_EQ(textOf(URL::fragment(url)), c.fragment);
    EXPECT_EQ(textOf(URL::text(url)), c.text);
    // Every part is an atom; the composed text parses back to the same parts.
    EXPECT_NE(URL::text(url).atomIndex(), 0u);
    EXPECT_NE(URL::path(url).atomIndex(), 0u);
    // The text has lost the password and the fragment, so those two can't be compared after the
    // second parse.
    Value again = URL::parse(URL::text(url));
    EXPECT_EQ(URL::path(again), URL::path(url));
    EXPECT_EQ(URL::host(again), URL::host(url));
    EXPECT_EQ(URL::text(again), URL::text(url));
  }
}

// What a URL prints reads back as the same URL: a scheme is letters,
// digits, '+', '-' and '.', and a relative path's first-segment colons are
// escaped so that they never read as one.
TEST(URLTest, PrintedFormsReadBackUnchanged) {
  const struct {
    const char* input;
    const char* printed;
    bool hasScheme;
  } kCases[] = {
      {"h%74tp://x/", "http%3A//x/", false},
      {"a%2Bb:c", "a+b%3Ac", false},
      {"a b:c", "a%20b%3Ac", false},
      {"1a:b", "1a%3Ab", false},
      {"a+b-c.d:x", "a+b-c.d:x", true},
      {"file://host/x", "file://host/x", true},
      {"C:\\dir", "C:\\dir", false},
      // A decoded "w:/" is no drive as written: reading "w:/" back would add a '/'.
      {"%77:/", "w%3A/", false},
      // A ':' the host holds stays escaped, except inside an IPv6 literal.
      {"ftp://h%3Ax/p", "ftp://h%3Ax/p", true},
      {"ftp://[h%3Ax/p", "ftp://[h%3Ax/p", true},
      {"ftp://[::1]:21/x", "ftp://[::1]:21/x", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    uft::Value url = URL::parse(str(c.input));
    EXPECT_EQ(URL::hasScheme(url), c.hasScheme);
    std::string printed = textOf(URL::toString(url));
    EXPECT_EQ(printed, c.printed);
    uft::Value again = URL::parse(str(printed.c_str()));
    // Printing must be stable: parsing the printed form and printing it again changes nothing.
    EXPECT_EQ(textOf(URL::toString(again)), printed);
    // The decoded paths must agree too, or two different URLs could share one printed form
    // unnoticed.
    EXPECT_EQ(textOf(URL::path(again)), textOf(URL::path(url)));
  }
}

// The password can be read through its accessor alone; the text, the string form and the authority
// show just the user.
TEST(URLTest, PasswordStaysOutOfPrintedForms) {
  Value url = parse("ftp://u:secret@h:81/x#f");
  EXPECT_EQ(textOf(URL::password(url)), "secret");
  EXPECT_EQ(textOf(URL::text(url)), "ftp://u@h:81/x");
  EXPECT_EQ(textOf(url.toString()), "ftp://u@h:81/x#f");
  EXPECT_EQ(textOf(URL::authority(url)), "u@h:81");
  // Resolution keeps the credentials in the parts only.
  Value resolved = URL::resolve(url, parse("y"));
  EXPECT_EQ(textOf(URL::password(resolved)), "secret");
  EXPECT_EQ(textOf(resolved.toString()), "ftp://u@h:81/y");
}

TEST(URLTest, Authority) {
  EXPECT_EQ(textOf(URL::authority(parse("ftp://h/x"))), "h");
  EXPECT_EQ(textOf(URL::authority(parse("x/y"))), "");
  // A null value is accepted and answers with the empty-string atom, not with null.
  EXPECT_EQ(URL::authority(Value()), predefinedAtom(atoms::kEmptyString));
}

// The fragment does not count: "#frag" is as empty as "".
TEST(URLTest, EmptyReferences) {
  EXPECT_TRUE(URL::isEmpty(parse("#frag")));
  EXPECT_TRUE(URL::isEmpty(parse("")));
  EXPECT_FALSE(URL::isEmpty(parse("a")));
}

// The fragment is stored decoded as "a b" and is escaped again when the string form is made.
TEST(URLTest, StringFormEncodesTheFragment) {
  Value url = parse("ftp://h/x#a%20b");
  EXPECT_EQ(textOf(url.toString()), "ftp://h/x#a%20b");
  EXPECT_EQ(textOf(URL::fragment(url)), "a b");
  Value plain = parse("ftp://h/x");
  // With no fragment to append, the string form equals the text.
  EXPECT_EQ(URL::toString(plain), URL::text(plain));
}

TEST(URLTest, ConstructorComposesTheText) {
  Value empty = predefinedAtom(atoms::kEmptyString);
  // Without a host no "//" is written, so the path follows the scheme's ':' directly.
  Value url = URL::create(String::atomFromCString("data"), empty, empty, empty, 0,
                          String::atomFromCString("text/plain,x"), empty, empty, empty);
  EXPECT_EQ(textOf(URL::text(url)), "data:text/plain,x");
  Value withHost = URL::create(String::atomFromCString("http"), empty, empty,
                               String::atomFromCString("h"), 70000,
                               String::atomFromCString("p"), empty, empty, empty);
  EXPECT_EQ(URL::port(withHost), 0);
  EXPECT_EQ(textOf(URL::text(withHost)), "http://h/p");
}

// Each input is encoded twice, with the flag of percentEncode false for encoded and true for
// reservedEncoded.
struct CodingCase {
  const char* input;
  const char* encoded;
  const char* reservedEncoded;
};

// The flag matters just for '/' and ':', as the first row shows: "a/b:c d" keeps both without it
// and becomes "a%2Fb%3Ac%20d" with it. Other marks such as '?', '@' and ';' are escaped either
// way. Text outside ASCII is escaped byte by byte, so a two-byte character yields two escapes.
constexpr CodingCase kEncodeCases[] = {
    {"a/b:c d", "a/b:c%20d", "a%2Fb%3Ac%20d"},
    {"~!*'()", "~!*'()", "~!*'()"},
    {"\xC3\xA9", "%C3%A9", "%C3%A9"},
    {"#?@+%&;^", "%23%3F%40%2B%25%26%3B%5E", "%23%3F%40%2B%25%26%3B%5E"},
    {"", "", ""},
};

TEST(URLTest, PercentEncoding) {
  for (const CodingCase& c : kEncodeCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(textOf(URL::percentEncode(String::fromCString(c.input), false)), c.encoded);
    EXPECT_EQ(textOf(URL::percentEncode(String::fromCString(c.input), true)), c.reservedEncoded);
  }
  // Nothing to escape: the string itself comes back.
  Value plain = String::fromCString("abc");
  // The string is not an atom, so equality here means that the same block came back and no copy
  // was made.
  EXPECT_EQ(URL::percentEncode(plain, true), plain);
  // A view over part of a string.
  Value view = StringBuffer::substring(String::fromCString("xa bx"), 1, 4);
  EXPECT_EQ(textOf(URL::percentEncode(view, false)), "a%20b");
}

TEST(URLTest, PercentDecoding) {
  EXPECT_EQ(textOf(URL::percentDecode(String::fromCString("a%20b"))), "a b");
  EXPECT_EQ(textOf(URL::percentDecode(String::fromCString("a+b"))), "a+b");
  // The second argument turns '+' into a blank; without it '+' stays as it is.
  EXPECT_EQ(textOf(URL::percentDecode(String::fromCString("a+b"), true)), "a b");
  // Unlike parsing into a path, which keeps "%2F" escaped, a direct decode turns it into '/'.
  EXPECT_EQ(textOf(URL::percentDecode(String::fromCString("%2F%41"))), "/A");
  EXPECT_EQ(textOf(URL::percentDecode(String::fromCString("%zz"))), "?");
  // An escape cut off by the end of the text yields a single '?'.
  EXPECT_EQ(textOf(URL::percentDecode(String::fromCString("ab%4"))), "ab?");
  Value decoded = URL::percentDecode(String::fromCString("%00"));
  // The length is checked first because the next line reads byte 0, and a NUL can't be seen
  // through a C string.
  ASSERT_EQ(String::length(decoded), 1u);
  EXPECT_EQ(String::data(decoded)[0], '\0');
  Value plain = String::fromCString("abc");
  EXPECT_EQ(URL::percentDecode(plain), plain);
}

TEST(URLTest, ValueParserReadsTheStringForm) {
  ValueParser* parser = URL::valueParser();
  // Repeated calls give the same parser object.
  EXPECT_EQ(parser, URL::valueParser());
  EXPECT_EQ(parser->firstChars(), nullptr);
  // The 11 bytes include a NUL at index 9; parsing stops there, so the final "b" is not part of
  // the URL.
  Value url = parser->parse(nullptr, String::fromBytes("ftp://h/a\0b", 11));
  EXPECT_EQ(textOf(URL::text(url)), "ftp://h/a");
  // A null value is parsed through its string form "null", which becomes a relative path.
  EXPECT_EQ(textOf(URL::path(parser->parse(nullptr, Value()))), "null");
}

TEST(URLTest, ParseCStringReturnsTheEnd) {
  const char* input = "ftp://h/x";
  Value url;
  // The result points at the terminating NUL, nine characters in.
  EXPECT_EQ(URL::parseCString(input, &url), input + 9);
  EXPECT_EQ(textOf(URL::host(url)), "h");
}

TEST(URLTest, AnswersTheXPathInterfaces) {
  Value url = parse("ftp://h/x");
  Value out;
  // The URL answers this key with itself, so out must be the same value and not a copy.
  EXPECT_TRUE(url.query(predefinedAtom(atoms::k_xpath__XPathExpression), &out));
  EXPECT_EQ(out, url);
  Value none;
  // An unknown key returns false and leaves the null output value null.
  EXPECT_FALSE(url.query(predefinedAtom(atoms::k_Value), &none));
  EXPECT_TRUE(none.isNull());
}

// The copy is a different struct holding the same parts. The password and the fragment are
// compared separately because the text contains neither.
TEST(URLTest, CopyKeepsTheParts) {
  Value url = parse("ftp://u:p@h/x;y?z#f");
  Value copy = Value::copyUnique(url);
  EXPECT_NE(copy, url);
  EXPECT_EQ(URL::text(copy), URL::text(url));
  EXPECT_EQ(URL::password(copy), URL::password(url));
  EXPECT_EQ(URL::fragment(copy), URL::fragment(url));
}

}  // namespace
}  // namespace uft
