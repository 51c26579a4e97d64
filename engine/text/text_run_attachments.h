#pragma once

#include <cstdint>

// Child runs of a run (annotations such as ruby text) and their attachment
// to the run's boundary entries: each entry may carry an attachment record
// with three slots {child run, position} and the placement found for it.
namespace mtext::cts {

class TextRun;
struct ChildRunNode;
struct AttachmentRecord;

class RunAttachments {
 public:
  // A new empty child run pushed on the child list, owned by the run; null
  // after an error.
  static ChildRunNode* addChildRun(TextRun* r, int32_t paragraphLevel);
  // Sets slot 0 to 2 of boundary i's attachment (made on first use; a slot
  // outside does nothing). Slot 2 marks the items back to the previous
  // slot-0 attachment as annotated.
  static void setBoundaryAttachment(TextRun* r, int32_t i, int32_t slot, void* record,
                                    int32_t value);
  // The value of the slot (or slot 1 when it is empty and exact is 0) and
  // its record in *out; -1 when none.
  static int32_t boundaryAttachment(const TextRun* r, int32_t i, int32_t slot, int32_t exact,
                                    void** out);
  static AttachmentRecord* boundaryAttachmentRecord(const TextRun* r, int32_t i);
  // The node of the run's child list that holds the attached record (a
  // child run); null when none does.
  static ChildRunNode* childRunNode(const TextRun* r, const void* record);
  // The placed child run of boundary i with its start, end and offset; null
  // when nothing was placed there.
  static void* boundaryChildRun(const TextRun* r, int32_t i, int32_t* start, int32_t* placedEnd,
                                float* placedOffset);
  static void setAttachmentResult(TextRun* r, int32_t i, int32_t placedEnd, float placedOffset);
  static void clearAttachmentResult(TextRun* r, int32_t i);
  // Turns the source tags of the slots into entry indices of their runs,
  // when the run has child runs.
  static void resolveAttachmentPositions(TextRun* r);
};

}  // namespace mtext::cts
