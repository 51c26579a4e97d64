// Font-face rules of a document's style sheets register their faces in the
// document's font set when the expansion updates their font-face elements.

#include "textlayout/font_face_collection.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../definitions/definitions_test_util.h"
#include "../stylesheets/styled_services.h"
#include "../test_io.h"
#include "foundation/buffer.h"
#include "foundation/set.h"
#include "foundation/string.h"
#include "textlayout/font_dict.h"
#include "textlayout/font_set.h"
#include "textlayout/text_context.h"

namespace mtext {
namespace {

constexpr const char* kBase = "http://book.example/OEBPS/chapter.xhtml";
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The services of a chapter read with the style sheets and the text code.
const xda::ExpansionServices& textServices() {
  static const xda::ExpansionServices services = [] {
    xda::ExpansionServices made = xda::test::styledServices();
    addTextServices(made);
    return made;
  }();
  return services;
}

// A chapter with one style element holding `css`, served with the font
// files named in `fonts` (URL text -> file), its load complete and its
// expansion configured.
struct Chapter : xda::test::Book {
  Chapter(const std::string& css, const std::map<std::string, std::string>& fonts)
      : Book("<html xmlns='http://www.w3.org/1999/xhtml'><head><style>" + css +
                 "</style></head><body><p>a</p></body></html>",
             600, 800, kBase, textServices()) {
    for (const auto& [url, file] : fonts) owner.resources[url] = testio::readFile(file);
    mdom::Node root;
    dom->getRootNode(&root);
    processor->documentLoad().attachUserStyleSheet(root);
    processor->processingStep().configureDocument();
  }
  // The faces registered under a family name (a Set of FontFaceInfo), or null.
  uft::Value faces(const char* family) {
    const TextContext* context = TextContext::fromValue(processor->textContext());
    if (context == nullptr) return uft::Value();
    return familyFaces(uft::String::atomFromCString(family), fontSetFamilyTable(context->fontSet));
  }
};

std::string urlOf(const char* name) { return std::string("http://book.example/OEBPS/") + name; }

TEST(FontFaceCollectionTest, RulesRegisterTheFirstSourceThatLoads) {
  const struct {
    const char* name;
    const char* src;
    bool registered;
  } kCases[] = {
      {"a local name, then a URL that loads", "local('Nope'), url(a.ttf)", true},
      {"a URL that does not load, then one that does", "url(missing.ttf), url(a.ttf)", true},
      {"local names only", "local('Nope')", false},
      {"no source loads", "url(missing.ttf)", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Chapter chapter(std::string("@font-face { font-family: Book Face; src: ") + c.src + "; }",
                    {{urlOf("a.ttf"), kFont}});
    const uft::Value faces = chapter.faces("Book Face");
    EXPECT_EQ(!faces.isNull(), c.registered);
  }
}

TEST(FontFaceCollectionTest, DescriptorsChooseStyleAndWeight) {
  Chapter chapter(
      "@font-face { font-family: 'Body'; font-style: italic; font-weight: bold; src: url(a.ttf); }"
      "@font-face { font-family: inherit; src: url(a.ttf); }",
      {{urlOf("a.ttf"), kFont}});
  const uft::Value faces = chapter.faces("Body");
  ASSERT_TRUE(uft::Set::isSet(faces));
  ASSERT_EQ(uft::Set::length(faces), 1u);
  const uft::Value* member = nullptr;
  uft::Set::next(faces, 0, &member);
  const FontFaceInfo* info = FontFaceInfo::fromValue(*member);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->style, kStyleItalic);
  EXPECT_EQ(info->weight, 700);
  const FontDict* face = FontDict::fromValue(info->face);
  ASSERT_NE(face, nullptr);
  EXPECT_TRUE(face->isUsable());
  EXPECT_EQ(uft::Buffer::length(face->data), testio::readFile(kFont).size());
}

}  // namespace
}  // namespace mtext
