#include "dom/xpath/lexer.h"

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
static_assert(kBlank + 1 == Lexer::kCharClassCount);

struct ClassRow {
  const char* chars;
  CharClass charClass;
};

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
constexpr bool kNameCharClass[Lexer::kCharClassCount] = {false, false, true,  true,  false, false, false,
                                     false, false, false, false, true,  true,  false,
                                     false, true,  false, true,  true,  false};

CharClass classOf(char c) {
  unsigned char byte = static_cast<unsigned char>(c);
  return byte < 0x80 ? static_cast<CharClass>(kClassTable[byte]) : kOther;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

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

constexpr KeywordRow kOperatorRows[] = {
    {"and", Lexer::kAnd},
    {"or", Lexer::kOr},
    {"mod", Lexer::kMod},
    {"div", Lexer::kDiv},
};

}  // namespace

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

// The scan step of each character class, indexed by CharClass; null for the
// classes that never start a token (kOther, kColon).
const Lexer::ScanStep Lexer::kScanSteps[kCharClassCount] = {
    nullptr,                    // kOther
    &Lexer::scanPunctuation,    // kPunct
    &Lexer::scanPoint,          // kPoint
    nullptr,                    // kColon
    &Lexer::scanLiteral,        // kApostrophe
    &Lexer::scanLiteral,        // kQuotation
    &Lexer::scanSlash,          // kSlashChar
    &Lexer::scanNotEqual,       // kBang
    &Lexer::scanComparison,     // kLessChar
    &Lexer::scanComparison,     // kGreaterChar
    &Lexer::scanStar,           // kStarChar
    &Lexer::scanVariable,       // kDollar
    &Lexer::scanNumberToken,    // kDigit
    &Lexer::scanOperatorChar,   // kPipeChar
    &Lexer::scanOperatorChar,   // kPlusChar
    &Lexer::scanOperatorChar,   // kMinusChar
    &Lexer::scanOperatorChar,   // kEqualChar
    &Lexer::scanNameToken,      // kLetter
    &Lexer::scanNameToken,      // kNameStart
    &Lexer::scanBlanks,         // kBlank
};

int32_t Lexer::nextToken(const char** tokenEnd, const char** textBegin, const char** textEnd) {
  if (textBegin) *textBegin = nullptr;
  if (textEnd) *textEnd = nullptr;
  for (;;) {
    const char* p = m_position;
    if (p >= m_end) return kEnd;
    Scan scan{p + 1};
    ScanStep step = kScanSteps[classOf(*p)];
    int32_t kind = step ? (this->*step)(p, &scan) : kError;
    if (kind == kError) return kError;  // position stays at the offending token
    m_position = scan.end;
    if (kind == kSkipped) continue;
    if (tokenEnd) *tokenEnd = scan.end;
    if (textBegin) *textBegin = scan.textBegin;
    if (textEnd) *textEnd = scan.textEnd;
    if (kind != kBlanks) m_previousKind = kind;
    return kind;
  }
}

// Blanks are a token of their own only when the flags ask for it.
int32_t Lexer::scanBlanks(const char* p, Scan* scan) {
  scan->end = skipBlanks(p);
  if (!(m_flags & 1)) return kSkipped;
  scan->textBegin = p;
  scan->textEnd = scan->end;
  return kBlanks;
}

int32_t Lexer::scanNameToken(const char* p, Scan* scan) {
  return scanName(p, &scan->end, &scan->textBegin, &scan->textEnd);
}

int32_t Lexer::scanSlash(const char* p, Scan* scan) {
  if (charAt(p + 1) != '/') return kSlash;
  scan->end = p + 2;
  return kSlashSlash;
}

int32_t Lexer::scanPunctuation(const char* p, Scan*) { return singleCharToken(*p); }

// "..", a number that starts with its decimal point, or ".".
int32_t Lexer::scanPoint(const char* p, Scan* scan) {
  char next = charAt(p + 1);
  if (next == '.') {
    scan->end = p + 2;
    return kDotDot;
  }
  if (!isDigit(next)) return kDot;
  return scanNumberToken(p, scan);
}

// A literal runs to the next quote of its kind; without one it is an error.
int32_t Lexer::scanLiteral(const char* p, Scan* scan) {
  const char* close = p + 1 < m_end ? findChar(p + 1, *p) : nullptr;
  if (!close) {
    m_errorCode = kUnmatchedLiteral;
    return kError;
  }
  scan->textBegin = p + 1;
  scan->textEnd = close;
  scan->end = close + 1;
  return *p == '\'' ? kAposLiteral : kQuoteLiteral;
}

int32_t Lexer::scanNumberToken(const char* p, Scan* scan) {
  scan->end = scanNumber(p);
  scan->textBegin = p;
  scan->textEnd = scan->end;
  return kNumber;
}

int32_t Lexer::scanVariable(const char* p, Scan* scan) {
  scan->textBegin = p + 1;
  scan->textEnd = skipNameChars(p + 1);
  scan->end = scan->textEnd;
  return kVariable;
}

// The character after '!' is taken as the '=' without looking at it; a '!'
// that ends the text is still "!=", with the partial token error kept.
int32_t Lexer::scanNotEqual(const char* p, Scan* scan) {
  if (p + 1 >= m_end) {
    m_errorCode = kPartialToken;
  } else {
    scan->end = p + 2;
  }
  return kNotEqual;
}

// "<", "<=", ">" or ">=".
int32_t Lexer::scanComparison(const char* p, Scan* scan) {
  bool orEqual = charAt(p + 1) == '=';
  if (orEqual) scan->end = p + 2;
  if (*p == '<') return orEqual ? kLessEqual : kLess;
  return orEqual ? kGreaterEqual : kGreater;
}

// "*" is the any-name test where a name may stand, else multiplication.
int32_t Lexer::scanStar(const char*, Scan*) {
  return previousAllowsName() ? kStar : kMultiply;
}

int32_t Lexer::scanOperatorChar(const char* p, Scan*) {
  switch (*p) {
    case '|':
      return kPipe;
    case '+':
      return kPlus;
    case '-':
      return kMinus;
    default:
      return kEqual;
  }
}

int32_t Lexer::scanName(const char* start, const char** tokenEnd, const char** textBegin,
                        const char** textEnd) {
  if (!previousAllowsName()) return scanOperatorName(start, tokenEnd);

  // The name up to its first colon; a colon right after it, or after the
  // blanks that follow it, asks whether this is an axis name.
  const char* p = start;
  while (p < m_end && isNameChar(*p) && *p != ':') ++p;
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
  return kFunctionName;
}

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
