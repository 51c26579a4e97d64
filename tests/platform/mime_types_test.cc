/*
 * Checks two helpers with tables of inputs and expected texts: the MIME type guessed from a file
 * name, and the temporary folder URL built from the environment.
 */
#include "platform/mime_types.h"

#include <string>

#include <gtest/gtest.h>

#include "recording_stream_client.h"
#include "scoped_environment.h"

namespace dpio {
namespace {

using dptest::bytesOf;

// The text after the last dot decides, in any letter case. "cover.png.bak" is judged by "bak",
// which is unknown and gives the octet-stream default. In "/data/my.books/cover" the only dot
// belongs to a folder, so the default applies there too, as it does for an empty or null name.
TEST(MimeTypesTest, GuessByLastExtension) {
  struct Case {
    const char* name;
    const char* want;
  };
  const Case kCases[] = {
      {"Book.EPUB", "application/epub+zip"},
      {"index.XHTML", "application/xhtml+xml"},
      {"a.pdf", "application/pdf"},
      {"page.html", "text/html"},
      {"pic.svg", "image/svg+xml"},
      {"x.jpeg", "image/jpeg"},
      {"x.JPG", "image/jpeg"},
      {"x.png", "image/png"},
      {"x.gif", "image/gif"},
      {"x.BMP", "image/bmp"},
      // Several dots: only the last one counts.
      {"archive.tar.pdf", "application/pdf"},
      {"cover.png.bak", "application/octet-stream"},
      {"my.book.v2.epub", "application/epub+zip"},
      {"/data/my.books/cover", "application/octet-stream"},
      {"/data/my.books/cover.Gif", "image/gif"},
      // The names of reflow documents and packages.
      {"chapter.HTM", "text/html"},
      {"notes.xml", "application/xml"},
      {"book.dtb", "application/x-dtbook+xml"},
      {"content.opf", "application/oebps-package+xml"},
      {"notes.txt", "application/octet-stream"},
      {"noextension", "application/octet-stream"},
      {"ends.with.dot.", "application/octet-stream"},
      {".png", "image/png"},
      {"", "application/octet-stream"},
      {nullptr, "application/octet-stream"},
  };
  for (const Case& c : kCases) {
    // A null name cannot be turned into trace text, so a word takes its place.
    SCOPED_TRACE(c.name == nullptr ? "null" : c.name);
    EXPECT_EQ(bytesOf(guessMimeType(c.name)), c.want);
  }
}

TEST(MimeTypesTest, TemporaryFolder) {
  struct Case {
    const char* temp;
    const char* user;
    const char* want;
  };
  // TEMP gives the base, "/sdcard" without it, and its special characters are percent-encoded: a
  // blank becomes %20, "@" %40 and "#" %23. A set USER then adds one more path segment.
  const Case kCases[] = {
      {nullptr, nullptr, "file:///sdcard"},
      {"/tmp/my dir", "reader", "file:///tmp/my%20dir/kelvane-aq-reader"},
      {"/t@x#1", nullptr, "file:///t%40x%231"},
      {nullptr, "a b", "file:///sdcard/kelvane-aq-a b"},  // the user is not encoded
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.want);
    // Made anew for each row, so both variables are restored before the next one. A null in the
    // table clears the variable, which keeps the values of the surrounding process out.
    platform_test::ScopedEnvironment environment;
    environment.set("TEMP", c.temp);
    environment.set("USER", c.user);
    EXPECT_EQ(bytesOf(getTemporaryFolder()), c.want);
  }
}

}  // namespace
}  // namespace dpio
