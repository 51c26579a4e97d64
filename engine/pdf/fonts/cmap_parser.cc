/*
 * Executes a CMap program by collecting operands on a stack and letting operators consume them to
 * fill the target's trie, in which a code is walked byte by byte from the root. The base tokenizer
 * drives the run and calls back into keyword and syntaxError. Begin words only store a section
 * count; the work is done at the end word, when the section's operands are on the stack. A handler
 * that raises on a malformed operand does not take back the entries it has already made.
 */
#include "pdf/fonts/cmap_parser.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "pdf/fonts/compressed_cmap.h"
#include "pdf/fonts/embedded_cmap.h"
#include "pdf/fonts/predefined_cmaps.h"
#include "pdf/store/object.h"
#include "runtime/error_record.h"
#include "runtime/input_stream.h"
#include "runtime/segmented_stack.h"

namespace quorrin::pdf::text {

namespace {

using store::ObjectType;
using store::Slot;

enum class Op {
  kBeginSection,
  kEndCodespaceRange,
  kEndCidChar,
  kEndRange,
  kEndBfChar,
  kEndNotdefRange,
  kUseCMap,
  kDef,
  kClear,
  kPopTwo,
  kPopOne,
  kIgnore,
};

struct CMapKeyword {
  std::string_view word;
  Op op;
};

// endcidrange and endbfrange share an operation because endRange tells the two apart by the type
// of each destination; endnotdefrange needs its own since its CID does not rise along the range.
constexpr std::array<CMapKeyword, 25> kKeywords{{
    {"begincodespacerange", Op::kBeginSection}, {"beginbfchar", Op::kBeginSection},
    {"beginbfrange", Op::kBeginSection},        {"begincidchar", Op::kBeginSection},
    {"begincidrange", Op::kBeginSection},       {"beginnotdefchar", Op::kBeginSection},
    {"beginnotdefrange", Op::kBeginSection},    {"endcodespacerange", Op::kEndCodespaceRange},
    {"endcidchar", Op::kEndCidChar},            {"endnotdefchar", Op::kEndCidChar},
    {"endcidrange", Op::kEndRange},             {"endbfrange", Op::kEndRange},
    {"endbfchar", Op::kEndBfChar},              {"endnotdefrange", Op::kEndNotdefRange},
    {"usecmap", Op::kUseCMap},                  {"def", Op::kDef},
    {"end", Op::kClear},                        {"findresource", Op::kPopTwo},
    {"defineresource", Op::kPopOne},            {"dict", Op::kPopOne},
    {"dup", Op::kPopOne},                       {"CIDSystemInfo", Op::kIgnore},
    {"CMapName", Op::kIgnore},                  {"begin", Op::kIgnore},
    {"begincmap", Op::kIgnore},
}};
// Words that only close what the program opened.
constexpr std::array<std::string_view, 3> kIgnoredToo{{"currentdict", "endcmap", "pop"}};

constexpr size_t kMaxCodeBytes = 4;
// Codes one range may cover: a range over more is no CMap a font needs and
// would only tie up the machine.
constexpr uint64_t kMaxRangeCodes = 1u << 20;

uint32_t bigEndian(std::string_view bytes) {
  uint32_t value = 0;
  for (char byte : bytes) value = (value << 8) | static_cast<uint8_t>(byte);
  return value;
}

void checkCodeLength(std::string_view code) {
  if (code.empty() || code.size() > kMaxCodeBytes) raiseMalformedData();
}

// The first n bytes of both bounds of a range, n the shorter length (1 to
// 4 bytes, else runtime code 2).
void trimToCommonLength(std::string_view& low, std::string_view& high) {
  size_t n = std::min(low.size(), high.size());
  low = low.substr(0, n);
  high = high.substr(0, n);
  checkCodeLength(low);
}

// The number of codes in the rectangle between two bounds of equal length.
uint64_t rectangleSize(std::string_view low, std::string_view high) {
  // <8140> to <9FFC> counts (0x9F - 0x81 + 1) * (0xFC - 0x40 + 1) = 31 * 189 = 5859 codes. A
  // position whose high byte is below its low byte makes the product 0, and four full positions
  // give 2^32, hence the 64-bit total.
  uint64_t codes = 1;
  for (size_t i = 0; i < low.size(); ++i) {
    int span = static_cast<uint8_t>(high[i]) - static_cast<uint8_t>(low[i]) + 1;
    codes *= static_cast<uint64_t>(std::max(span, 0));
  }
  return codes;
}

const Slot& integerSlot(const Slot& slot) {
  if (slot.type != ObjectType::kInteger) raiseMalformedData();
  return slot;
}

}  // namespace

CMapParser::CMapParser(EmbeddedCMap& target) : Tokenizer(target.context()), m_target(target) {}

void CMapParser::run(BlockStream& program) {
  // Operands and their strings are given back when the program ends.
  TransientHeapMark mark(context().transientHeap());
  InputStream in(program);
  store::ObjectStack operands(context().transientHeap(), 10);
  Tokenizer::run(in, operands, 0, 0);
}

int CMapParser::keyword(std::string_view word) {
  auto found = std::find_if(kKeywords.begin(), kKeywords.end(),
                            [&](const CMapKeyword& k) { return k.word == word; });
  if (found == kKeywords.end()) {
    if (std::find(kIgnoredToo.begin(), kIgnoredToo.end(), word) != kIgnoredToo.end()) return 1;
    // The base class may report the word through syntaxError; the flag tells that method the word
    // is already consumed. It is cleared here as well because the base class may also accept the
    // word without a report.
    m_readingWord = true;
    const int answer = Tokenizer::keyword(word);
    m_readingWord = false;
    return answer;
  }
  store::ObjectStack& operands = stack();
  switch (found->op) {
    // endCidChar and endNotdefRange loop by this count; the other mapping end operators go by the
    // number of operands on the stack.
    case Op::kBeginSection: m_sectionCount = operands.popInteger(); break;
    case Op::kEndCodespaceRange: endCodespaceRange(); break;
    case Op::kEndCidChar: endCidChar(); break;
    case Op::kEndRange: endRange(); break;
    case Op::kEndBfChar: endBfChar(); break;
    case Op::kEndNotdefRange: endNotdefRange(); break;
    case Op::kUseCMap: useCMap(); break;
    case Op::kDef: define(); break;
    case Op::kClear: operands.clear(); break;
    case Op::kPopTwo: operands.pop(); operands.pop(); break;
    case Op::kPopOne: operands.pop(); break;
    case Op::kIgnore: break;
  }
  return 1;
}

int CMapParser::syntaxError(int kind) {
  if (kind != 0) return Tokenizer::syntaxError(kind);
  // A word no operator has (a misspelt one, a piece of a name written with
  // spaces) has been read already; a byte that starts no token is passed.
  if (std::exchange(m_readingWord, false)) return 1;
  return skip(1);
}

std::string_view CMapParser::stringOf(const Slot& slot) {
  if (slot.type != ObjectType::kString) raiseMalformedData();
  return store::cellText(slot);
}

uintptr_t& CMapParser::codeEntry(std::string_view code) {
  checkCodeLength(code);
  CMapNode* node = &m_target.root();
  // Stops one byte short: for <8140> the root's entry 0x81 leads to a child with one byte left,
  // and that child's entry 0x40 is returned.
  for (size_t i = 0; i + 1 < code.size(); ++i) {
    uint8_t byte = static_cast<uint8_t>(code[i]);
    node = &m_target.child(node->entries[byte], *node, static_cast<uint32_t>(code.size() - 1 - i));
  }
  return node->entries[static_cast<uint8_t>(code.back())];
}

template <typename Assign>
void CMapParser::forEachCode(std::string_view low, std::string_view high, Assign assign) {
  // The cut comes first because rectangleSize and the walk index both bounds by the length of low.
  trimToCommonLength(low, high);
  if (rectangleSize(low, high) > kMaxRangeCodes) raiseError(makeError(kRuntimeDomain, kLimitExceeded));
  forEachCodeFrom(m_target.root(), low, high, 0, assign);
}

template <typename Assign>
bool CMapParser::forEachCodeFrom(CMapNode& node, std::string_view low, std::string_view high,
                                 size_t depth, Assign& assign) {
  uint32_t first = static_cast<uint8_t>(low[depth]);
  uint32_t last = static_cast<uint8_t>(high[depth]);
  bool innermost = depth + 1 == low.size();
  // The counter is wider than a byte so that the loop ends when last is 0xFF. A first above last
  // visits nothing, which matches the 0 in rectangleSize.
  for (uint32_t byte = first; byte <= last; ++byte) {
    if (innermost) {
      if (!assign(node.entries[byte])) return false;
      continue;
    }
    CMapNode& next = m_target.child(node.entries[byte], node,
                                    static_cast<uint32_t>(low.size() - 1 - depth));
    if (!forEachCodeFrom(next, low, high, depth + 1, assign)) return false;
  }
  return true;
}

void CMapParser::addCodespace(CMapNode& node, std::string_view low, std::string_view high) {
  uint32_t first = static_cast<uint8_t>(low[0]);
  uint32_t last = static_cast<uint8_t>(high[0]);
  uint32_t more = static_cast<uint32_t>(low.size() - 1);
  // At the last byte of the range the entries become complete codes, holding the node's default
  // value until a mapping replaces it.
  if (more == 0) {
    for (uint32_t byte = first; byte <= last; ++byte) {
      node.entries[byte] = cmapValueEntry(node.defaultValue);
    }
    return;
  }
  if (node.rangeHigh < node.rangeLow) {
    // The first multi-byte range of a node is recorded; its children are
    // made on demand and pre-filled from it.
    node.rangeLow = bigEndian(low);
    node.rangeHigh = bigEndian(high);
    for (uint32_t byte = first; byte <= last; ++byte) node.entries[byte] = cmapMarkerEntry(more);
    return;
  }
  // The node's one record is taken, so further ranges are built out at once: after <8140> to
  // <9FFC>, <E040> to <FCFC> gives each byte 0xE0 to 0xFC a child and opens 0x40 to 0xFC in it.
  for (uint32_t byte = first; byte <= last; ++byte) {
    node.entries[byte] = cmapMarkerEntry(more);
    addCodespace(m_target.child(node.entries[byte], node, more), low.substr(1), high.substr(1));
  }
}

void CMapParser::endCodespaceRange() {
  store::ObjectStack& operands = stack();
  if (operands.count() % 2 != 0) raiseMalformedData();
  StackReader<Slot> reader(operands);
  for (uint32_t i = 0; i < operands.count(); i += 2) {
    std::string_view low = stringOf(reader.next());
    std::string_view high = stringOf(reader.next());
    trimToCommonLength(low, high);
    if (bigEndian(high) < bigEndian(low)) raiseMalformedData();
    const bool everyCode = std::all_of(low.begin(), low.end(), [](char b) { return b == 0; }) &&
                           std::all_of(high.begin(), high.end(), [](char b) { return static_cast<uint8_t>(b) == 0xFF; });
    // <000000> to <FFFFFF> sets the flag in addition to its trie entries, while <00> to <FF> and
    // <0000> to <FFFF> leave it alone.
    if (everyCode && low.size() >= 3) m_target.setCatchAllCodespace();
    addCodespace(m_target.root(), low, high);
  }
  operands.clear();
}

void CMapParser::endCidChar() {
  store::ObjectStack& operands = stack();
  // Pairs come off from the newest back, CID before code, so when a code is listed twice its first
  // listing is written last and stays. The code is popped only after its bytes have served as the
  // path.
  for (int32_t i = 0; i < m_sectionCount; ++i) {
    uint32_t cid = static_cast<uint32_t>(operands.popInteger());
    if (operands.empty()) raiseMalformedData();
    codeEntry(stringOf(operands.newest())) = cmapValueEntry(cid);
    operands.pop();
  }
}

void CMapParser::endRange() {
  store::ObjectStack& operands = stack();
  if (operands.count() % 3 != 0) raiseMalformedData();
  StackReader<Slot> reader(operands);
  for (uint32_t i = 0; i < operands.count(); i += 3) {
    std::string_view low = stringOf(reader.next());
    std::string_view high = stringOf(reader.next());
    const Slot& destination = reader.next();
    uint32_t counter = 0;
    switch (destination.type) {
      case ObjectType::kInteger: {
        counter = static_cast<uint32_t>(store::slotInteger(destination));
        // The CID rises along the rectangle, not with the code's numeric value: <8140> to <8241>
        // with 100 gives 8140, 8141, 8240 and 8241 the CIDs 100 to 103.
        forEachCode(low, high, [&](uintptr_t& entry) {
          entry = cmapValueEntry(counter++);
          return true;
        });
        break;
      }
      case ObjectType::kString: {
        std::string_view bytes = store::cellText(destination);
        forEachCode(low, high, [&](uintptr_t& entry) {
          m_target.storeString(entry, bytes, counter++);
          return true;
        });
        break;
      }
      case ObjectType::kArray: {
        store::Container& elements = *store::container(destination);
        forEachCode(low, high, [&](uintptr_t& entry) {
          // An array shorter than the range, or an element that is not a string, ends the walk;
          // the remaining codes keep the entries they had.
          if (counter >= elements.slots.count()) return false;
          const Slot& element = store::slotAtIndex(elements, counter++);
          if (element.type != ObjectType::kString) return false;
          m_target.storeString(entry, store::cellText(element), 0);
          return true;
        });
        break;
      }
      // Another type of destination skips this triple without raising, and the following ones are
      // still read.
      default:
        break;
    }
  }
  operands.clear();
}

void CMapParser::endBfChar() {
  store::ObjectStack& operands = stack();
  if (operands.count() % 2 != 0) raiseMalformedData();
  StackReader<Slot> reader(operands);
  for (uint32_t i = 0; i < operands.count(); i += 2) {
    std::string_view code = stringOf(reader.next());
    std::string_view destination = stringOf(reader.next());
    m_target.storeString(codeEntry(code), destination, 0);
  }
  operands.clear();
}

void CMapParser::endNotdefRange() {
  store::ObjectStack& operands = stack();
  for (int32_t i = 0; i < m_sectionCount; ++i) {
    uint32_t cid = static_cast<uint32_t>(operands.popInteger());
    if (operands.count() < 2) raiseMalformedData();
    // With the CID popped, one step down from the top is high and the next is low. Both stay on
    // the stack until the walk ends, as it works on views of their text.
    auto below = operands.top();
    below.advance(-1);
    std::string_view high = stringOf(*below.position);
    below.advance(-1);
    std::string_view low = stringOf(*below.position);
    forEachCode(low, high, [&](uintptr_t& entry) {
      entry = cmapValueEntry(cid);
      return true;
    });
    operands.pop();
    operands.pop();
  }
}

void CMapParser::useCMap() {
  store::ObjectStack& operands = stack();
  const Slot& name = operands.newest();
  if (name.type != ObjectType::kName) raiseMalformedData();
  // Copied, because the operand that holds the text is popped before the lookup.
  std::string nameText(store::cellText(name));
  operands.pop();
  unsigned int size = 0;
  const uint8_t* table = findPredefinedCMap(kCollectionUnknown, nameText.c_str(), size);
  if (table == nullptr) return;
  RCPtr<CompressedCMapStream> used =
      newCounted<CompressedCMapStream>(context(), context(), table, size);
  // A second parser with its own operands and section count writes into the same trie, and it
  // finishes before the next token here is read. CID mappings later in this program therefore
  // replace those of the used CMap.
  CMapParser(m_target).run(*used);
}

void CMapParser::define() {
  store::ObjectStack& operands = stack();
  if (operands.count() >= 2) {
    const Slot& key = operands.newest(1);
    const Slot& value = operands.newest();
    if (key.type == ObjectType::kName && store::cellText(key) == "WMode") {
      // WMode 1 means vertical and any other integer horizontal; a value that is no integer
      // raises.
      m_target.setVertical(store::slotInteger(integerSlot(value)) == 1);
    }
  }
  // Each def empties the whole stack, so operands left over from entries with other keys cannot
  // reach a later mapping.
  operands.clear();
}

}  // namespace quorrin::pdf::text
