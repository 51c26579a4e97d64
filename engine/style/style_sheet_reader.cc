/*
 * Turns style sheet text into handler calls in two stages. The constructor tokenizes the whole
 * text and pairs each opening bracket with its closer; read and readDeclarations then walk the
 * finished token array by index and report to the handler they store. The walking methods take an
 * exclusive end, and those for rules return the index where their caller goes on. Because the
 * closers are already known, a block can be skipped in one step, and a closer beyond the current
 * end is cut back to that end.
 */
#include "style/style_sheet_reader.h"

#include "style/css_text_internal.h"

namespace css {
namespace {

bool isWhitespace(const Token& token) { return token.is(TokenKind::kWhitespace); }

// The closer that ends a block opened by the token, or kEnd when it opens
// none.
TokenKind closerOf(const Token& token) {
  switch (token.kind) {
    case TokenKind::kLeftBrace: return TokenKind::kRightBrace;
    case TokenKind::kLeftBracket: return TokenKind::kRightBracket;
    case TokenKind::kLeftParen:
    case TokenKind::kFunction: return TokenKind::kRightParen;
    default: return TokenKind::kEnd;
  }
}

std::string lowered(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) c = lowerAscii(c);
  return lower;
}

}  // namespace

// A range of blanks alone becomes empty: begin runs up to end, and the second loop then has
// nothing to remove.
TokenRange TokenRange::trimmed() const {
  TokenRange r = *this;
  while (r.begin < r.end && isWhitespace(*r.begin)) ++r.begin;
  while (r.end > r.begin && isWhitespace(r.end[-1])) --r.end;
  return r;
}

std::string TokenRange::text() const {
  std::string text;
  for (const Token* t = begin; t < end; ++t) {
    if (isWhitespace(*t)) {
      text.push_back(' ');
      continue;
    }
    // A comment between two tokens keeps them apart ("1px/**/solid").
    if (t > begin && t[-1].end != t->begin && !isWhitespace(t[-1])) text.push_back(' ');
    text.append(t->begin, t->end);
  }
  return text;
}

StyleSheetReader::StyleSheetReader(const char* begin, const char* end) {
  Tokenizer tokenizer(begin, end);
  // Blocks are matched once: each opener records its closer (or the final
  // kEnd when it is never closed). A closer of another kind inside a block
  // is an ordinary token.
  std::vector<size_t> open;
  while (true) {
    m_tokens.push_back(tokenizer.next());
    size_t i = m_tokens.size() - 1;
    const Token& token = m_tokens[i];
    // Keeps m_closer parallel to m_tokens. Zero can't be mistaken for a real closer, since a
    // closer comes after its opener.
    m_closer.push_back(0);
    if (token.is(TokenKind::kEnd)) break;
    // Only the innermost open block can be closed. In "a{b:(c}" the "}" meets the open "(", so it
    // closes nothing and both openers run to the final kEnd.
    if (!open.empty() && token.kind == closerOf(m_tokens[open.back()])) {
      m_closer[open.back()] = i;
      open.pop_back();
    } else if (closerOf(token) != TokenKind::kEnd) {
      open.push_back(i);
    }
  }
  for (size_t opener : open) m_closer[opener] = m_tokens.size() - 1;
}

void StyleSheetReader::read(StyleSheetHandler* handler) {
  m_handler = handler;
  // The end index is that of kEnd itself, so the walk never reads it as part of a rule.
  readRules(0, m_tokens.size() - 1, true, 0);
}

void StyleSheetReader::readDeclarations(StyleSheetHandler* handler) {
  m_handler = handler;
  readDeclarationList(0, m_tokens.size() - 1);
}

// Moves forward by at least one token when i is below end, which keeps the skipping loops from
// stalling. A block whose closer lies at or past end takes up everything that is left.
size_t StyleSheetReader::skipComponent(size_t i, size_t end) const {
  if (closerOf(m_tokens[i]) == TokenKind::kEnd) return i + 1;
  size_t closer = m_closer[i];
  return closer < end ? closer + 1 : end;
}

TokenRange StyleSheetReader::range(size_t begin, size_t end) const {
  return TokenRange{m_tokens.data() + begin, m_tokens.data() + end};
}

// Rules up to end (a top-level list) or up to the "}" that closes a block.
size_t StyleSheetReader::readRules(size_t i, size_t end, bool top, int depth) {
  while (i < end) {
    const Token& token = m_tokens[i];
    if (isWhitespace(token) || (top && (token.is(TokenKind::kCDO) || token.is(TokenKind::kCDC)))) {
      ++i;
    } else if (token.is(TokenKind::kAtKeyword)) {
      i = readAtRule(i, end, depth);
    } else {
      i = readStyleRule(i, end);
    }
  }
  return i;
}

size_t StyleSheetReader::readStyleRule(size_t i, size_t end) {
  size_t start = i;
  while (i < end && !m_tokens[i].is(TokenKind::kLeftBrace)) i = skipComponent(i, end);
  if (i >= end) return end;  // no block before the end: the rule is dropped
  size_t close = m_closer[i] < end ? m_closer[i] : end;
  // A refused rule gets no endRule, but its block is still stepped over by the return below.
  if (m_handler->beginStyleRule(range(start, i).trimmed())) {
    readDeclarationList(i + 1, close);
    m_handler->endRule();
  }
  return close < end ? close + 1 : end;
}

size_t StyleSheetReader::readAtRule(size_t i, size_t end, int depth) {
  std::string name = lowered(m_tokens[i].text);
  size_t start = ++i;
  // Whole components are skipped, so a ";" or "{" inside parentheses or square brackets does not
  // end the prelude.
  while (i < end && !m_tokens[i].is(TokenKind::kSemicolon) &&
         !m_tokens[i].is(TokenKind::kLeftBrace)) {
    i = skipComponent(i, end);
  }
  bool hasBlock = i < end && m_tokens[i].is(TokenKind::kLeftBrace);
  // The handler hears of the at-rule before its block is read, and also when a ";" or the end of
  // the range finishes it without one.
  StyleSheetHandler::Block block = m_handler->beginAtRule(name, range(start, i).trimmed(), hasBlock);
  if (!hasBlock) return i < end ? i + 1 : end;
  size_t close = m_closer[i] < end ? m_closer[i] : end;
  if (block == StyleSheetHandler::Block::kRules) {
    // The depth limit drops only the contents. An at-rule met at depth 31 fails 31 + 1 < 32, yet
    // endRule still follows, so the handler's begin and end calls stay paired.
    if (depth + 1 < kMaxNesting) readRules(i + 1, close, false, depth + 1);
    m_handler->endRule();
  } else if (block == StyleSheetHandler::Block::kDeclarations) {
    readDeclarationList(i + 1, close);
    m_handler->endRule();
  }
  return close < end ? close + 1 : end;
}

// Declarations separated by ";"; at-rules inside are skipped; anything
// that does not start with a name is skipped up to the next ";".
void StyleSheetReader::readDeclarationList(size_t i, size_t end) {
  while (i < end) {
    const Token& token = m_tokens[i];
    if (isWhitespace(token) || token.is(TokenKind::kSemicolon)) {
      ++i;
      continue;
    }
    if (token.is(TokenKind::kAtKeyword)) {
      ++i;
      while (i < end && !m_tokens[i].is(TokenKind::kSemicolon) &&
             !m_tokens[i].is(TokenKind::kLeftBrace)) {
        i = skipComponent(i, end);
      }
      // A block ends the at-rule by itself, so the next declaration needs no ";" before it.
      if (i < end) i = m_tokens[i].is(TokenKind::kLeftBrace) ? skipComponent(i, end) : i + 1;
      continue;
    }
    size_t start = i;
    while (i < end && !m_tokens[i].is(TokenKind::kSemicolon)) i = skipComponent(i, end);
    // token still refers to the first token of the run, as m_tokens no longer changes after
    // construction.
    if (token.is(TokenKind::kIdent)) reportDeclaration(start, i);
  }
}

// name, blanks, ":", value, optional "!important".
void StyleSheetReader::reportDeclaration(size_t i, size_t end) {
  std::string name = lowered(m_tokens[i].text);
  ++i;
  while (i < end && isWhitespace(m_tokens[i])) ++i;
  if (i >= end || !m_tokens[i].is(TokenKind::kColon)) return;
  // The value may be empty, as for "color:", and is reported that way; judging it is left to the
  // handler.
  TokenRange value = range(i + 1, end).trimmed();
  bool important = false;
  // "!" and "important" are separate tokens, so a shorter value can't hold both. For "red !
  // important" bang steps back over the blank to "!", the value is cut there, and the second trim
  // leaves "red".
  if (value.end - value.begin >= 2) {
    const Token* last = value.end - 1;
    const Token* bang = last - 1;
    while (bang > value.begin && isWhitespace(*bang)) --bang;
    if (last->is(TokenKind::kIdent) && bang->isDelim('!') &&
        equalsIgnoreCase(last->text.data(), last->text.data() + last->text.size(), "important")) {
      important = true;
      value.end = bang;
      value = value.trimmed();
    }
  }
  m_handler->declaration(name, value, important);
}

}  // namespace css
