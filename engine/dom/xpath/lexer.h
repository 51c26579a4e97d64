#pragma once

#include <cstdint>

namespace xpath {

// Cuts the UTF-8 text of an XPath expression into tokens. Hand-written: a
// character-class table, the kind of the previous token and a fixed order of
// tests tell names, operator names, axis names, node types, function names,
// numbers, literals and punctuation apart. Bytes of 0x80 and above never
// start a token but continue names. Errors come back as kind 0 with
// errorCode() saying which; the lexer prints nothing.
class Lexer {
 public:
  // Token kinds returned by nextToken().
  enum Kind : int32_t {
    kError = 0,
    kSlash = 1,
    kBlanks = 2,
    kLeftParen = 3,
    kRightParen = 4,
    kLeftBracket = 5,
    kRightBracket = 6,
    kDot = 7,
    kDotDot = 8,
    kAt = 9,
    kComma = 10,
    kAposLiteral = 12,
    kQuoteLiteral = 13,
    kNumber = 14,
    kMultiply = 15,
    kSlashSlash = 16,
    kFunctionName = 17,
    kVariable = 18,
    kStar = 19,
    kPipe = 20,
    kPlus = 21,
    kMinus = 22,
    kEqual = 23,
    kNotEqual = 24,
    kLess = 25,
    kLessEqual = 26,
    kGreater = 27,
    kGreaterEqual = 28,
    kAnd = 30,
    kOr = 31,
    kMod = 32,
    kDiv = 33,
    kNameTest = 40,
    kPrefixStar = 41,
    kComment = 50,
    kText = 51,
    kProcessingInstruction = 52,
    kNode = 53,
    kFirstAxis = 101,  // "ancestor"; the 13 axis names follow alphabetically
    kLastAxis = 113,   // "self"
    kEnd = 536870911,
  };

  // Error codes kept in errorCode(); set by a scan, never cleared.
  enum ErrorCode : uint32_t {
    kNoError = 0,
    kPartialToken = 1,
    kUnknownAxis = 2,
    kUnmatchedLiteral = 3,
    kUnknownOperatorName = 4,
  };

  // `last` is the last character of the expression; null means
  // text + strlen(text) - 1. The text must stay alive while the lexer scans.
  explicit Lexer(const char* text, const char* last = nullptr);
  virtual ~Lexer() = default;

  Lexer(const Lexer&) = delete;
  Lexer& operator=(const Lexer&) = delete;

  // Scans the next token and returns its kind. tokenEnd (when given) and
  // the scan position receive the position after the token; textBegin and
  // textEnd (each when given; both set to null first) delimit the token text
  // of names, literals, numbers and variables. After kEnd every call answers
  // kEnd again; after kError the position stays at the offending token.
  int32_t nextToken(const char** tokenEnd, const char** textBegin, const char** textEnd);

  uint32_t errorCode() const { return m_errorCode; }
  static const char* errorMessage(uint32_t code);

  uint32_t flags() const { return m_flags; }
  // Bit 0: report runs of blanks as kBlanks tokens.
  void setFlags(uint32_t flags) { m_flags = flags; }

  // The kind of a one-character punctuation token, 0 for any other char.
  static int32_t singleCharToken(char c);
  // Whether c continues a name (true for bytes of 0x80 and above).
  static bool isNameChar(char c);
  // Moves forward from `from` to the next occurrence of c; sets the partial
  // token error and answers null when the expression ends first.
  const char* findChar(const char* from, char c);
  // Steps over name characters from `from` and answers whether c stands at
  // the first other character (or after the blanks that follow it, when
  // acrossBlanks); sets the partial token error when the end is passed.
  bool skipToChar(const char* from, char c, bool acrossBlanks);
  // Prefix test: every character of keyword stands at `at` (the character
  // after it is not examined, but must exist); *end receives the position
  // after the compared characters.
  bool matchKeyword(const char* at, const char* keyword, const char** end) const;

  // The number of character classes the scan steps are chosen by.
  static constexpr int kCharClassCount = 20;

 private:
  // Where a token ends and where its text lies (null when it has none).
  struct Scan {
    const char* end;
    const char* textBegin = nullptr;
    const char* textEnd = nullptr;
  };
  // One step of nextToken: scans the token that starts at p, fills scan and
  // returns its kind (kError with errorCode() set, or kSkipped for blanks
  // that make no token).
  using ScanStep = int32_t (Lexer::*)(const char* p, Scan* scan);
  static constexpr int32_t kSkipped = -1;
  static const ScanStep kScanSteps[kCharClassCount];

  int32_t scanBlanks(const char* p, Scan* scan);
  int32_t scanNameToken(const char* p, Scan* scan);
  int32_t scanSlash(const char* p, Scan* scan);
  int32_t scanPunctuation(const char* p, Scan* scan);
  int32_t scanPoint(const char* p, Scan* scan);
  int32_t scanLiteral(const char* p, Scan* scan);
  int32_t scanNumberToken(const char* p, Scan* scan);
  int32_t scanVariable(const char* p, Scan* scan);
  int32_t scanNotEqual(const char* p, Scan* scan);
  int32_t scanComparison(const char* p, Scan* scan);
  int32_t scanStar(const char* p, Scan* scan);
  int32_t scanOperatorChar(const char* p, Scan* scan);

  char charAt(const char* p) const { return p < m_end ? *p : '\0'; }
  const char* skipBlanks(const char* p) const;
  const char* skipNameChars(const char* p) const;
  bool previousAllowsName() const;
  int32_t scanName(const char* start, const char** tokenEnd, const char** textBegin,
                   const char** textEnd);
  int32_t scanOperatorName(const char* start, const char** tokenEnd);
  int32_t scanAxisName(const char* start, const char** tokenEnd);
  int32_t scanNameTest(const char* start, const char** tokenEnd, const char** textBegin,
                       const char** textEnd);
  bool colonLookaheadFindsAxis(const char* start);
  const char* scanNumber(const char* start) const;

  const char* m_end;  // one past the last character
  const char* m_position;
  uint32_t m_errorCode = kNoError;
  int32_t m_previousKind = 0;
  uint32_t m_flags = 0;
};

}  // namespace xpath
