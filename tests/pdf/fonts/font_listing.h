/*
 * Turns two views of the same font, a row of the pdffonts table and a font loaded by the engine,
 * into one record of plain strings, so that agreement is simple text equality. The comparison runs
 * the tool, parses its rows, opens the document, and resolves each row's object number to a
 * dictionary that a shared font cache loads. Failures on either side become texts in the result
 * instead of test assertions, which leaves reporting to the caller. An optional callback then
 * works on the same open document and cache.
 */
#pragma once

// The font listing of pdffonts (name, kind, encoding, embedding, subset tag,
// ToUnicode), parsed from its output and described from a loaded font.

#include <cctype>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../../runtime/raised_code.h"
#include "../../test_io.h"
#include "../store/memory_source.h"
#include "fonts/cff_font_program.h"
#include "pdf/fonts/font.h"
#include "pdf/fonts/font_cache.h"
#include "pdf/store/object.h"
#include "pdf/store/store.h"

namespace quorrin::pdf::text::testing {

// The cells hold the text pdffonts prints, so a described font must use the same spelling, such as
// "yes", "no" or "[none]". line() leaves the object out: it identifies the row and is not a
// property to compare.
struct ListedFont {
  std::string name, type, encoding, emb, sub, uni, object;
  store::Reference reference{0, 0};
  [[nodiscard]] std::string line() const {
    return name + " | " + type + " | " + encoding + " | emb " + emb + " | sub " + sub + " | uni " +
           uni;
  }
};

// The check on the start is needed because substr throws when it lies past the end. Only trailing
// blanks go, and a length of npos takes the rest of the line.
inline std::string trimmed(const std::string& text, size_t from, size_t length) {
  if (from >= text.size()) return "";
  std::string cell = text.substr(from, length);
  while (!cell.empty() && cell.back() == ' ') cell.pop_back();
  return cell;
}

// The rows of pdffonts' table (fixed columns).
inline std::vector<ListedFont> parsePdffonts(const std::string& output) {
  std::vector<ListedFont> fonts;
  std::istringstream in(output);
  std::string line;
  int row = 0;
  while (std::getline(in, line)) {
    // The first two lines are the heading and its rule. The row counter comes first in the
    // condition so that it advances for every line. A line under 84 characters ends before the
    // object column.
    if (row++ < 2 || line.size() < 84) continue;
    // One separator column lies between cells: the name fills columns 0 to 35, column 36 is
    // skipped, and the type starts at 37.
    ListedFont font{trimmed(line, 0, 36),  trimmed(line, 37, 17), trimmed(line, 55, 16),
                    trimmed(line, 72, 3),  trimmed(line, 76, 3),  trimmed(line, 80, 3),
                    trimmed(line, 84, std::string::npos)};
    // A cell of "12 0" gives object number 12, generation 0; the reader skips any leading blanks.
    std::istringstream id(font.object);
    id >> font.reference.number >> font.reference.generation;
    fonts.push_back(font);
  }
  return fonts;
}

// "ABCDEF+Nimbus" has a tag; "ABCDE+Nimbus" has none, since its plus sign is at index 5 instead of
// 6.
inline bool hasSubsetTag(const std::string& name) {
  if (name.size() < 7 || name[6] != '+') return false;
  for (int i = 0; i < 6; ++i) {
    if (name[i] < 'A' || name[i] > 'Z') return false;
  }
  return true;
}

// The name of a named encoding as pdffonts writes it ("WinAnsi").
inline std::string shortEncodingName(std::string_view name) {
  std::string text(name);
  const std::string suffix = "Encoding";
  // The strict comparison keeps a name that is just "Encoding" from becoming empty.
  if (text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0) {
    text.resize(text.size() - suffix.size());
  }
  return text;
}

// The order of the tests decides the answer. Differences outrank BaseEncoding, and a dictionary
// with neither falls through to the defaults below, as a missing Encoding does.
inline std::string encodingOf(const Font& font) {
  const store::Dictionary& d = font.dictionary();
  store::Object encoding = d.get("Encoding");
  if (font.kind() == Font::Kind::kType0) {
    return encoding.is(store::ObjectType::kName) ? std::string(encoding.nameText()) : "Custom";
  }
  if (font.kind() == Font::Kind::kType3) return "Custom";
  if (encoding.is(store::ObjectType::kName)) return shortEncodingName(encoding.nameText());
  if (encoding.is(store::ObjectType::kDictionary)) {
    store::Dictionary dictionary(encoding);
    if (!dictionary.get("Differences").isNull()) return "Custom";
    store::Object base = dictionary.get("BaseEncoding");
    if (base.is(store::ObjectType::kName)) return shortEncodingName(base.nameText());
  }
  // Tested before embedding, so an embedded TrueType font without a named encoding lists as
  // "WinAnsi", not "Builtin".
  if (d.getName("Subtype").nameText() == "TrueType") return "WinAnsi";
  if (font.embedded()) return "Builtin";
  // Type 0 and Type 3 fonts have returned by now, which the cast to SimpleFont relies on.
  const auto& simple = static_cast<const SimpleFont&>(font);
  if (simple.standardIndex() == 12) return "Symbol";
  if (simple.standardIndex() == 13) return "ZapfDingbats";
  return "Standard";
}

// An embedded font is classified by the format of its program, whatever its Subtype says. Without
// a program only the Subtype is left, and for a Type 0 font that is its descendant's.
inline std::string typeOf(const Font& font) {
  const bool cid = font.kind() == Font::Kind::kType0;
  if (font.kind() == Font::Kind::kType3) return "Type 3";
  if (!font.embedded()) {
    if (!cid) {
      return font.dictionary().getName("Subtype").nameText() == "TrueType" ? "TrueType" : "Type 1";
    }
    store::Array descendants(font.dictionary().get("DescendantFonts"));
    return store::Dictionary(descendants.get(0)).getName("Subtype").nameText() == "CIDFontType2"
               ? "CID TrueType"
               : "CID Type 0";
  }
  switch (font.embeddedFormat()) {
    case fonts::ProgramFormat::kCff: {
      // A CFF program that does not start at offset 0 sits inside an OpenType wrapper, which
      // pdffonts marks with "(OT)".
      const bool wrapped = static_cast<const fonts::CffFontProgram*>(font.program())->baseOffset() != 0;
      return std::string(cid ? "CID Type 0C" : "Type 1C") + (wrapped ? " (OT)" : "");
    }
    case fonts::ProgramFormat::kType1:
      return cid ? "CID Type 0" : "Type 1";
    default:
      return std::string(cid ? "CID TrueType" : "TrueType") + (font.embeddedKey() == 3 ? " (OT)" : "");
  }
}

// The listing of a loaded font.
inline ListedFont describeFont(const Font& font, const std::string& object) {
  const store::Dictionary& d = font.dictionary();
  store::Object baseFont = d.get("BaseFont");
  ListedFont listed;
  listed.name = baseFont.is(store::ObjectType::kName) ? std::string(baseFont.nameText()) : "[none]";
  listed.type = typeOf(font);
  listed.encoding = encodingOf(font);
  // A Type 3 font has no font program, but its glyph procedures are in the PDF itself, so it
  // counts as embedded.
  listed.emb = font.embedded() || font.kind() == Font::Kind::kType3 ? "yes" : "no";
  listed.sub = hasSubsetTag(listed.name) ? "yes" : "no";
  store::Object toUnicode = d.get("ToUnicode");
  // Only a stream counts: a ToUnicode that is a name gives "no".
  listed.uni = toUnicode.is(store::ObjectType::kDictionary) && store::Dictionary(toUnicode).isStream()
                   ? "yes"
                   : "no";
  listed.object = object;
  return listed;
}

// What loading the fonts pdffonts lists for a file showed.
struct PdffontsComparison {
  std::string skipped;  // why nothing was compared, or ""
  // Counts the fonts that raised while loading, too.
  int fonts = 0;
  std::vector<std::string> differences;  // "<object>: want ... got ..."
};

// Loads every font pdffonts lists for `path` through one font cache and
// compares the listings; then runs `more` over the open document. An
// encrypted file opens with `password` (the engine's form) and pdffonts
// takes `peerPassword` (its own, without SASLprep). Skipped only when
// pdffonts is not installed; pdffonts failing on the file (an incorrect
// password) or listing no fonts is a difference.
inline PdffontsComparison compareWithPdffonts(AppContext& context, const std::string& path,
                                              const std::string& password = "", const std::string& peerPassword = "",
                                              const std::function<void(store::Store&, FontCache&)>& more = {}) {
  PdffontsComparison result;
  if (testio::commandOutput("command -v pdffonts").empty()) {
    result.skipped = "pdffonts is not installed";
    return result;
  }
  const std::string command = "pdffonts -upw '" + peerPassword + "' '" + path + "'";
  const testio::CommandResult listing = testio::runCommand(command + " 2>/dev/null");
  if (listing.status != 0) {
    // Its message ("Command Line Error: Incorrect password").
    result.differences.push_back("pdffonts failed: " + testio::runCommand(command + " 2>&1 >/dev/null").output);
    return result;
  }
  const std::vector<ListedFont> expected = parsePdffonts(listing.output);
  if (expected.empty()) {
    result.differences.push_back("pdffonts lists no fonts: the file belongs among those without fonts");
    return result;
  }
  const std::string bytes = testio::readFile(path);
  RCPtr<BlockSource> source = store::testing::memorySource(context, bytes);
  store::FileSource description(static_cast<int64_t>(bytes.size()), false);
  store::Store document(*source, description);
  document.openFileStructure();
  // The password must be accepted before any font is resolved; a file without an Encrypt entry
  // ignores it.
  if (!document.trailer().get("Encrypt").isNull() && !document.encryption().openSecurityHandler("Standard", password.c_str())) {
    result.differences.push_back("the password was refused");
    return result;
  }
  // Declared after the document, so the cache and the fonts it holds are destroyed first.
  FontCache cache(context);
  for (const ListedFont& want : expected) {
    ListedFont got;
    // A raise ends only this font's load, and the loop goes on to the next row. The result is -1
    // when nothing was raised.
    const int code = quorrin::testing::raisedCode([&] {
      RCPtr<Font> font = cache.get(store::Dictionary(document.resolveReference(want.reference)));
      got = describeFont(*font, want.object);
      // Added after the description so that the subset tag is judged on the real name; the suffix
      // then makes the lines differ. Fonts without a program are exempt, as their usability
      // depends on the faces the host provides.
      if (font->embedded() && !font->usable()) got.name += " (unusable)";
    });
    ++result.fonts;
    if (code != -1) got.name = "(raised " + std::to_string(code) + ")";
    if (got.line() != want.line()) {
      result.differences.push_back(want.object + ": want " + want.line() + "\n  got " + got.line());
    }
  }
  // Runs even when differences were found, but not after any of the early returns above.
  if (more) more(document, cache);
  return result;
}

}  // namespace quorrin::pdf::text::testing
