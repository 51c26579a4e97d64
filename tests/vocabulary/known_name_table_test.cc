/*
 * Tests the static table of known names: how ids map to records, and which flags, handlers and
 * expansion rules a record has. An id leads to a record, the record to a handler through a
 * HandlerTable, and a mode to one of the record's rules. These tests use only the parts of the
 * table that are there before the element definitions run. The last test depends on that state and
 * checks in a process of its own that the Dicts are still null.
 */
#include "vocabulary/known_name_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "foundation/qname.h"
#include "vocabulary/handler_table.h"
#include "vocabulary_test_util.h"

namespace xda {
namespace {

using test::textOf;

TEST(KnownNameTableTest, NameIdEdges) {
  struct Case {
    NameId id;
    bool known;
    bool documentName;
    const char* name;  // qualified form of the record, or null
  };
  // An element id is the record index times 256 plus 1: 257 is record 1, and 121601 is 475 * 256 +
  // 1. Other low bytes do not name an element, even above a valid index, as the rows with 7 and 9
  // show.
  const Case kCases[] = {
      {1, true, false, "noop"},         // record 0, no namespace
      {257, true, false, "rvt:group"},  // record 1
      {nameIdOf(kXdaNoop), true, false, "xda:noop"},
      {nameIdOf(kXhtmlA), true, false, "xhtml:a"},
      {nameIdOf(kDtbookA), true, false, "dtbook:a"},
      {nameIdOf(kRDFName), true, false, "RDF"},
      {nameIdOf(kAqAnnotationsFileLink), true, false, "aq:annotationsFileLink"},
      {121601, true, false, nullptr},         // record 475: reserved
      {nameIdOf(400), true, false, nullptr},  // reserved range 328 to 440
      {0x1dc00, false, false, nullptr},       // low byte 0: neither kind
      {kFirstDocumentNameId, false, true, nullptr},
      {0x1dc01 + 0x100, false, true, nullptr},
      {7, false, false, nullptr},  // a processing instruction
      {(kXhtmlP << 8) | 7, false, false, nullptr},
      {(kXhtmlP << 8) | 9, false, false, nullptr},
      {0, false, false, nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(isKnownNameId(c.id), c.known);
    EXPECT_EQ(isDocumentNameId(c.id), c.documentName);
    const KnownNameRecord* record = knownNameRecord(c.id);
    ASSERT_EQ(record != nullptr, c.known);
    if (record == nullptr) continue;
    // A reserved record exists but has a null name. Ids without any record have left the loop
    // already, so null means just one thing here.
    if (c.name == nullptr) {
      EXPECT_TRUE(record->qualifiedName.isNull());
    } else {
      EXPECT_EQ(textOf(uft::QName::qualifiedName(record->qualifiedName)), c.name);
    }
  }
  // Names are interned: the same qualified form is the same atom, and
  // xda:noop is not the plain noop.
  EXPECT_NE(knownNameRecord(1)->qualifiedName, knownNameRecord(nameIdOf(kXdaNoop))->qualifiedName);
  EXPECT_EQ(knownNameRecord(1)->qualifiedName, test::atom("noop"));
}

TEST(KnownNameTableTest, SameLocalNameInFourNamespacesIsFourRecords) {
  // Collects the words of the interned qualified names. Two records with the same qualified name
  // would fall together and make the set smaller than four.
  std::set<uintptr_t> names;
  for (uint32_t index : {kXhtmlA, kDtbookA, kSvgA, kOoTextA}) {
    const uft::Value& name = knownNameRecordAt(index).qualifiedName;
    EXPECT_EQ(textOf(uft::QName::localName(name)), "a");
    names.insert(uft::QName::qualifiedName(name).word());
  }
  EXPECT_EQ(names.size(), 4u);
  // The RDF names have no namespace: a QName of them would be another name.
  EXPECT_FALSE(uft::QName::fromValue(knownNameRecordAt(kLiName).qualifiedName));
}

TEST(KnownNameTableTest, FlagWordsAndHandlers) {
  std::set<uint32_t> words;
  for (uint32_t i = 0; i < kKnownNameCount; ++i) words.insert(knownNameRecordAt(i).flags);
  // The sets must match exactly, so a record with a new combination of flags fails here, and so
  // does a combination that no record uses any more.
  EXPECT_EQ(words, (std::set<uint32_t>{0, 0x1, 0x2, 0x5000, 0x10000, 0x10001, 0x10002, 0x11000}));

  struct Case {
    uint32_t index;
    uint32_t flags;
    bool shared;
  };
  // In these rows shared is true exactly where bit 0x1000 is set: 0x5000 and 0x11000 contain it,
  // 0x10002 does not.
  const Case kCases[] = {
      {kXhtmlA, 0x10002, false},   {kSvgA, 0x10001, false},
      {kOoTextA, 0x10000, false},  {kFoExternalGraphic, 0x10001, false},
      {kAtfLayout, 0x5000, true},  {kXhtmlStyle, 0x5000, true},
      {kXblContent, 0x5000, true}, {kSvgFontFace, 0x11000, true},
      {kXhtmlP, 0x2, false},       {kCssTable, 0x1, false},
      {kNoopName, 0x0, false},
  };
  // An empty handler table: the defaults of the shared kinds, no factories.
  const HandlerTable handlers;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.index);
    const KnownNameRecord& record = knownNameRecordAt(c.index);
    EXPECT_EQ(record.flags, c.flags);
    EXPECT_EQ(handlers.sharedHandlerOf(record) != nullptr, c.shared);
    // No per-node factory is set: a per-node kind makes nothing.
    EXPECT_EQ(handlers.newHandlerFor(record), nullptr);
  }
  // One shared object per handler kind, the same for every record of it.
  EXPECT_EQ(handlers.sharedHandlerOf(knownNameRecordAt(kXhtmlScript)),
            handlers.sharedHandlerOf(knownNameRecordAt(kSvgScript)));
  EXPECT_NE(handlers.sharedHandlerOf(knownNameRecordAt(kXhtmlScript)),
            handlers.sharedHandlerOf(knownNameRecordAt(kXhtmlStyle)));
}

TEST(KnownNameTableTest, HandlersSetInATableReplaceTheDefaults) {
  // Static, so that it outlives the table that is given its address.
  static ProcessorExtension own;
  HandlerTable handlers;
  // Kept to compare with later, since the default is an object of its own and not null.
  ProcessorExtension* before = handlers.shared(HandlerKind::kHandlerElement);
  handlers.setShared(HandlerKind::kHandlerElement, &own);
  EXPECT_EQ(handlers.sharedHandlerOf(knownNameRecordAt(kSvgHandler)), &own);
  EXPECT_EQ(HandlerTable().shared(HandlerKind::kHandlerElement), before) << "another table keeps its defaults";
  // Null does not leave the kind without a handler; it brings the default back.
  handlers.setShared(HandlerKind::kHandlerElement, nullptr);
  EXPECT_EQ(handlers.shared(HandlerKind::kHandlerElement), before);
  // Kinds of the other family are ignored.
  handlers.setShared(HandlerKind::kLink, &own);
  // kLink is made per node, so the shared handler set for it is dropped and the entry stays null.
  // kFontFace is the reverse case: it is shared and takes no factory.
  EXPECT_EQ(handlers.shared(HandlerKind::kLink), nullptr);
  handlers.setFactory(HandlerKind::kFontFace, [] { return new ProcessorExtension(); });
  EXPECT_EQ(handlers.factory(HandlerKind::kFontFace), nullptr);

  handlers.setFactory(HandlerKind::kLink, [] { return new ProcessorExtension(); });
  // The record of kXhtmlA has the kind kLink, so the factory just set is called. Each call makes a
  // new object that belongs to the caller until wrap takes it over.
  ProcessorExtension* made = handlers.newHandlerFor(knownNameRecordAt(kXhtmlA));
  EXPECT_NE(made, nullptr);
  uft::Value ref = ElementHandlerRef::wrap(made);  // owns and deletes it
  EXPECT_EQ(ElementHandlerRef::handlerOf(ref), made);
}

TEST(KnownNameTableTest, RulesByMode) {
  struct Case {
    uint32_t index;
    int32_t mode;
    bool present;
    int32_t contentMode;
    NameId target;
    uint32_t ruleFlags;
    uint32_t resultFlags;
  };
  // The mode asked for need not be the contentMode of the rule found: kFoInstreamForeignObject
  // gives 9 for mode 9 but 5 for mode 13. The target 3585 is 14 * 256 + 1, the id of record 14.
  const Case kCases[] = {
      {kFoInstreamForeignObject, 9, true, 9, nameIdOf(kAtfForeignObjectInline), 0x4, 17},
      {kFoInstreamForeignObject, 13, true, 5, nameIdOf(kXdaContainer), 0x0, 17},
      {kFoExternalGraphic, 13, true, 5, nameIdOf(kXdaEmbed), 0x1, 2065},
      {kXdaContent, 15, true, 15, 3585, 0x3, 17},
      {kSvgUse, 6, true, 6, nameIdOf(kRvtGroup), 0x3, 49},
      {kSvgUse, 7, false, 0, 0, 0, 0},
      {kCssTableCaption, 10, true, 9, nameIdOf(kAtfTableCaption), 0x2, 17},
      {kSvgText, 8, true, 8, nameIdOf(kSvgText), 0xc, 17},
      {kXhtmlP, 9, false, 0, 0, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.index << " mode " << c.mode);
    const ExpansionRule* rule = ruleForMode(knownNameRecordAt(c.index), c.mode);
    ASSERT_EQ(rule != nullptr, c.present);
    // In rows without a rule the remaining columns are just zeros and are not compared.
    if (rule == nullptr) continue;
    EXPECT_EQ(rule->contentMode, c.contentMode);
    EXPECT_EQ(rule->target, c.target);
    EXPECT_EQ(rule->ruleFlags, c.ruleFlags);
    EXPECT_EQ(rule->resultFlags, c.resultFlags);
  }
  // A record without rules has a null pointer here, so ruleForMode has to give null for it without
  // reading a rule.
  EXPECT_EQ(knownNameRecordAt(kXhtmlP).rules, nullptr);
  EXPECT_EQ(knownNameRecordAt(kXdaContent).ruleCount, 15);
}

// Exits with 0 when no record or rule has a Dict yet.
[[noreturn]] void exitWithDictState() {
  bool allNull = true;
  for (uint32_t i = 0; i < kKnownNameCount; ++i) {
    const KnownNameRecord& record = knownNameRecordAt(i);
    // Once allNull is false it stays false, so a single filled Dict anywhere decides the result.
    allNull = allNull && record.attributeDefs.isNull() && record.commonAttributeDefs.isNull() &&
              record.listeners.isNull() && record.defaultStyle.isNull();
    for (int32_t r = 0; r < record.ruleCount; ++r) {
      allNull = allNull && record.rules[r].attributes.isNull() &&
                record.rules[r].environment.isNull() && record.rules[r].inputIndex.isNull();
    }
  }
  // Ends the process at once, without static destructors or exit handlers, so nothing that runs at
  // exit can change the code.
  std::_Exit(allNull ? 0 : 1);
}

TEST(KnownNameTableStateTest, BeforeTheDefinitionsRunEveryDictIsNull) {
  // A fresh process: no test before this one has filled the table.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(exitWithDictState(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace xda
