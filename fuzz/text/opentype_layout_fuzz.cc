// GSUB/GPOS and GDEF tables: feature selection, lookup plans and the plan
// walk over a short run of glyphs, the walk again with each lookup's start
// glyphs (which must change nothing), ligature carets and 'size'
// parameters. Input: a 16-bit GDEF length, the GDEF
// bytes, one byte choosing GSUB (bit 0 clear) or GPOS (set) and, with bit
// 1, right-to-left items, then the table. Items get advances and ligature
// component numbers so that the attachments have something to work on.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "text/lookup_start_glyphs.h"
#include "text/opentype_layout.h"
#include "text/text_client.h"
#include "text/text_encoding.h"
#include "text/text_run.h"

using namespace mtext::cts;

namespace {

// The items of a walked run (codes, offsets, advances), its end and status.
struct Walked {
  std::vector<int32_t> items;
  int32_t end = 0;
  int32_t status = 0;
  bool operator==(const Walked& o) const { return items == o.items && end == o.end && status == o.status; }
};

// Applies the plan to a run of the glyphs, the status word starting as
// the plan's build left it.
Walked walk(ClientMemory* memory, TableWindow* table, TableWindow* gdef, uint32_t tableTag, const LookupPlan* plan,
            const std::vector<int32_t>& glyphs, int32_t level, int32_t planStatus) {
  Walked walked;
  walked.status = planStatus;
  int32_t runStatus = 0;
  TextRun* run = TextRun::create(heapClient(), &runStatus, 0);
  if (run == nullptr) return walked;
  std::vector<int32_t> codes(glyphs.size(), 'a');
  TextRun::appendText(run, codes.data(), 0, int32_t(codes.size()), nextUtf32, 0);
  for (int32_t i = 0; i < TextRun::itemCount(run); ++i) {
    TextRun::setItemCode(run, i, glyphs[size_t(i)]);
    TextRun::setItemAdjustUnits(run, i, 0, 0, 100 + 50 * (i % 5), 0);
    TextRun::setItemBidiLevel(run, i, level);
    TextRun::setItemLigatureComponent(run, i, i % 3);
  }
  int32_t n = TextRun::itemCount(run);
  walked.end = applyLookupPlan(memory, &walked.status, run, tableTag, table, gdef, plan, 0, n, 0, n, nullptr,
                               nullptr, nullptr);
  for (int32_t i = 0; i < TextRun::itemCount(run); ++i) {
    walked.items.insert(walked.items.end(),
                        {TextRun::itemCode(run, i), TextRun::itemXOffsetUnits(run, i),
                         TextRun::itemYOffsetUnits(run, i), TextRun::itemAdvanceUnits(run, i)});
  }
  TextRun::destroy(run);
  return walked;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  size_t gdefLength = size_t(data[0]) << 8 | data[1];
  if (gdefLength + 3 > size) return 0;
  const uint8_t* gdefBytes = data + 2;
  uint32_t tableTag = (data[2 + gdefLength] & 1) != 0 ? kTagGPOS : kTagGSUB;
  int32_t level = (data[2 + gdefLength] >> 1) & 1;
  const uint8_t* tableBytes = data + 3 + gdefLength;
  size_t tableLength = size - 3 - gdefLength;

  ClientMemory* memory = mallocClientMemory();
  int32_t status = 0;
  TableWindow* table = TableWindow::createOverMemory(memory, &status, tableBytes, int64_t(tableLength), false);
  TableWindow* gdef =
      gdefLength == 0 ? nullptr : TableWindow::createOverMemory(memory, &status, gdefBytes, int64_t(gdefLength), false);
  if (table == nullptr) return 0;

  // Glyphs 0..47 with a few taken from the table bytes, so that coverages hit.
  std::vector<int32_t> glyphs;
  for (int32_t g = 0; g < 48; ++g) glyphs.push_back(g);
  for (size_t i = 0; i + 1 < tableLength && glyphs.size() < 80; i += 37) {
    glyphs.push_back(int32_t(tableBytes[i]) << 8 | tableBytes[i + 1]);
  }
  const uint32_t scripts[] = {makeTag('D', 'F', 'L', 'T'), makeTag('l', 'a', 't', 'n'), makeTag('a', 'r', 'a', 'b')};
  for (uint32_t script : scripts) {
    status = 0;
    FeatureSet* set = FeatureSet::create(memory, &status, table, script, makeTag('d', 'f', 'l', 't'), 1);
    if (set == nullptr) continue;
    std::vector<uint32_t> tags;
    for (uint32_t i = 0; i < set->entryCount && tags.size() < 16; ++i) tags.push_back(set->entries[i].tag);
    LookupPlan* plan = LookupPlan::create(memory, &status, table, set, tags.data(), int32_t(tags.size()));
    if (plan != nullptr) {
      const Walked plain = walk(memory, table, gdef, tableTag, plan, glyphs, level, status);
      // The same walk passing over the glyphs no subtable covers gives the
      // same run, unless the plain walk ran out of its subtable budget.
      std::vector<std::unique_ptr<LookupStartGlyphs>> sets;
      std::vector<const LookupStartGlyphs*> steps;
      {
        LayoutTable layout(table);
        for (int32_t k = 0; k < plan->count; ++k) {
          sets.push_back(LookupStartGlyphs::build(&layout, tableTag, gdef, plan->lookupOffsets[k]));
          steps.push_back(sets.back().get());
        }
      }
      plan->startGlyphs = steps.data();
      const Walked filtered = walk(memory, table, gdef, tableTag, plan, glyphs, level, status);
      plan->startGlyphs = nullptr;
      if (plain.status != kOtNestingLimit && !(plain == filtered)) __builtin_trap();
      LookupPlan::destroy(plan);
    }
    FeatureSet::destroy(set);
  }
  // The read-only queries: carets of a few glyphs, the 'size' parameters.
  if (gdef != nullptr) {
    int32_t carets[8];
    for (size_t k = 0; k < glyphs.size(); k += 7) {
      status = 0;
      ligatureCaretPositions(&status, gdef, uint32_t(glyphs[k]), carets, 8);
    }
  }
  if (tableTag == kTagGPOS) {
    int32_t values[5];
    status = 0;
    sizeFeatureParams(&status, table, nullptr, &values[0], &values[1], &values[2], &values[3], &values[4]);
  }
  if (gdef != nullptr) gdef->destroy();
  table->destroy();
  return 0;
}
