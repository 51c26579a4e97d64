#pragma once

namespace layout {

class FlowProcessor;
class LayoutContext;

// One of the stack of workers that lay out a flow over its layout context.
// The flow driver steps the top processor until the stack is empty or a
// region is full; a step pushes a child processor, asks to keep running,
// or returns done. The driver sets context, owner and next when it pushes.
class Processor {
 public:
  Processor() = default;
  Processor(const Processor&) = delete;
  Processor& operator=(const Processor&) = delete;
  virtual ~Processor() = default;

  // One layout step.
  virtual void process() = 0;
  // Pops the context frames this processor pushed.
  virtual void unwindContext() = 0;
  // Copies the resumable fields aside at a checkpoint, and back on a rewind.
  virtual void saveState() = 0;
  virtual void restoreState() = 0;
  // The region ends here: close the piece of the box laid out so far.
  virtual void closeAtBreak() = 0;
  // The layout continues in a new region: open the next piece there.
  virtual void resume() = 0;
  // The flow drops the processor to go back to its checkpoint: hand the
  // flow what the layout from there may take over.
  virtual void leaveAtRewind() {}

  [[nodiscard]] LayoutContext* context() const { return m_context; }
  [[nodiscard]] FlowProcessor* owner() const { return m_owner; }
  [[nodiscard]] Processor* next() const { return m_next; }

 private:
  friend class FlowProcessor;

  LayoutContext* m_context = nullptr;
  FlowProcessor* m_owner = nullptr;
  Processor* m_next = nullptr;
};

}  // namespace layout
