/*
 * Turns the rows of vocabulary_names.inc into the process-wide table of name records and expansion
 * rules. The include is expanded once for names and once for rules, and compile-time checks prove
 * the ordering that the constructor relies on. The constructor then joins the two lists in a
 * single pass, giving each record a pointer to its run of rules. Lookups index the finished table
 * directly.
 */
#include "vocabulary/known_name_table.h"

#include <array>
#include <iterator>

#include "foundation/predefined_atoms.h"
#include "foundation/string.h"

namespace xda {
namespace {

struct NameRow {
  uint32_t index;
  VocabularyNamespace space;
  uft::AtomIndex localName;  // 0: not a predefined atom, see localText
  const char* localText;     // null: reserved index
  uint32_t flags;
  HandlerKind handler;
};

constexpr NameRow kNameRows[] = {
#define VOCAB_NAME(index, constant, space, local, localText, flags, handler) \
  {index, VocabularyNamespace::space, local, localText, flags, handler},
#define VOCAB_RESERVED_NAME(index) \
  {index, VocabularyNamespace::kNoNamespace, 0, nullptr, 0, HandlerKind::kNone},
#include "vocabulary/vocabulary_names.inc"
#undef VOCAB_NAME
#undef VOCAB_RESERVED_NAME
};
static_assert(std::size(kNameRows) == kKnownNameCount, "one row per record");

// The row's position must equal its index, since rules are matched to records in row order.
constexpr bool rowsInIndexOrder() {
  for (uint32_t i = 0; i < std::size(kNameRows); ++i) {
    if (kNameRows[i].index != i) return false;
  }
  return true;
}
static_assert(rowsInIndexOrder(), "rows are listed by index");

struct RuleRow {
  uint32_t record;
  int32_t mode;
  int32_t contentMode;
  NameId target;
  uint32_t ruleFlags;
  uint32_t resultFlags;
};

constexpr RuleRow kRuleRows[] = {
#define VOCAB_RULE(record, mode, contentMode, target, ruleFlags, resultFlags) \
  {record, mode, contentMode, target, ruleFlags, resultFlags},
#include "vocabulary/vocabulary_names.inc"
#undef VOCAB_RULE
};
constexpr size_t kRuleCount = std::size(kRuleRows);

constexpr bool rulesGroupedByRecord() {
  for (size_t i = 1; i < kRuleCount; ++i) {
    if (kRuleRows[i].record < kRuleRows[i - 1].record) return false;
  }
  for (const RuleRow& row : kRuleRows) {
    // Keeps a rule from naming a record outside the table, which the constructor's pass would
    // never reach.
    if (row.record >= kKnownNameCount || !isKnownNameId(row.target)) return false;
  }
  return true;
}
static_assert(rulesGroupedByRecord(), "each record's rules are one run, targets are known names");

// The table: every record and, in one array, every record's rules. Built on
// first use; at exit the rules' Values and transformers go first, then the
// records' Values from the last record to the first.
class KnownNameTable {
 public:
  KnownNameTable() {
    for (size_t i = 0; i < kRuleCount; ++i) {
      const RuleRow& row = kRuleRows[i];
      ExpansionRule& rule = m_rules[i];
      rule.mode = row.mode;
      rule.contentMode = row.contentMode;
      rule.target = row.target;
      rule.ruleFlags = row.ruleFlags;
      rule.resultFlags = row.resultFlags;
      // The destructor calls destroy() on every rule, including those that never get a
      // transformer, so the pointer needs a defined start value.
      rule.transformer.object = nullptr;
    }
    size_t nextRule = 0;
    for (const NameRow& row : kNameRows) {
      KnownNameRecord& record = m_records[row.index];
      if (row.localText != nullptr) {
        record.qualifiedName =
            makeName(row.space, row.localName != 0 ? uft::predefinedAtom(row.localName)
                                                   : uft::String::atomFromCString(row.localText));
      }
      record.flags = row.flags;
      record.handler = row.handler;
      record.ruleCount = 0;
      record.rules = nullptr;
      // nextRule only moves forward, which works because both lists ascend by record. If the rules
      // began with records 5, 5 and 9, record 5 would get &m_rules[0] with count 2 and record 9
      // &m_rules[2] with count 1.
      while (nextRule < kRuleCount && kRuleRows[nextRule].record == row.index) {
        if (record.rules == nullptr) record.rules = &m_rules[nextRule];
        ++record.ruleCount;
        ++nextRule;
      }
    }
  }

  // The rules' transformers go first; the Values then go with their
  // records, last member first.
  ~KnownNameTable() {
    for (ExpansionRule& rule : m_rules) rule.transformer.destroy();
  }

  // Records point into this object's own m_rules, so a copy's records would still refer to the
  // original's rules.
  KnownNameTable(const KnownNameTable&) = delete;
  KnownNameTable& operator=(const KnownNameTable&) = delete;

  KnownNameRecord& record(uint32_t index) { return m_records[index]; }

 private:
  // Declared before m_rules so that it is destroyed after it.
  std::array<KnownNameRecord, kKnownNameCount> m_records{};
  std::array<ExpansionRule, kRuleCount> m_rules{};
};

KnownNameTable& table() {
  static KnownNameTable instance;
  return instance;
}

}  // namespace

KnownNameRecord& knownNameRecordAt(uint32_t index) { return table().record(index); }

const KnownNameRecord* knownNameRecord(NameId id) {
  // The test bounds the index: 0x1db01 gives record 475, while 0x1dc01, the first document name,
  // gives null.
  if (!isKnownNameId(id)) return nullptr;
  return &table().record(nameIndexOf(id));
}

const ExpansionRule* ruleForMode(const KnownNameRecord& record, int32_t mode) {
  // With several rules for one mode, the earliest row wins, so row order within a record matters.
  for (int32_t i = 0; i < record.ruleCount; ++i) {
    if (record.rules[i].mode == mode) return &record.rules[i];
  }
  return nullptr;
}

}  // namespace xda
