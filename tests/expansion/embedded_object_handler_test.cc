// Replaced elements: the address and size their handler reads, what the
// processor's owner is asked to load, the box the element becomes, and the
// events its object's renderer receives.

#include "expansion/embedded_object_handler.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../measuring_document.h"
#include "expansion/embedded_object.h"
#include "expansion/event.h"
#include "expansion/processor_attachment.h"
#include "expansion_test_util.h"
#include "foundation/struct_type.h"
#include "foundation/tuple.h"
#include "recording_renderer.h"
#include "style/css_length.h"
#include "style/svg_rect.h"

namespace xda {
namespace {

constexpr const char* kChapter = "epub://book/OEBPS/ch1.xhtml";

// Loads every address it knows as an object shown by a recording renderer
// (one of the given natural size), or with a content type of its own.
class ObjectOwner final : public ProcessorOwner {
 public:
  void documentChanged() override {}
  // Notes the address before looking it up, so an attempt that fails is recorded too. An address
  // missing from the types map gives a null value, which the handler treats as a failed load.
  uft::Value loadExternalDocument(const uft::Value& url, const uft::Value&) override {
    const std::string address = test::textOf(uft::URL::toString(url));
    loaded.push_back(address);
    auto found = types.find(address);
    if (found == types.end()) return uft::Value();
    renderer = new test::RecordingRenderer;
    // The sizes are copied when the object is loaded. A test sets the owner's sizes before the
    // first refresh; after that only the renderer's own fields matter.
    renderer->naturalWidth = naturalWidth;
    renderer->naturalHeight = naturalHeight;
    // Without a capability value the object has a renderer but no document at all, which is the
    // usual case in these tests.
    dpdoc::Document* document = capabilities >= 0 ? new testrender::MeasuringDocument(capabilities) : nullptr;
    return EmbeddedObject::wrap(
        std::make_shared<EmbeddedObject>(document, renderer, uft::String::fromCString(found->second.c_str())));
  }
  void pageSize(unsigned* width, unsigned* height) override { *width = *height = 600; }
  int canContinueProcessing(int, int) override { return 1; }
  int pageSetCount() override { return 1; }
  int currentPageSet() override { return 0; }
  int pageCountOfSet(int) override { return 1; }

  std::map<std::string, std::string> types;  // address to content type
  double naturalWidth = 40;
  double naturalHeight = 20;
  int capabilities = -1;  // >= 0: the objects have a document that answers it
  std::vector<std::string> loaded;
  // Stays null until a load succeeds, which lets a test tell that no object was ever made.
  test::RecordingRenderer* renderer = nullptr;  // the last one made, owned by its object
};

// One element of a chapter body, refreshed by its own handler.
struct Embed {
  test::Expanded doc;
  ObjectOwner owner;
  EmbeddedObjectHandler handler;
  mdom::Node element;
  NameId kind;

  // Wraps the markup in a page that declares the SVG and XLink prefixes and has a body as the only
  // child of html. The markup should begin with the element under test, since that is the node
  // picked out below.
  Embed(const std::string& markup, NameId elementKind, std::map<std::string, std::string> types = {})
      : doc(std::string("<html xmlns='http://www.w3.org/1999/xhtml' xmlns:svg='http://www.w3.org/2000/svg' "
                        "xmlns:xlink='http://www.w3.org/1999/xlink' xml:base='") +
            kChapter + "'><body>" + markup + "</body></html>"),
        kind(elementKind) {
    owner.types = std::move(types);
    // Replaces the owner the fixture came with, so loads during a refresh are asked of this one
    // and recorded in its list.
    doc.processor->setOwner(&owner);
    // The handler reads the element's styled values in the expanding layer.
    element = doc.processor->expanderDOM()->expandedNodeOf(test::at(doc.source.root, {0, 0, 0}));
  }
  // Runs one update as the processor would for a changed element. The handler is a member and
  // keeps its state between calls, so a second refresh shows what is reused and what is asked for
  // again.
  void refresh() {
    ProcessorHolder holder(doc.processor.get());
    handler.update(holder, element, kind);
  }
  // Reads what the last refresh worked out; it does not update the element itself.
  uft::Value property(const char* name) {
    HandlerContext context{nullptr, doc.processor.get()};
    return handler.queryProperty(context, test::atom(name), 0, nullptr);
  }
  // Turns a property into text so that the tables can hold plain strings. Numbers lose their
  // fraction (40.9 would read 40), a tuple becomes its items in parentheses, as in (xMinYMin
  // meet), and a null value reads <null>.
  std::string text(const char* name) {
    uft::Value value = property(name);
    if (value.isInt()) return std::to_string(value.asInt());
    if (value.isNumber()) return std::to_string(static_cast<int>(value.toDouble()));
    if (uft::Tuple::isTuple(value)) {
      std::string out = "(";
      for (size_t i = 0; i < uft::Tuple::length(value); ++i) {
        out += (i > 0 ? " " : "") + test::textOf(uft::Tuple::at(value, i));
      }
      return out + ")";
    }
    return test::textOf(value);
  }
};

// The box types the handler answers for nodeType and fallbackNodeType. They are compared as
// decimal text, so kNoop, 0xd01, shows up as 3329 in a failure message.
constexpr uint32_t kNoop = 0xd01, kContainer = 0xe01, kFloat = 0x1501, kBlock = 0x3a01, kInline = 0x4001,
                   kFloatContainer = 0x3d01, kCssBlock = 0xc901, kCssInline = 0xc801, kCssInlineBlock = 0xcc01;

TEST(EmbeddedObjectHandlerTest, AddressesSizesAndBoxes) {
  // Any address not listed here fails to load. The movie is listed so that its load succeeds and
  // its content type alone keeps it from being shown.
  const std::map<std::string, std::string> kLoadable = {
      {"epub://book/OEBPS/pic.png", "image/png"},
      {"epub://book/OEBPS/movie.swf", "application/x-shockwave-flash"},
      {"data:image/png;base64,AAAA", "image/png"},
  };
  // In each row exactly one of the two node types is something other than kNoop: the element shows
  // either its object or its fallback. The fallback follows the styling, a block giving kCssBlock
  // and a float kFloatContainer; unstyled, an img gives kCssInlineBlock and an object kCssInline.
  const struct {
    const char* what;
    const char* markup;
    NameId kind;
    const char* loaded;  // the address asked for, or ""
    uint32_t nodeType;
    uint32_t fallbackNodeType;
    // The size from the markup in pixels, or <null> when none is given. An inch is 96 pixels, so
    // 1in reads 96 and the parameter 2in reads 192.
    const char* width;
    const char* height;
    // The object's natural size, which a width or height in the markup does not alter. It is 0x0
    // when no object is shown.
    const char* intrinsic;  // width x height
  } kCases[] = {
      {"an image without size takes its natural size; it is inline-block", "<img src='pic.png'/>", nameIdOf(kXhtmlImg),
       "epub://book/OEBPS/pic.png", kInline, kNoop, "<null>", "<null>", "40x20"},
      {"sizes in absolute units become pixels", "<img src='pic.png' width='1in' height='30'/>", nameIdOf(kXhtmlImg),
       "epub://book/OEBPS/pic.png", kInline, kNoop, "96", "30", "40x20"},
      {"a floated image", "<img src='pic.png' style='float: left'/>", nameIdOf(kXhtmlImg), "epub://book/OEBPS/pic.png",
       kFloat, kNoop, "<null>", "<null>", "40x20"},
      {"align stands in for float", "<img src='pic.png' align='right'/>", nameIdOf(kXhtmlImg),
       "epub://book/OEBPS/pic.png", kFloat, kNoop, "<null>", "<null>", "40x20"},
      {"a block image", "<img src='pic.png' style='display: block'/>", nameIdOf(kXhtmlImg), "epub://book/OEBPS/pic.png",
       kBlock, kNoop, "<null>", "<null>", "40x20"},
      {"an inline-block image", "<img src='pic.png' style='display: inline-block'/>", nameIdOf(kXhtmlImg),
       "epub://book/OEBPS/pic.png", kInline, kNoop, "<null>", "<null>", "40x20"},
      {"an image that cannot be loaded shows its fallback", "<img src='gone.png' style='display: block'/>",
       nameIdOf(kXhtmlImg), "epub://book/OEBPS/gone.png", kNoop, kCssBlock, "<null>", "<null>", "0x0"},
      {"a floated image that cannot be loaded", "<img src='gone.png' style='float: right'/>", nameIdOf(kXhtmlImg),
       "epub://book/OEBPS/gone.png", kNoop, kFloatContainer, "<null>", "<null>", "0x0"},
      {"an empty address is no address", "<img src=''/>", nameIdOf(kXhtmlImg), "", kNoop, kCssInlineBlock, "<null>",
       "<null>", "0x0"},
      {"an object's data", "<object data='pic.png' width='50' height='60'/>", nameIdOf(kXhtmlObject),
       "epub://book/OEBPS/pic.png", kInline, kNoop, "50", "60", "40x20"},
      {"an object's movie parameter and its size parameters",
       "<object data='gone.png'><param name='movie' value='pic.png'/><param name='width' value='70'/>"
       "<param name='height' value='2in'/></object>",
       nameIdOf(kXhtmlObject), "epub://book/OEBPS/pic.png", kInline, kNoop, "70", "192", "40x20"},
      {"an embed", "<embed src='pic.png'/>", nameIdOf(kXhtmlEmbed), "epub://book/OEBPS/pic.png", kInline, kNoop,
       "<null>", "<null>", "40x20"},
      {"an SVG image", "<svg:svg><svg:image xlink:href='pic.png' width='10' height='12'/></svg:svg>",
       nameIdOf(kSvgImage), "epub://book/OEBPS/pic.png", kContainer, kNoop, "10", "12", "40x20"},
      {"a data: URL is loaded", "<img src='data:image/png;base64,AAAA'/>", nameIdOf(kXhtmlImg),
       "data:image/png;base64,AAAA", kInline, kNoop, "<null>", "<null>", "40x20"},
      // Objects elsewhere than the book are never asked for.
      {"another host", "<img src='http://example.com/track.png'/>", nameIdOf(kXhtmlImg), "", kNoop, kCssInlineBlock,
       "<null>", "<null>", "0x0"},
      {"a local file", "<object data='file:///etc/passwd'/>", nameIdOf(kXhtmlObject), "", kNoop, kCssInline, "<null>",
       "<null>", "0x0"},
      {"another book", "<img src='epub://other/OEBPS/pic.png'/>", nameIdOf(kXhtmlImg), "", kNoop, kCssInlineBlock,
       "<null>", "<null>", "0x0"},
      // Plug-in content is loaded, found to be a plug-in and never shown.
      {"a plug-in object shows its fallback", "<object data='movie.swf' style='display: block'>text</object>",
       nameIdOf(kXhtmlObject), "epub://book/OEBPS/movie.swf", kNoop, kCssBlock, "<null>", "<null>", "0x0"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Embed embed(c.markup, c.kind, kLoadable);
    // The picked node is the outer svg element here, so the test steps down to its first child,
    // the image.
    if (c.kind == nameIdOf(kSvgImage)) embed.element = test::at(embed.element, {0});
    embed.refresh();
    // An empty address means that the owner must not be asked at all, so the expected list is
    // empty instead of holding one empty string.
    const std::vector<std::string> expected =
        *c.loaded == '\0' ? std::vector<std::string>() : std::vector<std::string>{c.loaded};
    // The whole list is compared, so an extra request fails as well. For the object with a movie
    // parameter this proves that its data address, gone.png, was never tried.
    EXPECT_EQ(embed.owner.loaded, expected);
    EXPECT_EQ(embed.text("nodeType"), std::to_string(c.nodeType));
    EXPECT_EQ(embed.text("fallbackNodeType"), std::to_string(c.fallbackNodeType));
    EXPECT_EQ(embed.text("width"), c.width);
    EXPECT_EQ(embed.text("height"), c.height);
    EXPECT_EQ(embed.text("intrinsic-width") + "x" + embed.text("intrinsic-height"), c.intrinsic);
    // The object is handed out only when it is shown. The plug-in movie is loaded, yet its
    // objectData yields no object.
    EXPECT_EQ(EmbeddedObject::of(embed.property("objectData")) != nullptr, c.nodeType != kNoop);
    // A second refresh with nothing changed asks for nothing again.
    embed.refresh();
    EXPECT_EQ(embed.owner.loaded, expected);
  }
}

TEST(EmbeddedObjectHandlerTest, TheViewportComesBeforeTheNaturalSize) {
  const struct {
    const char* markup;
    double natural;  // both sides; 0 fails
    // The size from the markup is used only if both sides are lengths: 80 and 90 give 80x90, but
    // 50% with 90 falls back to 300x150 as a whole.
    const char* viewport;
    // Comes from the renderer alone. With a failing natural size the third image reads 300x150
    // although its markup says 80 by 90.
    const char* intrinsic;
  } kCases[] = {
      {"<img src='pic.png'/>", 40, "viewport 300x150 1", "40x40"},
      // An unsized object whose document has no size of its own is 300 by 150.
      {"<object data='pic.png'/>", 0, "viewport 300x150 1", "300x150"},
      {"<img src='pic.png' width='80' height='90'/>", 0, "viewport 80x90 1", "300x150"},
      {"<img src='pic.png' width='50%' height='90'/>", 40, "viewport 300x150 1", "40x40"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.markup);
    Embed embed(
        c.markup,
        std::string(c.markup).find("object") != std::string::npos ? nameIdOf(kXhtmlObject) : nameIdOf(kXhtmlImg),
        {{"epub://book/OEBPS/pic.png", "image/png"}});
    // Has to precede the refresh, because the load inside it copies these values to the renderer.
    embed.owner.naturalWidth = embed.owner.naturalHeight = c.natural;
    embed.refresh();
    ASSERT_NE(embed.owner.renderer, nullptr);
    // The list keeps the order of the calls, so asking for the natural size before the viewport is
    // set would fail here.
    EXPECT_EQ(embed.owner.renderer->calls, (std::vector<std::string>{c.viewport, "natural size"}));
    EXPECT_EQ(embed.text("intrinsic-width") + "x" + embed.text("intrinsic-height"), c.intrinsic);
  }
}

// The natural size is measured once; an object that reports a new one is
// measured again at the element's next update.
TEST(EmbeddedObjectHandlerTest, AnObjectIsMeasuredAgainOnlyWhenItsSizeChanged) {
  Embed embed("<img src='pic.png'/>", nameIdOf(kXhtmlImg), {{"epub://book/OEBPS/pic.png", "image/png"}});
  embed.refresh();
  ASSERT_NE(embed.owner.renderer, nullptr);
  // The object owns the renderer and the handler holds on to the object, so this reference stays
  // good across the refreshes below.
  test::RecordingRenderer& renderer = *embed.owner.renderer;
  EmbeddedObject* object = EmbeddedObject::of(embed.property("objectData"));
  ASSERT_NE(object, nullptr);
  // Changes the renderer directly; the owner's sizes would only count for an object loaded later.
  renderer.naturalWidth = 70;
  renderer.naturalHeight = 30;
  renderer.calls.clear();
  embed.refresh();
  EXPECT_TRUE(renderer.calls.empty());
  // Nobody has reported a new size yet, so the handler still answers the first measurement
  // although the renderer would now say 70 by 30.
  EXPECT_EQ(embed.text("intrinsic-width") + "x" + embed.text("intrinsic-height"), "40x20");
  // This flag is what asks for a new measurement. The next update repeats both calls, viewport
  // first, and clears the flag, so the update after that makes no calls.
  object->naturalSizeChanged = true;
  embed.refresh();
  EXPECT_EQ(renderer.calls, (std::vector<std::string>{"viewport 300x150 1", "natural size"}));
  EXPECT_EQ(embed.text("intrinsic-width") + "x" + embed.text("intrinsic-height"), "70x30");
  EXPECT_FALSE(object->naturalSizeChanged);
  renderer.calls.clear();
  embed.refresh();
  EXPECT_TRUE(renderer.calls.empty());
}

// A document measured in points (a PDF page) gives its natural size as
// lengths in points, which layout turns into pixels; its view box keeps
// the document's own units. Other documents give numbers of pixels.
TEST(EmbeddedObjectHandlerTest, SizesInPointsStayLengthsInPoints) {
  // With 1 the document counts as measured in points, with 0 it does not. Both values give the
  // object a document, unlike the owner's default of -1.
  for (const int capabilities : {1, 0}) {
    SCOPED_TRACE(capabilities);
    Embed embed("<img src='doc.pdf'/>", nameIdOf(kXhtmlImg), {{"epub://book/OEBPS/doc.pdf", "application/pdf"}});
    embed.owner.capabilities = capabilities;
    embed.refresh();
    for (const char* side : {"intrinsic-width", "intrinsic-height"}) {
      const uft::Value size = embed.property(side);
      // Null for a plain number, which is how the two forms of the size are told apart.
      const css::Length* length = css::Length::fromValue(size);
      const float expected = std::string(side) == "intrinsic-width" ? 40 : 20;
      if (capabilities == 1) {
        ASSERT_NE(length, nullptr) << side;
        EXPECT_EQ(length->magnitude, expected);
        EXPECT_EQ(test::textOf(length->unit), "pt");
      } else {
        EXPECT_EQ(length, nullptr) << side;
        EXPECT_EQ(size.toDouble(), expected);
      }
    }
    // The view box reads 40 by 20 in both rounds, as bare numbers without a unit.
    const svg::RealRect* box = svg::RealRect::fromValue(embed.property("viewBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(std::vector<float>({box->width, box->height}), std::vector<float>({40, 20}));
  }
}

TEST(EmbeddedObjectHandlerTest, ObjectParametersGiveFlagsAndAlignment) {
  const struct {
    const char* params;
    // An object element starts from 7, that is 4+2+1. Together, play=false and quality=low remove
    // 1 and 2 and add 8, giving 0xc; loop=false and wmode=transparent remove 4 and add 0x10,
    // giving 0x13.
    uint32_t flags;
    // The alignment letters give the first word, tl becoming xMinYMin and br xMaxYMax. The scale
    // gives the second: meet by default, slice for noborder. The value exactfit gives none alone,
    // and without either parameter the property stays null.
    const char* preserveAspectRatio;
  } kCases[] = {
      {"", 7, "<null>"},
      {"<param name='scale' value='exactfit'/>", 7, "(none)"},
      {"<param name='salign' value='tl'/>", 7, "(xMinYMin meet)"},
      {"<param name='scale' value='noborder'/><param name='salign' value='br'/>", 7, "(xMaxYMax slice)"},
      {"<param name='play' value='false'/><param name='quality' value='low'/>", 0xc, "<null>"},
      {"<param name='loop' value='false'/><param name='wmode' value='transparent'/>", 0x13, "<null>"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.params);
    Embed embed(std::string("<object data='pic.png'>") + c.params + "</object>", nameIdOf(kXhtmlObject),
                {{"epub://book/OEBPS/pic.png", "image/png"}});
    embed.refresh();
    EmbeddedObject* object = EmbeddedObject::of(embed.property("objectData"));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->flags, c.flags);
    EXPECT_EQ(embed.text("preserveAspectRatio"), c.preserveAspectRatio);
  }
  // Every other kind has the flags 0x17 and no alignment of its own.
  Embed image("<img src='pic.png'/>", nameIdOf(kXhtmlImg), {{"epub://book/OEBPS/pic.png", "image/png"}});
  image.refresh();
  // These flags are the object element's 7 with 0x10 added.
  EXPECT_EQ(EmbeddedObject::of(image.property("objectData"))->flags, 0x17u);
  EXPECT_EQ(image.text("preserveAspectRatio"), "(none)");
  // The view box of an image is its natural size, here the owner's default of 40 by 20.
  const svg::RealRect* box = svg::RealRect::fromValue(image.property("viewBox"));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->width, 40);
  EXPECT_EQ(box->height, 20);
}

TEST(EmbeddedObjectHandlerTest, EventsReachTheObjectsRenderer) {
  Embed embed("<img src='pic.png'/>", nameIdOf(kXhtmlImg), {{"epub://book/OEBPS/pic.png", "image/png"}});
  embed.refresh();
  ASSERT_NE(embed.owner.renderer, nullptr);
  ProcessorHolder holder(embed.doc.processor.get());
  auto name = [](const char* type) { return makeName(VocabularyNamespace::kEv, type); };
  // Builds the event and then fills in its position, button and modifiers through the payload,
  // since the constructor call covers only the common fields. The modifiers 0x100 and 0x200 add up
  // to the m768 recorded below.
  auto mouse = [&](const char* type, float x, float y) {
    uft::Value event =
        uft::makeStruct<events::MouseEvent>(events::MouseEvent::descriptor(), name(type), uint8_t(3), uint16_t(0));
    auto* payload = uft::structPayload<events::MouseEvent>(event, events::MouseEvent::descriptor());
    payload->embedX = x;
    payload->embedY = y;
    payload->button = 1;
    payload->modifiers = 0x100 | 0x200;
    return event;
  };
  auto key = [&](const char* type) {
    uft::Value event = uft::makeStruct<events::KeyboardEvent>(events::KeyboardEvent::descriptor(), name(type),
                                                              uint8_t(3), uint16_t(0));
    auto* payload = uft::structPayload<events::KeyboardEvent>(event, events::KeyboardEvent::descriptor());
    payload->keyIdentifier = uft::String::fromCString("Enter");
    payload->modifiers = 0x400;
    return event;
  };
  uft::Value text =
      uft::makeStruct<events::TextEvent>(events::TextEvent::descriptor(), name("textInput"), uint8_t(3), uint16_t(0));
  uft::structPayload<events::TextEvent>(text, events::TextEvent::descriptor())->data = uft::String::fromCString("abc");
  // Kept under a name of its own because the test looks at it again after it was sent. The list
  // holds a value that refers to the same event, so a change made by the handler shows here.
  uft::Value focus = events::Event::create(name("DOMFocusIn"), true, true);
  // One of these leaves no trace in the expected list: the click, which the handler does not pass
  // on. The others are recorded in the order sent.
  const std::vector<uft::Value> sent = {
      mouse("mousemove", 10.4f, 10.6f),
      mouse("mouseout", 0, 0),
      mouse("mousedown", 2.5f, -0.5f),
      key("keyup"),
      text,
      focus,
      events::Event::create(name("click"), true, true),
      events::Event::create(name("DOMFocusOut"), true, false),
  };
  for (const uft::Value& event : sent) {
    embed.handler.handleEvent(holder, embed.element, nameIdOf(kXhtmlImg), event);
  }
  // Positions are rounded to whole numbers with halves going up: 10.4 and 10.6 become 10 and 11,
  // 2.5 becomes 3 and -0.5 becomes 0. The key's modifier 0x400 reads m1024.
  EXPECT_EQ(embed.owner.renderer->events, (std::vector<std::string>{
                                              "2/0 44 10,11 b1 m768",
                                              "2/5 44 0,0 b1 m768",
                                              "2/2 44 3,0 b1 m768",
                                              "4/1 46 Enter m1024",
                                              "3/0 45 abc",
                                              "0/0 41",
                                              "0/1 41",
                                          }));
  // The focus record's hand-over prevents the default of a cancelable event.
  EXPECT_TRUE(events::EventAccessor().isDefaultPrevented(focus));
  // Without a shown object nothing is passed on.
  Embed none("<img src='gone.png'/>", nameIdOf(kXhtmlImg));
  none.refresh();
  none.handler.handleEvent(holder, none.element, nameIdOf(kXhtmlImg), mouse("mousemove", 1, 1));
  // The load failed, so no renderer was ever made, and the event above had to be dropped without
  // one.
  EXPECT_EQ(none.owner.renderer, nullptr);
}

}  // namespace
}  // namespace xda
