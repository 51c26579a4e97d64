#include "foundation/predefined_atoms.h"

#include <array>
#include <cstring>

namespace uft {

namespace {

constexpr std::array<const char*, kPredefinedAtomCount> kTexts = {
#define UFT_ATOM(name, text) text,
#include "foundation/predefined_atoms.inc"
#undef UFT_ATOM
};

// The blocks keep a count this high so that they never fall to 0 in use.
constexpr uint32_t kPredefinedCount = 1000;

constexpr size_t textLength(const char* text) {
  size_t length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

// Each block: the two header words, the atom-index word, the text, its NUL,
// rounded up to the block alignment.
constexpr size_t blockStorage(const char* text) {
  size_t bytes = sizeof(Block) + kStringAtomIndexSize + textLength(text) + 1;
  return (bytes + alignof(Block) - 1) / alignof(Block) * alignof(Block);
}

constexpr size_t totalStorage() {
  size_t total = 0;
  for (const char* text : kTexts) total += blockStorage(text);
  return total;
}

// Static storage for every block, zero until the runtime prepares it, so the
// blocks never need the allocator and never leak across a reload.
alignas(Block) unsigned char g_storage[totalStorage()];
// Block address of each atom, by identifier - 1.
std::array<Block*, kPredefinedAtomCount> g_blocks;

}  // namespace

void preparePredefinedAtoms() {
  unsigned char* cursor = g_storage;
  for (size_t i = 0; i < kTexts.size(); ++i) {
    size_t length = textLength(kTexts[i]);
    Block* block = reinterpret_cast<Block*>(cursor);
    block->header = Block::makeHeader(kKindASCII, kPredefinedCount);
    block->second = kStringAtomIndexSize + length + 1;
    *stringAtomIndexSlot(block) = 0;
    std::memcpy(stringBytes(block), kTexts[i], length + 1);
    g_blocks[i] = block;
    cursor += blockStorage(kTexts[i]);
  }
}

Block* predefinedAtomBlock(AtomIndex id) { return g_blocks[id - 1]; }

Value predefinedAtom(AtomIndex id) { return Value::fromBlock(g_blocks[id - 1]); }

uintptr_t predefinedAtomBareWord(AtomIndex id) { return Value::wordOfBlock(g_blocks[id - 1]); }

const char* predefinedAtomText(AtomIndex id) { return kTexts[id - 1]; }

}  // namespace uft
