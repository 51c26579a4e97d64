#pragma once

#include <cstdint>
#include <string_view>

#include "pdf/store/tokenizer.h"

namespace quorrin {
class BlockStream;
}

namespace quorrin::pdf::text {

class EmbeddedCMap;
struct CMapNode;

// Runs a CMap program into the trie of an EmbeddedCMap: a PDF tokenizer
// that knows only the CMap operators (codespace, cid, bf and notdef
// mappings, usecmap, WMode) and pushes every other token as an operand.
// Words it does not know and bytes that start no token are read past, and a
// dictionary's contents are read as program tokens (its "def"s included), as
// other readers of these programs do. Malformed operands of the mappings
// raise runtime code 2.
class CMapParser final : public store::Tokenizer {
 public:
  explicit CMapParser(EmbeddedCMap& target);

  // Reads the whole program of `program` into the target.
  void run(BlockStream& program);

 protected:
  int keyword(std::string_view word) override;
  int syntaxError(int kind) override;
  int strayCloser() override { return skip(1); }
  // "<<" (already read): its entries are read as any other tokens, ">>"
  // passed over.
  int beginDictionary(bool /*inlineImage*/) override { return 1; }

 private:
  void endCodespaceRange();
  void endCidChar();
  void endRange();
  void endBfChar();
  void endNotdefRange();
  void useCMap();
  void define();

  // The bytes of a string operand; runtime code 2 for another type.
  [[nodiscard]] static std::string_view stringOf(const store::Slot& slot);
  // The entry of `code`'s last byte, walking (and making) its nodes. Raises
  // runtime code 2 for a code of 0 or more than 4 bytes.
  uintptr_t& codeEntry(std::string_view code);
  // Gives the entry of every code of the rectangle between `low` and `high`
  // (cut to the shorter length; each byte position runs on its own,
  // outermost first) to `assign`, in order, until it answers false. Raises
  // runtime code 1 for a rectangle of more than 2^20 codes.
  template <typename Assign>
  void forEachCode(std::string_view low, std::string_view high, Assign assign);
  template <typename Assign>
  bool forEachCodeFrom(CMapNode& node, std::string_view low, std::string_view high, size_t depth,
                       Assign& assign);
  void addCodespace(CMapNode& node, std::string_view low, std::string_view high);

  EmbeddedCMap& m_target;
  int32_t m_sectionCount = 0;
  // An unknown word is being handed to the object keywords.
  bool m_readingWord = false;
};

}  // namespace quorrin::pdf::text
