/*
 * Turns the text of an XPath expression into a tree of operator, function and step values with a
 * table-driven shift-reduce loop. Tokens are pulled one at a time, the grammar tables choose
 * between shifting and reducing, and each reduction builds or links values by rule number. Values
 * live in numbered cells with a nesting depth beside each, and the parse stack holds only cell
 * numbers, so a rule can hand a part on by returning its number. A location path is a chain of
 * steps held by its last step, with earlier steps linked in as input. The first error message
 * recorded is the one kept.
 */
#include "dom/xpath/parser.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "dom/xpath/axis_step.h"
#include "dom/xpath/expressions.h"
#include "dom/xpath/function_call.h"
#include "dom/xpath/lexer.h"
#include "dom/xpath/operator.h"
#include "dom/xpath/parser_tables.h"
#include "dom/xpath/step.h"
#include "dom/xpath/xpath_internal.h"
#include "foundation/scanner.h"
#include "foundation/string.h"
#include "foundation/value_parsers.h"
#include "foundation/vector.h"

namespace xpath {
namespace {

using uft::Value;
namespace atoms = uft::atoms;
namespace g = grammar;

// Bounds the parse stack, which is a pair of local arrays, so both places that push must check it.
// It does not replace kMaxExpressionDepth: a run of predicates such as a[1][2][3] is folded as it
// is read, which keeps the stack short while the value nests deeper.
constexpr int kStackDepth = 200;
constexpr char kSyntaxError[] = "syntax error";
constexpr char kTooDeep[] = "expression nested too deeply";
// Marks a symbol that carries no value, such as a bracket or an operator sign. A cell holding a
// null Value is different: it counts as a part when depths are computed.
constexpr size_t kNoCell = static_cast<size_t>(-1);

// Terminal of each tokenizer kind that needs no value; -1: none.
int terminalOf(int32_t kind) {
  switch (kind) {
    case Lexer::kSlash: return g::kSlash;
    case Lexer::kLeftParen: return g::kLparen;
    case Lexer::kRightParen: return g::kRparen;
    case Lexer::kLeftBracket: return g::kLbracket;
    case Lexer::kRightBracket: return g::kRbracket;
    case Lexer::kDot: return g::kDot;
    case Lexer::kDotDot: return g::kDotdot;
    case Lexer::kAt: return g::kAt;
    case Lexer::kComma: return g::kComma;
    case Lexer::kMultiply: return g::kMultiply;
    case Lexer::kSlashSlash: return g::kSlashslash;
    case Lexer::kStar: return g::kStar;
    case Lexer::kPipe: return g::kPipe;
    case Lexer::kPlus: return g::kPlus;
    case Lexer::kMinus: return g::kMinus;
    case Lexer::kEqual: return g::kEq;
    case Lexer::kNotEqual: return g::kNe;
    case Lexer::kLess: return g::kLt;
    case Lexer::kLessEqual: return g::kLe;
    case Lexer::kGreater: return g::kGt;
    case Lexer::kGreaterEqual: return g::kGe;
    case Lexer::kAnd: return g::kAnd;
    case Lexer::kOr: return g::kOr;
    case Lexer::kMod: return g::kMod;
    case Lexer::kDiv: return g::kDiv;
    case Lexer::kComment: return g::kComment;
    case Lexer::kText: return g::kText;
    case Lexer::kProcessingInstruction: return g::kPi;
    case Lexer::kNode: return g::kNode;
    default: return -1;
  }
}

// The operator atoms of rules 4 to 16, in rule order.
constexpr uft::AtomIndex kBinaryOperators[] = {
    atoms::k_multiply, atoms::k_div,   atoms::k_mod,          atoms::k_plus,
    atoms::k_minus,    atoms::k_less,  atoms::k_greater,      atoms::k_lessthanequal,
    atoms::k_greaterthanequal,         atoms::k_equal,        atoms::k_notequal,
    atoms::k_and,      atoms::k_or};
// The rule number minus this indexes kBinaryOperators: rule 4 gives multiply, rule 7 plus and rule
// 16 or. Renumbering the grammar means changing the table and this constant together.
constexpr int kFirstBinaryRule = 4;
constexpr int kBinaryRuleCount = static_cast<int>(std::size(kBinaryOperators));
static_assert(kBinaryRuleCount == 13);

constexpr uft::AtomIndex kAxisAtoms[] = {
    atoms::k_ancestor,  atoms::k_ancestor_or_self,   atoms::k_attribute,
    atoms::k_child,     atoms::k_descendant,         atoms::k_descendant_or_self,
    atoms::k_following, atoms::k_following_sibling,  atoms::k_namespace,
    atoms::k_parent,    atoms::k_preceding,          atoms::k_preceding_sibling,
    atoms::k_self};
// Checks only the number of axes. The order must also follow the Lexer's axis kinds, because
// axisAtom indexes by the distance from kFirstAxis.
static_assert(std::size(kAxisAtoms) == Lexer::kLastAxis - Lexer::kFirstAxis + 1);

// Links chain (a Step) after earlier: earlier becomes the input of the
// chain's first step.
void appendAfter(const Value& chain, const Value& earlier) {
  // For a/b/c the value in hand is c, with b as its input and a as the input of b. A chain that is
  // not a Step is left as it is.
  if (StepPayload* step = StepPayload::fromValue(chain)) step->appendInput(earlier);
}

// A step written without an axis takes the axis of the separator before it:
// child after "/", descendant-or-self after "//". A step with its own axis
// after "//" (//@id, //child::p) works from every node below: a
// descendant-or-self::node() step goes before it.
void applyFirstStepRule(const Value& path, uft::AtomIndex axis) {
  StepPayload* step = StepPayload::fromValue(path);
  if (!step) return;
  AxesNodeTest* test = AxesNodeTest::fromValue(step->firstExpression());
  if (!test) return;
  if (!test->isDefaultAxis()) {
    // After "/" a step with its own axis needs no help, so only "//" puts a step in front.
    if (axis != atoms::k_child) {
      appendAfter(path, StepPayload::makeAxisStep(atom(atoms::k_descendant_or_self),
                                                  NodeTypeTestPayload::makeAnyNode()));
    }
    return;
  }
  if (axis == atoms::k_child) {
    test->setAxisToChild();
  } else {
    test->setAxisToDescendantOrSelf();
  }
}

// Makes the filter step for one predicate, deciding by the kind known at parse time. [2] becomes
// position() = 2, whose kind is already boolean, so the second test leaves it alone; [@id] is not
// a number and becomes boolean(@id).
Value predicateStep(const Value& earlier, Value expression) {
  if (valueKind(expression) == atoms::k_number) {
    Value position = FunctionPayload::make(atom(atoms::k_position), uft::Vector::create(0, 10));
    expression = OperatorPayload::make(atom(atoms::k_equal), position, expression);
  }
  if (valueKind(expression) != atoms::k_boolean) {
    expression = FunctionPayload::make(atom(atoms::k_boolean), uft::Vector::single(expression));
  }
  Value step = StepPayload::makeFilterStep(expression);
  if (!earlier.isNull()) appendAfter(step, earlier);
  return step;
}

// Joins a primary expression with its predicates and the path after it, innermost first:
// (a|b)[1]/c gives a filter step over the union, then the predicate, then c. With neither present
// the primary is returned unwrapped, so a plain number or string keeps its own kind, which
// predicateStep and OperatorPayload::make ask for.
Value filterPath(const Value& primary, const Value& predicates, const Value& tail) {
  if (predicates.isNull() && tail.isNull()) return primary;
  Value head = StepPayload::makeFilterStep(primary);
  if (!predicates.isNull()) {
    appendAfter(predicates, head);
    head = predicates;
  }
  if (!tail.isNull()) {
    appendAfter(tail, head);
    head = tail;
  }
  return head;
}

}  // namespace

Value axisAtom(int kind) {
  if (kind < Lexer::kFirstAxis || kind > Lexer::kLastAxis) return atom(atoms::kEmptyString);
  return atom(kAxisAtoms[kind - Lexer::kFirstAxis]);
}

Parser::Parser(const char* text, uft::ParseContext* resolver)
    : m_text(text), m_resolver(resolver) {}

Parser::~Parser() = default;

// Success depends on the grammar alone: after a lexer error that follows a whole expression this
// can return true with m_error set. The lexer and the cells are kept afterwards, so a second call
// does not start afresh.
bool Parser::parse() { return run() == 0; }

// Keeps an earlier message, so a lexer error is not replaced by the general syntax error that it
// leads to.
int Parser::fail(int status, const char* message) {
  if (m_error == nullptr) m_error = message;
  return status;
}

// Cells are referred to by index, which stays valid as the list grows. Depth 1 suits a token's
// value; run() overwrites it for the result of a reduction.
size_t Parser::newCell(Value value) {
  m_cells.push_back(std::move(value));
  m_depths.push_back(1);
  return m_cells.size() - 1;
}

Value Parser::parseName(const char* begin, const char* end) const {
  Value text = uft::String::fromBytes(begin, end - begin);
  return uft::qnameParser->parse(m_resolver, text);
}

// A prefix bound to no namespace stays in the test's name (with the empty
// namespace), so that the test matches nothing instead of the local name.
Value Parser::parseNameTest(const char* begin, const char* end) const {
  // With an unbound prefix, p:item ends up as a QName of empty namespace, prefix p and local name
  // item. A name without a colon, or one that already came back as a QName, is returned unchanged.
  Value name = parseName(begin, end);
  const void* colon = std::memchr(begin, ':', static_cast<size_t>(end - begin));
  if (colon == nullptr || uft::QName::fromValue(name) != nullptr) return name;
  const char* local = static_cast<const char*>(colon) + 1;
  return uft::QName::create(atom(atoms::kEmptyString),
                            uft::String::atomFromBytes(begin, local - 1 - begin),
                            uft::String::atomFromBytes(local, end - local));
}

int Parser::lex(size_t* cell) {
  *cell = kNoCell;
  if (!m_lexer) m_lexer = std::make_unique<Lexer>(m_text);
  int32_t kind = m_lexer->nextToken(&m_text, &m_tokenBegin, &m_tokenEnd);
  if (kind == Lexer::kEnd) return g::kEnd;
  if (kind == Lexer::kError) {
    // The input ends at the error: what was read before it may still be a
    // whole expression.
    if (m_error == nullptr) m_error = Lexer::errorMessage(m_lexer->errorCode());
    return g::kEnd;
  }
  int terminal = terminalOf(kind);
  if (terminal >= 0) return terminal;
  const char* begin = m_tokenBegin;
  const char* end = m_tokenEnd;
  switch (kind) {
    case Lexer::kNumber: {
      double number = 0;
      // No progress past begin means that no number was read, and the cell then holds null.
      bool read = uft::parseDouble(begin, &number, end) != begin;
      *cell = newCell(read ? Value::fromDouble(number) : Value());
      return g::kNumber;
    }
    case Lexer::kFunctionName:
      *cell = newCell(parseName(begin, end));
      return g::kFunctionname;
    case Lexer::kVariable:
      *cell = newCell(VariablePayload::make(parseName(begin, end)));
      return g::kVariable;
    case Lexer::kNameTest:
      *cell = newCell(parseNameTest(begin, end));
      return g::kQname;
    case Lexer::kPrefixStar: {
      // Without a resolver the prefix text itself takes the place of the namespace.
      Value prefix = uft::String::fromBytes(begin, end - begin);
      *cell = newCell(m_resolver ? m_resolver->resolvePrefix(prefix) : prefix);
      return g::kNcnamestar;
    }
    case Lexer::kAposLiteral:
    case Lexer::kQuoteLiteral:
      *cell = newCell(uft::String::fromBytes(begin, end - begin));
      return g::kLiteral;
    default:
      if (kind >= Lexer::kFirstAxis && kind <= Lexer::kLastAxis) {
        *cell = newCell(axisAtom(kind));
        return g::kAxis;
      }
      // Kinds the grammar does not know make a syntax error.
      return g::kTerminalCount;
  }
}

// Returns 0 when the expression is accepted, 1 for a syntax error and 2 when a limit is exceeded.
// The two arrays form one stack: cells[i] is the value of the symbol that led to states[i].
int Parser::run() {
  int states[kStackDepth];
  size_t cells[kStackDepth];
  int top = 0;
  states[0] = 0;
  cells[0] = kNoCell;
  size_t cell = kNoCell;
  int token = lex(&cell);
  for (;;) {
    // A positive action is the state to shift to, a negative one is minus the rule to reduce by,
    // and 0 is an error. kTerminalCount, which lex() returns for unknown kinds, lies outside the
    // table and must be caught before the lookup.
    int action = token < g::kTerminalCount ? g::kAction[states[top]][token] : 0;
    if (action == g::kAccept) return 0;
    if (action > 0) {
      if (top + 1 >= kStackDepth) return fail(2, kTooDeep);
      ++top;
      states[top] = action;
      cells[top] = cell;
      token = lex(&cell);
      continue;
    }
    if (action == 0) return fail(1, kSyntaxError);
    int rule = -action;
    int length = g::kRules[rule].length;
    // A rule that makes a value of its parts (or links two of them) nests
    // one level below the deepest part; a rule that passes one part on
    // adds no level.
    int depth = 0;
    int parts = 0;
    bool passedOn = false;
    // The parts stay on the stack until their depths have been read below. For an empty rule the
    // pointer is just above the top, and such a rule must not read its symbols.
    size_t value = reduce(rule, &cells[top - length + 1]);
    for (int i = top - length + 1; i <= top; ++i) {
      if (cells[i] == kNoCell) continue;
      depth = std::max(depth, m_depths[cells[i]]);
      ++parts;
      passedOn = passedOn || cells[i] == value;
    }
    if (value != kNoCell) {
      // Operands of depth 2 and 3 give an operator of depth 4. Linking two parts adds a level even
      // when the result reuses the cell of one of them, as rules 32 and 58 do.
      if (parts > 1 || !passedOn) ++depth;
      m_depths[value] = depth;
      if (depth > kMaxExpressionDepth) return fail(2, kTooDeep);
    }
    top -= length;
    // An empty rule reduced at the top of a full stack pushes one more.
    if (top + 1 >= kStackDepth) return fail(2, kTooDeep);
    // The next state comes from the state uncovered by the pop, not from the one that asked for
    // the reduction. The lookahead token is still unread and meets the new state on the next turn.
    int next = g::kGoto[states[top]][g::kRules[rule].lhs];
    ++top;
    states[top] = next;
    cells[top] = value;
  }
}

// The grammar actions, by rule number (see xpath_grammar.py). symbols are
// the cells of the rule's right-hand side; the result is the rule's cell.
size_t Parser::reduce(int rule, const size_t* symbols) {
  // Hands out a copy of the value, since newCell may move the cells while a rule is still using
  // it. A symbol without a cell reads as null.
  auto at = [&](int i) -> Value {
    size_t index = symbols[i];
    return index == kNoCell ? Value() : m_cells[index];
  };
  if (rule >= kFirstBinaryRule && rule < kFirstBinaryRule + kBinaryRuleCount) {
    return newCell(OperatorPayload::make(atom(kBinaryOperators[rule - kFirstBinaryRule]), at(0),
                                         at(2)));
  }
  switch (rule) {
    case 1:
      m_result = at(0);
      return symbols[0];
    case 18:
      return newCell(OperatorPayload::make(atom(atoms::k_unaryminus), at(1), Value()));
    case 20:
      return newCell(OperatorPayload::make(atom(atoms::k_union), at(0), at(2)));
    case 22:
      return newCell(filterPath(at(0), at(1), at(2)));
    case 25:
      return newCell(RootPayload::make());
    case 26: {
      // The copy refers to the same Step as the cell does, so linking through it changes the
      // cell's value too and the cell's index can be returned.
      Value path = at(0);
      appendAfter(path, StepPayload::makeRootStep(RootPayload::make()));
      return symbols[0];
    }
    case 27:
    case 37:
      // An absent part gets a cell holding null, which filterPath, predicateStep and rule 34 take
      // as nothing there. It still counts as a part, so rule 22 adds a level even when it returns
      // the primary alone.
      return newCell(Value());
    case 29:
    case 30:
      applyFirstStepRule(at(1), rule == 29 ? atoms::k_child : atoms::k_descendant_or_self);
      return symbols[1];
    case 32:
    case 33: {
      Value path = at(2);
      // Must come before the link to at(0). Once the earlier path is attached, the chain's first
      // step is that path's, and the separator's axis would be applied at the wrong end.
      applyFirstStepRule(path, rule == 32 ? atoms::k_child : atoms::k_descendant_or_self);
      appendAfter(path, at(0));
      return symbols[2];
    }
    case 34: {
      Value step = StepPayload::makeAxisStep(at(0), at(1));
      Value predicates = at(2);
      if (predicates.isNull()) return newCell(step);
      // The axis step goes in as input of the earliest predicate, so the last predicate's filter
      // stands for the whole step.
      appendAfter(predicates, step);
      return symbols[2];
    }
    case 35:
      return newCell(StepPayload::makeAxisStep(atom(atoms::k_self), NodeTypeTestPayload::makeAnyNode()));
    case 36:
      return newCell(
          StepPayload::makeAxisStep(atom(atoms::k_parent), NodeTypeTestPayload::makeAnyNode()));
    case 38:
      return newCell(predicateStep(at(0), at(2)));
    case 40:
      return newCell(NodeTestPayload::make(at(0)));
    case 41:
      return newCell(NodeTestPayload::makeAny());
    case 45:  // node(): every node, where "*" selects the axis's principal node type
      return newCell(NodeTypeTestPayload::makeAnyNode());
    case 42:
      return newCell(NodeTypeTestPayload::makeProcessingInstruction(7, at(2)));
    case 43:
    case 44: {
      const int32_t type = rule == 43 ? 8 : 3;
      return newCell(NodeTypeTestPayload::make(&type, 1, 1));
    }
    case 46:
      // Stands for an axis that was not written; applyFirstStepRule settles it for steps that
      // follow a separator.
      return newCell(atom(atoms::k_default));
    case 48:
      return newCell(atom(atoms::k_attribute));
    case 50:
      return symbols[1];
    case 54:
      return newCell(FunctionPayload::make(at(0), at(2)));
    case 55:
      return newCell(uft::Vector::create(0, 10));
    case 57: {
      Value list = uft::Vector::create(0, 10);
      uft::Vector::append(list, at(0));
      return newCell(list);
    }
    case 58:
      // Extends the list in its own cell. Each argument counts as one more level: three arguments
      // of depth 2 give the list depths 3, 4 and 5, so a very long argument list can also reach
      // kMaxExpressionDepth.
      uft::Vector::append(m_cells[symbols[0]], at(2));
      return symbols[0];
    case 59:
      return newCell(atom(atoms::kEmptyString));
    default:
      // A rule whose value is its first symbol's.
      return g::kRules[rule].length ? symbols[0] : newCell(Value());
  }
}

}  // namespace xpath
