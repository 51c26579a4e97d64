/*
 * Hangs child runs on a run and ties them to its boundary entries through a lazily made record of
 * three slots, each a child run with a position in it. Slot values go in as source tags, and
 * resolveAttachmentPositions later rewrites them in place as entry indices. A placement result is
 * then stored on the same record and can be read back until it is cleared or a slot of that record
 * is set again.
 */
#include "text/text_run_attachments.h"

#include <cstring>

#include "text/text_run.h"
#include "text/text_run_internal.h"

namespace mtext::cts {
namespace {

using R = RunRecords;

// Searches the tags of an attached run for the first character-start entry
// with the tag.
int32_t boundaryOfTag(const TextRun* attached, int32_t tag) {
  // Runs through the entry after the last item, so a tag at the end of the text is found too. The
  // first match wins.
  for (int32_t k = 0; k <= TextRun::itemCount(attached); ++k) {
    uint32_t v = TextRun::boundaryValue(attached, k);
    // Entries made by splitting an item have value 0; without the character-start test they would
    // match tag 0.
    if (boundaryCharacterStart(v) != 0 && boundaryTag(v) == tag) return k;
  }
  return -1;
}

}  // namespace

ChildRunNode* RunAttachments::addChildRun(TextRun* run, int32_t paragraphLevel) {
  Client* client = TextRun::client(run);
  auto* node = static_cast<ChildRunNode*>(client->allocate(client, sizeof(ChildRunNode)));
  if (node == nullptr) {
    TextRun::setError(run, kRunChildNodeFailed);
    return nullptr;
  }
  *node = ChildRunNode{};
  node->run = TextRun::create(client, R::statusWord(run), paragraphLevel);
  R::pushChild(run, node);
  return node;
}

AttachmentRecord* RunAttachments::boundaryAttachmentRecord(const TextRun* run, int32_t i) {
  return R::boundary(run, i).attachment;
}

ChildRunNode* RunAttachments::childRunNode(const TextRun* run, const void* record) {
  for (ChildRunNode* node = TextRun::childRuns(run); node != nullptr; node = node->next) {
    // A null record, as an empty slot holds, matches no node, not even one whose run is null.
    if (node->run == record && record != nullptr) return node;
  }
  return nullptr;
}

void RunAttachments::setBoundaryAttachment(TextRun* run, int32_t i, int32_t slot, void* record,
                                           int32_t value) {
  if (slot < 0 || slot > 2) return;
  AttachmentRecord*& a = R::boundary(run, i).attachment;
  if (a == nullptr) {
    Client* client = TextRun::client(run);
    a = static_cast<AttachmentRecord*>(client->allocate(client, sizeof(AttachmentRecord)));
    if (a == nullptr) {
      TextRun::setError(run, kRunAttachmentFailed);
      return;
    }
    // Zeroed so that the slots not set here read as empty.
    std::memset(a, 0, sizeof *a);
  }
  a->slotRecord[slot] = record;
  a->slotValue[slot] = value;
  // Changing a slot drops the placement found for the old contents.
  a->placed = 0;
  if (slot != 2) return;
  // With slot 0 set at entry 2 and slot 2 now set at entry 5, items 4, 3 and 2 are marked. Without
  // an earlier slot 0 the marking reaches item 0.
  for (int32_t j = i - 1; j >= 0; --j) {
    TextRun::setItemInAnnotation(run, j, 1);
    const AttachmentRecord* before = R::boundary(run, j).attachment;
    if (before != nullptr && before->slotRecord[0] != nullptr) break;
  }
}

int32_t RunAttachments::boundaryAttachment(const TextRun* run, int32_t i, int32_t slot,
                                           int32_t exact, void** out) {
  const AttachmentRecord* a = R::boundary(run, i).attachment;
  if (a == nullptr || slot < 0 || slot > 2) return -1;
  for (int32_t s : {slot, 1}) {
    if (a->slotRecord[s] != nullptr) {
      if (out != nullptr) *out = a->slotRecord[s];
      return a->slotValue[s];
    }
    if (exact != 0) break;
  }
  return -1;
}

void* RunAttachments::boundaryChildRun(const TextRun* run, int32_t i, int32_t* start,
                                       int32_t* placedEnd, float* placedOffset) {
  const AttachmentRecord* a = R::boundary(run, i).attachment;
  // The out parameters stay untouched when null is returned.
  if (a == nullptr || a->placed == 0) return nullptr;
  int32_t slot = a->slotRecord[0] != nullptr ? 0 : 1;
  *start = a->slotValue[slot];
  *placedEnd = a->placedEnd;
  *placedOffset = a->placedOffset;
  return a->slotRecord[slot];
}

void RunAttachments::setAttachmentResult(TextRun* run, int32_t i, int32_t placedEnd,
                                         float placedOffset) {
  AttachmentRecord* a = R::boundary(run, i).attachment;
  if (a == nullptr) return;
  a->placed = 1;
  a->placedEnd = placedEnd;
  a->placedOffset = placedOffset;
}

void RunAttachments::clearAttachmentResult(TextRun* run, int32_t i) {
  AttachmentRecord* a = R::boundary(run, i).attachment;
  if (a != nullptr) a->placed = 0;
}

// Call once per set of tags: a second pass would take the indices for tags. If the child's entries
// carry tags 10, 11 and 12, a slot value of 12 becomes 2.
void RunAttachments::resolveAttachmentPositions(TextRun* run) {
  if (TextRun::childRuns(run) == nullptr) return;
  for (int32_t i = 0; i <= TextRun::itemCount(run); ++i) {
    AttachmentRecord* a = R::boundary(run, i).attachment;
    if (a == nullptr) continue;
    for (int32_t s = 0; s < 3; ++s) {
      if (a->slotRecord[s] == nullptr) continue;
      // A tag that no entry of the attached run carries is left as it is.
      int32_t k = boundaryOfTag(static_cast<const TextRun*>(a->slotRecord[s]), a->slotValue[s]);
      if (k >= 0) a->slotValue[s] = k;
    }
  }
}

}  // namespace mtext::cts
