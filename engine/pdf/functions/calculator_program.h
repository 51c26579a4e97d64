#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/functions/calculator.h"

namespace quorrin::pdf {

// A calculator program compiled once into a flat list of register
// instructions, for the programs whose operand kinds and stack depths are
// known before they run on each way through their conditionals (the inputs
// are always reals): every operand slot becomes a register, stack
// operations (pop, exch, dup, copy, index, roll of literal counts) move
// nothing at run time, and no operand carries a kind.
// Where a value would make the operand-stack machine raise an error or
// change an operand's kind (an integer sum that overflows, a division that
// overflows, ...), run() gives up and the caller evaluates with the machine,
// which then does exactly what it always does. The results are those of the
// machine, bit for bit (but for the sign of a NaN, which the compiler may
// take from either operand of a sum). Operations on constants are worked
// out when compiling, and the short ways of a conditional are both run, one
// result picked, so that most programs have no jumps: those also run each
// instruction over a row of points at once.
class CalculatorProgram {
 public:
  // One machine word of a register: a real, an integer or a boolean (0/1).
  union Word {
    float real;
    int32_t integer;
  };

  enum class Code : uint8_t;
  struct Instruction;

  // The program of `procedure` for `inputs` real inputs and `outputs`
  // numeric results, or null when an operand's kind or a count of copy,
  // index or roll is not known before running, when the machine would raise
  // on every input, or when the program is too large or has more than eight
  // conditionals whose ways leave different operands on one way through it.
  [[nodiscard]] static std::unique_ptr<CalculatorProgram> compile(const CalculatorProcedure& procedure, uint32_t inputs,
                                                                  uint32_t outputs);

  CalculatorProgram(const CalculatorProgram&) = delete;
  CalculatorProgram& operator=(const CalculatorProgram&) = delete;
  ~CalculatorProgram();

  // Bytes held, the row registers included (allocated by the first row run).
  [[nodiscard]] size_t footprint() const;

  // Input i for the next run.
  void setInput(uint32_t i, float value) { m_registers[i].real = value; }
  // Runs the instructions; false when a value needs the operand-stack
  // machine. Runs of one program must not overlap.
  [[nodiscard]] bool run();
  // Output i of the last run that succeeded.
  [[nodiscard]] float output(uint32_t i) const { return m_registers[m_outputs[i]].real; }

  // Most points of one row run.
  static constexpr size_t kLanes = 64;
  // Whether runRow serves the program: it has no jumps (conditionals whose
  // ways are both run count as none) and not too many registers.
  [[nodiscard]] bool runsRows() const { return m_runsRows; }
  // Runs the instructions once for `count` (at most kLanes) points: point p
  // reads its inputs from input + p * inputStep and writes its outputs to
  // output + p * outputStep (in floats). gaveUp[p] is set for the points
  // that need the operand-stack machine, whose outputs are of no use.
  void runRow(const float* input, size_t inputStep, float* output, size_t outputStep, size_t count, uint8_t* gaveUp);
  // The inputs of point p of the last row run, kRowInputStride bytes apart
  // (a copy, whatever the row's output overwrote).
  [[nodiscard]] const float* rowInput(size_t point) const { return &m_lanes[point].real; }
  static constexpr size_t kRowInputStride = kLanes * sizeof(Word);

 private:
  class Compiler;

  CalculatorProgram() = default;

  // Most registers of a program that runs rows (kLanes words each).
  static constexpr size_t kMaxRowRegisters = 256;

  std::vector<Instruction> m_code;
  // The inputs, the outputs (reals), then the constants (set once) and every
  // computed value.
  std::vector<Word> m_registers;
  std::vector<uint32_t> m_outputs;
  uint32_t m_inputs = 0;
  bool m_runsRows = false;
  // kLanes words for each register, register by register, for row runs.
  std::vector<Word> m_lanes;
};

}  // namespace quorrin::pdf
