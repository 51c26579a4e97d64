/*
 * Splits the text of an XPath expression into tokens, one for each call of nextToken. The class of
 * the first character picks the case, and names go on to scanName, which tells operator names,
 * axes, functions, node types and name tests apart. That choice, and the reading of '*', depends
 * on the kind of the token before, so tokens have to be read in order from the start. Token and
 * text ranges point into the caller's text, which must outlive the lexer.
 */
#include "xpath/lexer.h"

#include <array>
#include <cstring>

namespace xpath {
namespace {

// Character classes of the 7-bit characters; bytes of 0x80 and above read as
// class 0 (they continue names but never start a token).
enum CharClass : uint8_t {
  kOther = 0,        // control characters except the blanks; DEL
  kPunct = 1,        // ( ) , @ [ ]
  kPoint = 2,        // .
  kColon = 3,        // :
  kApostrophe = 4,   // '
  kQuotation = 5,    // "
  kSlashChar = 6,    // /
  kBang = 7,         // !
  kLessChar = 8,     // <
  kGreaterChar = 9,  // >
  kStarChar = 10,    // *
  kDollar = 11,      // $
  kDigit = 12,       // 0-9
  kPipeChar = 13,    // |
  kPlusChar = 14,    // +
  kMinusChar = 15,   // -
  kEqualChar = 16,   // =
  kLetter = 17,      // A-Z a-z {
  kNameStart = 18,   // # % & ; ? \ ^ _ ` } ~
  kBlank = 19,       // tab, line feed, carriage return, space
};

struct ClassRow {
  const char* chars;
  CharClass charClass;
};

// These rows are applied after the letter ranges, and a character listed nowhere stays kOther.
// Both braces lead to scanName, one as a letter, the other as a name start.
constexpr ClassRow kClassRows[] = {
    {"(),@[]", kPunct},     {".", kPoint},         {":", kColon},
    {"'", kApostrophe},     {"\"", kQuotation},    {"/", kSlashChar},
    {"!", kBang},           {"<", kLessChar},      {">", kGreaterChar},
    {"*", kStarChar},       {"$", kDollar},        {"0123456789", kDigit},
    {"|", kPipeChar},       {"+", kPlusChar},      {"-", kMinusChar},
    {"=", kEqualChar},      {"{", kLetter},        {"#%&;?\\^_`}~", kNameStart},
    {"\t\n\r ", kBlank},
};

constexpr std::array<uint8_t, 128> makeClassTable() {
  std::array<uint8_t, 128> table{};
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = kLetter;
  for (int c = 'a'; c <= 'z'; ++c) table[c] = kLetter;
  for (const ClassRow& row : kClassRows) {
    for (const char* p = row.chars; *p; ++p) table[static_cast<unsigned char>(*p)] = row.charClass;
  }
  return table;
}

constexpr std::array<uint8_t, 128> kClassTable = makeClassTable();
static_assert(kClassTable[' '] == kBlank && kClassTable['_'] == kNameStart &&
              kClassTable['z'] == kLetter && kClassTable[0x7F] == kOther);

// Classes whose characters continue a name.
constexpr bool kNameCharClass[20] = {false, false, true,  true,  false, false, false,
                                     false, false, false, false, true,  true,  false,
                                     false, true,  false, true,  true,  false};

CharClass classOf(char c) {
  unsigned char byte = static_cast<unsigned char>(c);
  return byte < 0x80 ? static_cast<CharClass>(kClassTable[byte]) : kOther;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The range tests rely on the order of the enumerators in Lexer: a kind placed between kPipe and
// kGreaterEqual, or between kAnd and kDiv, counts as an operator here.
bool isOperatorKind(int32_t kind) {
  return kind == Lexer::kSlash || kind == Lexer::kMultiply || kind == Lexer::kSlashSlash ||
         (kind >= Lexer::kPipe && kind <= Lexer::kGreaterEqual) ||
         (kind >= Lexer::kAnd && kind <= Lexer::kDiv);
}

// Axis names in the order they are tried; a longer name extends a shorter
// one that shares its start.
struct AxisRow {
  const char* name;
  const char* extension;  // tried after name; null when none
  int32_t kind;
  int32_t extendedKind;
};

// previousAllowsName knows an axis by the range kFirstAxis to kLastAxis, so a kind outside it
// would make the name after the axis read as an operator.
constexpr AxisRow kAxisRows[] = {
    {"child", nullptr, 104, 0},
    {"descendant", "-or-self", 105, 106},
    {"parent", nullptr, 110, 0},
    {"attribute", nullptr, 103, 0},
    {"namespace", nullptr, 109, 0},
    {"self", nullptr, 113, 0},
    {"following", "-sibling", 107, 108},
    {"preceding", "-sibling", 111, 112},
    {"ancestor", "-or-self", 101, 102},
};

struct KeywordRow {
  const char* keyword;
  int32_t kind;
};

constexpr KeywordRow kNodeTypeRows[] = {
    {"node", Lexer::kNode},
    {"text", Lexer::kText},
    {"comment", Lexer::kComment},
    {"processing-instruction", Lexer::kProcessingInstruction},
};

// Each keyword has a first letter of its own; scanOperatorName relies on this when it gives up
// after one row.
constexpr KeywordRow kOperatorRows[] = {
    {"and", Lexer::kAnd},
    {"or", Lexer::kOr},
    {"mod", Lexer::kMod},
    {"div", Lexer::kDiv},
};

}  // namespace

// last points at the final character itself, not past it: for "a/b" it is the address of the b,
// and m_end lies one further. With a null last the text must end in a zero byte.
Lexer::Lexer(const char* text, const char* last)
    : m_end(last ? last + 1 : text + std::strlen(text)),
      m_position(text) {}

const char* Lexer::errorMessage(uint32_t code) {
  switch (code) {
    case kPartialToken:
      return "Partial Token";
    case kUnknownAxis:
      return "Unknown Axis";
    case kUnmatchedLiteral:
      return "Unmatched Literal: missing ' or \" character";
    case kUnknownOperatorName:
      return "Unknown Operator Name";
    default:
      return "Unknown error";
  }
}

int32_t Lexer::singleCharToken(char c) {
  switch (c) {
    case '(':
      return kLeftParen;
    case ')':
      return kRightParen;
    case ',':
      return kComma;
    case '@':
      return kAt;
    case '[':
      return kLeftBracket;
    case ']':
      return kRightBracket;
    default:
      return 0;
  }
}

// Points, colons, digits and minus signs continue a name, so "svg:rect" and "a-b" are each one
// name; a subtraction after a name needs a blank before the minus.
bool Lexer::isNameChar(char c) {
  if (static_cast<unsigned char>(c) >= 0x80) return true;
  return kNameCharClass[classOf(c)];
}

const char* Lexer::findChar(const char* from, char c) {
  for (const char* p = from; p < m_end; ++p) {
    if (*p == c) return p;
  }
  m_errorCode = kPartialToken;
  return nullptr;
}

bool Lexer::skipToChar(const char* from, char c, bool acrossBlanks) {
  const char* p = skipNameChars(from);
  if (acrossBlanks) p = skipBlanks(p);
  if (p >= m_end) {
    m_errorCode = kPartialToken;
    return false;
  }
  return *p == c;
}

// end is written on a mismatch too, and then points at the first character that differs. Only a
// prefix is compared, which lets scanAxisName match "descendant" in "descendant-or-self" and try
// the extension from end.
bool Lexer::matchKeyword(const char* at, const char* keyword, const char** end) const {
  const char* p = at;
  for (const char* k = keyword; *k; ++k, ++p) {
    if (charAt(p) != *k) {
      if (end) *end = p;
      return false;
    }
  }
  if (end) *end = p;
  // The keyword must be followed by at least one character of the text.
  return p < m_end;
}

const char* Lexer::skipBlanks(const char* p) const {
  while (p < m_end && classOf(*p) == kBlank) ++p;
  return p;
}

const char* Lexer::skipNameChars(const char* p) const {
  while (p < m_end && isNameChar(*p)) ++p;
  return p;
}

bool Lexer::previousAllowsName() const {
  int32_t k = m_previousKind;
  return k == 0 || k == kAt || k == kLeftParen || k == kLeftBracket || k == kComma ||
         (k >= kFirstAxis && k <= kLastAxis) || isOperatorKind(k);
}

// In "12.5" a digit follows the point and the scan goes on; in "3.]" the point still belongs to
// the number, which ends before the bracket. nextToken also calls this with p on a leading point,
// as in ".5".
const char* Lexer::scanNumber(const char* p) const {
  while (p < m_end) {
    if (isDigit(*p)) {
      ++p;
    } else if (*p == '.') {
      ++p;
      if (!isDigit(charAt(p))) break;  // a point not followed by a digit ends the number
    } else {
      break;
    }
  }
  return p;
}

// Each out pointer may be null. The text range is cleared first, so it stays null for kEnd, kError
// and tokens without text, while tokenEnd is written only when a token is returned.
int32_t Lexer::nextToken(const char** tokenEnd, const char** textBegin, const char** textEnd) {
  if (textBegin) *textBegin = nullptr;
  if (textEnd) *textEnd = nullptr;
  for (;;) {
    const char* p = m_position;
    if (p >= m_end) return kEnd;
    int32_t kind = kError;
    const char* end = p + 1;
    const char* textStart = nullptr;
    const char* textStop = nullptr;
    char next = charAt(p + 1);
    switch (classOf(*p)) {
      case kBlank:
        // With this flag bit set a run of blanks is a token of its own; otherwise each blank is
        // stepped over and the loop starts again.
        if (m_flags & 1) {
          kind = kBlanks;
          end = skipBlanks(p);
          textStart = p;
          textStop = end;
          break;
        }
        m_position = p + 1;
        continue;
      case kLetter:
      case kNameStart:
        kind = scanName(p, &end, &textStart, &textStop);
        break;
      case kSlashChar:
        kind = next == '/' ? kSlashSlash : kSlash;
        end = p + (kind == kSlashSlash ? 2 : 1);
        break;
      case kPunct:
        kind = singleCharToken(*p);
        break;
      case kPoint:
        if (next == '.') {
          kind = kDotDot;
          end = p + 2;
        } else if (isDigit(next)) {
          kind = kNumber;
          end = scanNumber(p);
          textStart = p;
          textStop = end;
        } else {
          kind = kDot;
        }
        break;
      case kApostrophe:
      case kQuotation: {
        const char* close = p + 1 < m_end ? findChar(p + 1, *p) : nullptr;
        if (!close) {
          m_errorCode = kUnmatchedLiteral;
          break;
        }
        // The text leaves out both quotes while the token includes them: 'ab' has a text of two
        // characters and a token of four. The other quote character is ordinary text inside.
        kind = *p == '\'' ? kAposLiteral : kQuoteLiteral;
        textStart = p + 1;
        textStop = close;
        end = close + 1;
        break;
      }
      case kDigit:
        kind = kNumber;
        end = scanNumber(p);
        textStart = p;
        textStop = end;
        break;
      case kDollar:
        kind = kVariable;
        textStart = p + 1;
        textStop = skipNameChars(p + 1);
        end = textStop;
        break;
      case kBang:
        // The character after '!' is taken as the '=' without looking at it.
        kind = kNotEqual;
        if (p + 1 >= m_end) {
          m_errorCode = kPartialToken;
        } else {
          end = p + 2;
        }
        break;
      case kLessChar:
        kind = next == '=' ? kLessEqual : kLess;
        end = p + (kind == kLessEqual ? 2 : 1);
        break;
      case kGreaterChar:
        kind = next == '=' ? kGreaterEqual : kGreater;
        end = p + (kind == kGreaterEqual ? 2 : 1);
        break;
      case kPipeChar:
        kind = kPipe;
        break;
      case kPlusChar:
        kind = kPlus;
        break;
      case kMinusChar:
        kind = kMinus;
        break;
      case kEqualChar:
        kind = kEqual;
        break;
      case kStarChar:
        kind = previousAllowsName() ? kStar : kMultiply;
        break;
      default:
        break;
    }
    if (kind == kError) return kError;  // position stays at the offending token
    m_position = end;
    if (tokenEnd) *tokenEnd = end;
    if (textBegin) *textBegin = textStart;
    if (textEnd) *textEnd = textStop;
    // Blank tokens are not remembered, so in "a * b" the star is a multiplication whether or not
    // blanks are returned.
    if (kind != kBlanks) m_previousKind = kind;
    return kind;
  }
}

// The order of the tests decides: operator name, axis, node type or function, then name test. So
// "div" is the operator after a name test, but a name test after a slash.
int32_t Lexer::scanName(const char* start, const char** tokenEnd, const char** textBegin,
                        const char** textEnd) {
  if (!previousAllowsName()) return scanOperatorName(start, tokenEnd);

  // The name up to its first colon; a colon right after it, or after the
  // blanks that follow it, asks whether this is an axis name.
  const char* p = start;
  while (p < m_end && isNameChar(*p) && *p != ':') ++p;
  // Set when a colon was seen but no axis found. The node types are then left out, because
  // matchKeyword compares only a prefix and would take "text:f(" for the node type text.
  bool lookedAhead = false;
  if (charAt(p) == ':' || (!isNameChar(charAt(p)) && charAt(skipBlanks(p)) == ':')) {
    if (colonLookaheadFindsAxis(start)) return scanAxisName(start, tokenEnd);
    lookedAhead = true;
  }

  // Function test: a name followed by '(' is a node type or a function.
  const char* nameEnd = skipNameChars(start);
  const char* afterBlanks = skipBlanks(nameEnd);
  if (charAt(afterBlanks) != '(') return scanNameTest(start, tokenEnd, textBegin, textEnd);
  if (!lookedAhead) {
    for (const KeywordRow& row : kNodeTypeRows) {
      const char* end = nullptr;
      if (matchKeyword(start, row.keyword, &end)) {
        *tokenEnd = end;
        return row.kind;
      }
    }
  }
  *textBegin = start;
  *textEnd = nameEnd;
  *tokenEnd = afterBlanks;
  // The '(' stays unread and comes next as kLeftParen. For "count (a)" the text is "count" and the
  // token ends after the blank.
  return kFunctionName;
}

// A search that reaches the end of the text leaves kPartialToken in the error code, yet scanName
// goes on: "svg:rect" alone still gives a name test. A set code by itself does not mean that the
// token failed.
bool Lexer::colonLookaheadFindsAxis(const char* start) {
  for (const char* p = start; p < m_end; ++p) {
    if (*p == '/') return false;
    if (*p == ':' && charAt(p + 1) == ':') return true;
  }
  m_errorCode = kPartialToken;
  return false;
}

int32_t Lexer::scanOperatorName(const char* start, const char** tokenEnd) {
  for (const KeywordRow& row : kOperatorRows) {
    if (row.keyword[0] != *start) continue;
    const char* end = nullptr;
    if (matchKeyword(start, row.keyword, &end)) {
      *tokenEnd = end;
      return row.kind;
    }
    break;
  }
  m_errorCode = kUnknownOperatorName;
  return kError;
}

int32_t Lexer::scanAxisName(const char* start, const char** tokenEnd) {
  for (const AxisRow& row : kAxisRows) {
    const char* end = nullptr;
    if (!matchKeyword(start, row.name, &end)) continue;
    int32_t kind = row.kind;
    const char* extended = nullptr;
    if (row.extension && matchKeyword(end, row.extension, &extended)) {
      kind = row.extendedKind;
      end = extended;
    }
    // The next two characters after the blanks are taken as "::" unseen.
    const char* colons = skipBlanks(end);
    // Keeps the token end within the text when fewer than two characters are left.
    if (colons + 2 > m_end) {
      m_errorCode = kPartialToken;
      *tokenEnd = m_end;
    } else {
      *tokenEnd = colons + 2;
    }
    return kind;
  }
  m_errorCode = kUnknownAxis;
  return kError;
}

int32_t Lexer::scanNameTest(const char* start, const char** tokenEnd, const char** textBegin,
                            const char** textEnd) {
  const char* nameEnd = skipNameChars(start);
  // Names take in colons, so "svg:rect" is returned whole as one name test. For "svg: *" the name
  // ends in its colon and a star follows the blank, so the text is "svg" and the token runs
  // through the star.
  if (nameEnd > start && nameEnd[-1] == ':') {
    const char* star = skipBlanks(nameEnd);
    if (charAt(star) == '*') {
      *textBegin = start;
      *textEnd = nameEnd - 1;
      *tokenEnd = star + 1;
      return kPrefixStar;
    }
  }
  *textBegin = start;
  *textEnd = nameEnd;
  *tokenEnd = nameEnd;
  return kNameTest;
}

}  // namespace xpath
