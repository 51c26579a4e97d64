#pragma once

#include <cstdint>
#include <string_view>

#include "pdf/store/object.h"

namespace quorrin {
class AppContext;
struct ErrorRecord;
class InputStream;
}

namespace quorrin::pdf::content {

// A name, string, array or dictionary operand of a content operator: the slot
// on the operand stack (or inside an operand array) and the context errors are
// raised on. Valid until the operand stack is emptied after the operator.
class OperandView {
 public:
  OperandView(const store::Slot& slot, AppContext& context) : m_slot(&slot), m_context(&context) {}

  [[nodiscard]] store::ObjectType type() const { return m_slot->type; }
  [[nodiscard]] const store::Slot& slot() const { return *m_slot; }
  [[nodiscard]] AppContext& context() const { return *m_context; }
  // The bytes of a name or string; runtime code 2 for any other type.
  [[nodiscard]] std::string_view text() const;
  // Element count of an array or dictionary slot count; runtime code 2 for
  // another type.
  [[nodiscard]] uint32_t count() const;
  // Element `i` of an array; runtime code 2 for another type or an index at
  // or beyond the count.
  [[nodiscard]] OperandView element(uint32_t i) const;
  // Element `i` of an array as a float (integers and boxed integers
  // converted); runtime code 2 for any other element.
  [[nodiscard]] float numberAt(uint32_t i) const;

 private:
  const store::Slot* m_slot;
  AppContext* m_context;
};

// The sink of the content operators: the content keyword handlers pop and
// check the operands of each operator and call one of these operations. Each
// answers 1 to let the tokenizer go on or 0 to pause the parse after this
// operator. Matrices are six floats [a b c d e f] in operand order.
class OperatorTable {
 public:
  virtual int saveState() = 0;                                 // q
  virtual int restoreState() = 0;                              // Q
  virtual int concatMatrix(const float* matrix) = 0;           // cm
  virtual int setLineWidth(float width) = 0;                   // w
  virtual int setLineCap(int32_t cap) = 0;                     // J
  virtual int setLineJoin(int32_t join) = 0;                   // j
  virtual int setMiterLimit(float limit) = 0;                  // M
  virtual int setDash(const OperandView& array, float phase) = 0;  // d
  virtual int setRenderingIntent(const OperandView& name) = 0;     // ri
  virtual int setFlatness(float flatness) = 0;                 // i
  virtual int setExtGState(const OperandView& name) = 0;       // gs
  virtual int moveTo(float x, float y) = 0;                    // m
  virtual int lineTo(float x, float y) = 0;                    // l
  virtual int curveTo(float x1, float y1, float x2, float y2, float x3, float y3) = 0;  // c
  virtual int curveToV(float x2, float y2, float x3, float y3) = 0;                    // v
  virtual int curveToY(float x1, float y1, float x3, float y3) = 0;                    // y
  virtual int closePath() = 0;                                 // h
  virtual int rectangle(float x, float y, float width, float height) = 0;  // re
  virtual int paintXObject(const OperandView& name) = 0;       // Do
  // BI ... ID: the inline image dictionary and the content input at the first
  // data byte; the operation consumes the data and the "EI" after it.
  virtual int inlineImage(const OperandView& dictionary, InputStream& input) = 0;
  virtual int paintShading(const OperandView& name) = 0;       // sh
  virtual int clip(int32_t evenOdd) = 0;                       // W, W*
  // fillMode: 0 nonzero winding, 1 even-odd, 2 no fill.
  virtual int paintPath(int32_t stroke, int32_t fillMode) = 0;  // S s f F f* B B* b b* n
  virtual int setColorSpace(int32_t stroke, const OperandView& name) = 0;  // cs, CS
  // family: 0 gray, 1 RGB, 2 CMYK. The components are on `operands`.
  virtual int setDeviceColor(store::ObjectStack& operands, int32_t family, int32_t stroke) = 0;
  virtual int setColor(store::ObjectStack& operands, int32_t stroke, int32_t nameAllowed) = 0;
  virtual int beginText() = 0;                                 // BT
  virtual int endText() = 0;                                   // ET
  virtual int setCharSpacing(float value) = 0;                 // Tc
  virtual int setWordSpacing(float value) = 0;                 // Tw
  virtual int setHorizontalScaling(float scale) = 0;           // Tz, as a fraction
  virtual int setLeading(float value) = 0;                     // TL
  virtual int setFont(float size, const OperandView& name) = 0;  // Tf
  virtual int setTextRenderMode(int32_t mode) = 0;             // Tr
  virtual int setTextRise(float value) = 0;                    // Ts
  virtual int moveText(float tx, float ty) = 0;                // Td
  virtual int moveTextSetLeading(float tx, float ty) = 0;      // TD
  virtual int setTextMatrix(const float* matrix) = 0;          // Tm
  virtual int nextLine() = 0;                                  // T*
  virtual int showText(const OperandView& string) = 0;         // Tj
  virtual int showTextArray(const OperandView& array) = 0;     // TJ
  virtual int nextLineShowText(const OperandView& string) = 0;  // '
  virtual int nextLineShowTextSpaced(const OperandView& string, float aw, float ac) = 0;  // "
  // BMC, BDC, MP, DP: `tag` and `properties` may be null.
  virtual int beginMarkedContent(const OperandView* tag, const OperandView* properties) = 0;
  virtual int endMarkedContent() = 0;                          // EMC, and after MP and DP

  // An operator (or an unknown keyword) raised `error`: true when the parse
  // goes on after it, with what it recorded undone and its operands
  // dropped; false when the error ends the parse. The base ends it.
  virtual bool dropOperator(const ErrorRecord& error);

 protected:
  OperatorTable() = default;
  OperatorTable(const OperatorTable&) = default;
  OperatorTable& operator=(const OperatorTable&) = default;
  ~OperatorTable() = default;
};

}  // namespace quorrin::pdf::content
