/*
 * Turns a Type 1 font file into glyph, subroutine and encoding tables held in memory. The
 * constructor copies the whole file to the transient heap, joins its segments if it has them, and
 * lets the parser walk it token by token, with decryption switched on at the eexec operator.
 * Dictionary values go straight into the program as their keys turn up, while names and
 * charstrings gather in one byte buffer that is copied over when the parser finishes. The
 * accessors then work from these tables and leave their stream arguments unused. Text order
 * matters: lenIV has to precede the charstrings it governs, and parsing stops at the end of
 * CharStrings.
 */
#include "fonts/type1_font_program.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/font_stream.h"
#include "fonts/font_tables.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace quorrin::fonts {

namespace {

constexpr uint16_t kEexecKey = 55665;
constexpr uint16_t kCharstringKey = 4330;

// One step of the Type 1 encryption: the plain byte of cipher byte `c`.
uint8_t decryptByte(uint8_t c, uint16_t& key) {
  // The key's high byte masks the cipher byte: with key 55665 (0xD971), cipher byte 0xD9 gives
  // plain byte 0.
  const auto plain = static_cast<uint8_t>(c ^ (key >> 8));
  // The next key depends on the cipher byte, so bytes must pass through here in file order, even
  // those whose plain value is dropped. The arithmetic is unsigned and keeps the low 16 bits.
  key = static_cast<uint16_t>((c + key) * 52845u + 22719u);
  return plain;
}

bool isWhite(int c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }
// strchr also finds the terminating NUL, so 0 needs its own test; c >= 0 keeps out the end mark
// -1.
bool isDelimiter(int c) { return c >= 0 && std::strchr("%/<>[]{}()", c) != nullptr && c != 0; }
bool isRegular(int c) { return c >= 0 && !isWhite(c) && !isDelimiter(c); }
bool isDigit(int c) { return c >= '0' && c <= '9'; }

int hexValue(int c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A byte that tells binary cipher text from hexadecimal: not white space,
// not a hexadecimal digit.
bool isBinaryCipher(int c) { return !isWhite(c) && hexValue(c) < 0; }

// Numbers inside a token's text: anything before a sign or a digit is
// skipped; reals keep nine fraction digits.
class NumberReader {
 public:
  // Holds a view only, so the token text must stay unchanged while its numbers are read.
  explicit NumberReader(std::string_view text) : m_text(text) {}

  // The next number, or false at the end of the text or at `stop`.
  bool next(float& value, char stop = 0) {
    while (m_at < m_text.size() && !startsNumber(m_at)) {
      // The stop character is not passed over, so a further call with the same stop fails again.
      if (stop != 0 && m_text[m_at] == stop) return false;
      ++m_at;
    }
    if (m_at >= m_text.size()) return false;
    bool negative = false;
    if (m_text[m_at] == '+' || m_text[m_at] == '-') negative = m_text[m_at++] == '-';
    double number = 0;
    while (m_at < m_text.size() && isDigit(m_text[m_at])) number = number * 10 + (m_text[m_at++] - '0');
    if (m_at < m_text.size() && m_text[m_at] == '.') {
      ++m_at;
      double scale = 0.1;
      for (int digits = 0; m_at < m_text.size() && isDigit(m_text[m_at]); ++m_at, ++digits) {
        // Digits past the ninth are passed over without being added; left unread, they would come
        // out as the next number.
        if (digits < 9) {
          number += (m_text[m_at] - '0') * scale;
          scale /= 10;
        }
      }
    }
    // "-.25" arrives here as 0.2 + 0.05 with the negative flag set and gives -0.25. Summing in
    // double leaves one rounding to float at the end.
    value = static_cast<float>(negative ? -number : number);
    return true;
  }

 private:
  bool startsNumber(size_t at) const {
    const char c = m_text[at];
    if (isDigit(c)) return true;
    const bool dotDigit = at + 1 < m_text.size() && isDigit(m_text[at + 1]);
    if (c == '.') return dotDigit;
    if (c != '+' && c != '-') return false;
    // A sign counts only with a digit, or a point and a digit, behind it: "-.5" starts a number,
    // "-|" does not.
    return dotDigit || (at + 2 < m_text.size() && m_text[at + 1] == '.' && isDigit(m_text[at + 2]));
  }

  std::string_view m_text;
  size_t m_at = 0;
};

// The clear text of a segmented file: the payloads of its text and binary
// segments one after the other, up to the end segment.
std::string joinSegments(const uint8_t* data, size_t length) {
  std::string text;
  size_t at = 0;
  // A segment starts with 0x80, its type and a four-byte length, low byte first: 80 01 10 27 00 00
  // announces 0x2710 = 10000 bytes of text. Any other type, or fewer than six bytes left, ends the
  // walk.
  while (at + 6 <= length && data[at] == 0x80 && (data[at + 1] == 1 || data[at + 1] == 2)) {
    size_t size = data[at + 2] | size_t{data[at + 3]} << 8 | size_t{data[at + 4]} << 16 |
                  size_t{data[at + 5]} << 24;
    size = std::min(size, length - (at + 6));  // a cut file keeps what it has
    text.append(reinterpret_cast<const char*>(data + at + 6), size);
    at += 6 + size;
  }
  return text;
}

}  // namespace

// The tokenizer and the readers of the dictionary keys.
class Type1FontProgram::Parser {
 public:
  enum Kind {
    kInteger, kReal, kLiteral, kString, kHexString, kAscii85, kDictionary, kArray, kProcedure,
    kExecutable, kEnd,
  };

  // Because ".notdef" with its NUL sits at offset 0, the zeros that fill the encoding already name
  // it, and a name stored later cannot get offset 0.
  Parser(Type1FontProgram& program, std::string_view data) : m_program(program), m_data(data) {
    m_bytes.append(".notdef", 8);  // name offset 0
    m_encoding.assign(256, 0);
  }

  // Strings, arrays and procedures arrive as single tokens, so names inside them are not taken for
  // keys. Running out of data is no error here: whatever has been read is still handed over by
  // finish().
  void run() {
    while (!m_done) {
      const Kind kind = nextToken();
      if (kind == kEnd) break;
      if (kind == kLiteral) {
        handleKey();
      } else if (kind == kExecutable && m_token == "currentfile") {
        if (nextToken() == kExecutable) {
          if (m_token == "eexec") startEexec();
          if (m_token == "closefile") m_decrypting = false;
        }
      }
    }
    finish();
  }

 private:
  // The next byte of the program, through the eexec decryption when it is
  // on; -1 at the end.
  int readByte() {
    // Pushed-back bytes are already decrypted and must come first; sending them through
    // decryptByte again would also spoil the key for the bytes that follow.
    if (m_pushed > 0) return m_pushback[--m_pushed];
    if (!m_decrypting) return m_at < m_data.size() ? static_cast<uint8_t>(m_data[m_at++]) : -1;
    if (m_binary) {
      if (m_at >= m_data.size()) return -1;
      return decryptByte(static_cast<uint8_t>(m_data[m_at++]), m_key);
    }
    // Two hexadecimal digits make one cipher byte, and other characters between them, such as line
    // ends, are skipped. An odd digit at the end of the data yields no byte.
    while (m_at < m_data.size()) {
      const int digit = hexValue(static_cast<uint8_t>(m_data[m_at++]));
      if (digit < 0) continue;
      if (m_pending < 0) {
        m_pending = digit;
        continue;
      }
      const auto c = static_cast<uint8_t>(m_pending << 4 | digit);
      m_pending = -1;
      return decryptByte(c, m_key);
    }
    return -1;
  }

  // Bytes come back last in, first out. The end mark is not stored, since readByte reports the end
  // again by itself.
  void unread(int c) {
    if (c >= 0 && m_pushed < 4) m_pushback[m_pushed++] = c;
  }

  Kind nextToken() {
    // The replayed token is still in m_token and m_kind, because nothing has been read since.
    if (m_replay) {
      m_replay = false;
      return m_kind;
    }
    int c;
    for (;;) {
      c = readByte();
      // m_token keeps its old text at the end of the data, so a text comparison is only meaningful
      // together with m_kind.
      if (c < 0) return m_kind = kEnd;
      if (isWhite(c)) continue;
      if (c != '%') break;
      while (c >= 0 && c != '\r' && c != '\n') c = readByte();
    }
    m_token.assign(1, static_cast<char>(c));
    switch (c) {
      case '(':
        readString();
        return m_kind = kString;
      case '<':
        readNested('<', '>');
        // For "<<" the second '<' raises the nesting depth to 2, so the token runs to the matching
        // ">>".
        if (m_token.size() > 1 && m_token[1] == '<') return m_kind = kDictionary;
        return m_kind = m_token.size() > 1 && m_token[1] == '~' ? kAscii85 : kHexString;
      case '[':
        readNested('[', ']');
        return m_kind = kArray;
      case '{':
        readNested('{', '}');
        return m_kind = kProcedure;
      case '/':
        // A literal's text drops the slash, while strings, arrays and procedures keep their
        // delimiters in m_token.
        m_token.clear();
        readRegular();
        return m_kind = kLiteral;
      default:
        break;
    }
    if (isDigit(c) || c == '+' || c == '-' || c == '.') {
      // One byte of lookahead tells "-12", a number, from "-|", which is an executable name.
      const int after = readByte();
      unread(after);
      if (isDigit(c) || isDigit(after)) {
        bool real = c == '.';
        for (int d = readByte();; d = readByte()) {
          if (!isDigit(d) && d != '+' && d != '-' && d != '.') {
            unread(d);
            break;
          }
          real = real || d == '.';
          m_token.push_back(static_cast<char>(d));
        }
        return m_kind = real ? kReal : kInteger;
      }
    }
    if (!isRegular(c)) raiseMalformedData();  // a stray closing delimiter
    readRegular();
    return m_kind = kExecutable;
  }

  void readRegular() {
    for (int c = readByte();; c = readByte()) {
      if (!isRegular(c)) {
        unread(c);
        return;
      }
      m_token.push_back(static_cast<char>(c));
    }
  }

  void readString() {
    int depth = 1;
    for (int c = readByte(); c >= 0; c = readByte()) {
      m_token.push_back(static_cast<char>(c));
      // The escaped byte is stored without being counted, so in "(a\)b)" the first closing
      // parenthesis does not end the string.
      if (c == '\\') {
        const int escaped = readByte();
        if (escaped < 0) return;
        m_token.push_back(static_cast<char>(escaped));
      } else if (c == '(') {
        ++depth;
      } else if (c == ')' && --depth == 0) {
        return;
      }
    }
  }

  // Counts only the given pair of delimiters; other brackets inside stay in the text as they are.
  void readNested(char open, char close) {
    int depth = 1;
    for (int c = readByte(); c >= 0; c = readByte()) {
      m_token.push_back(static_cast<char>(c));
      if (c == open) ++depth;
      if (c == close && --depth == 0) return;
    }
  }

  bool isExecutable(const char* name) const { return m_kind == kExecutable && m_token == name; }

  int32_t integerToken() {
    if (nextToken() != kInteger) raiseMalformedData();
    return integerOf(m_token);
  }

  static int32_t integerOf(std::string_view text) {
    float value = 0;
    if (!NumberReader(text).next(value)) raiseMalformedData();
    // 2147483520 is the largest float below 2^31. Without the clamp, converting a larger value to
    // int32_t would be undefined. Passing through float also means that integers above 2^24 may be
    // rounded.
    return static_cast<int32_t>(std::clamp(value, -2147483648.0f, 2147483520.0f));
  }

  float numberToken() {
    const Kind kind = nextToken();
    if (kind != kInteger && kind != kReal) raiseMalformedData();
    float value = 0;
    (void)NumberReader(m_token).next(value);
    return value;
  }

  // Up to `max` numbers of the next token, an array or a procedure.
  template <int N>
  void readDeltaArray(DeltaArray<N>& out, int max) {
    // The whole array is one token, so values beyond `max` are dropped without upsetting the next
    // read. The numbers are stored as written, with no summing of differences. `max` must not
    // exceed the size of out.values.
    const Kind kind = nextToken();
    if (kind != kArray && kind != kProcedure) raiseMalformedData();
    NumberReader numbers(m_token);
    const char close = kind == kArray ? ']' : '}';
    out.count = 0;
    while (out.count < max && numbers.next(out.values[out.count], close)) ++out.count;
  }

  // `count` numbers of the next token's text; answers how many it held.
  int readNumbers(float* out, int count) {
    (void)nextToken();
    // The token's kind is not checked, and slots for which it holds no number keep what the caller
    // put there. That is why FontBBox and FontMatrix fill in defaults first.
    NumberReader numbers(m_token);
    int read = 0;
    while (read < count && numbers.next(out[read])) ++read;
    return read;
  }

  void handleKey() {
    CffPrivateDict& dict = m_program.m_dicts[0];
    // A copy, since reading the value overwrites m_token. Keys not listed here are passed over,
    // and the main loop goes on with whatever follows them.
    const std::string key = m_token;
    if (key == "-|") {
      (void)nextToken();
    } else if (key == "BlueFuzz") {
      dict.blueFuzz = numberToken();
    } else if (key == "BlueScale") {
      dict.blueScale = numberToken();
    } else if (key == "BlueShift") {
      dict.blueShift = numberToken();
    } else if (key == "BlueValues") {
      readDeltaArray(dict.blueValues, 14);
      dict.flags |= 1;
    } else if (key == "FamilyBlues") {
      readDeltaArray(dict.familyBlues, 14);
    } else if (key == "FamilyOtherBlues") {
      readDeltaArray(dict.familyOtherBlues, 10);
    } else if (key == "Chameleon" || key == "hires") {
      // An unsupported font is only marked: parsing goes on and the object is built, leaving the
      // decision to callers of isUsable(). Malformed data raises an error instead.
      m_program.m_usable = false;
    } else if (key == "CharStrings") {
      readCharStrings();
    } else if (key == "Encoding") {
      readEncoding();
    } else if (key == "FontBBox") {
      float box[4] = {};
      readNumbers(box, 4);
      m_program.m_top.fontBBox = {box[0], box[1], box[2], box[3]};
    } else if (key == "FontMatrix") {
      float m[6] = {0.001f, 0, 0, 0.001f, 0, 0};
      readNumbers(m, 6);
      dict.fontMatrix = {m[0], m[1], m[2], m[3], m[4], m[5]};
    } else if (key == "FontType") {
      if (integerToken() != 1) m_program.m_usable = false;
    } else if (key == "Subrs") {
      readSubrs();
    } else if (key == "WeightVector") {
      // The fifth slot exists to notice a vector that is too long: five numbers read are refused
      // just as three are.
      float weights[5];
      if (readNumbers(weights, 5) != 4) raiseMalformedData();
      m_program.setWeightVector(weights);
    } else if (key == "lenIV") {
      const int32_t lenIV = integerToken();
      if (lenIV < -1) raiseMalformedData();
      // Applies to the charstrings read from now on; those already stored were cut with the
      // earlier value.
      m_lenIV = lenIV;
    }
  }

  void readEncoding() {
    if (nextToken() == kExecutable && m_token == "StandardEncoding") {
      m_standardEncoding = true;
      return;
    }
    // Looks for entries of the form "dup 65 /A put", which stores the offset of "A" at code 65. A
    // later entry for the same code wins, and codes without an entry stay at offset 0.
    for (; m_kind != kEnd && !isExecutable("def") && !isExecutable("readonly"); nextToken()) {
      if (!isExecutable("dup")) continue;
      const int32_t code = integerToken();
      if (code < 0 || code > 255) raiseMalformedData();
      if (nextToken() != kLiteral) raiseMalformedData();
      m_encoding[static_cast<size_t>(code)] = storeName(m_token);
      (void)nextToken();  // put
    }
  }

  // The length before a charstring's RD operator.
  int32_t charstringLength() {
    const Kind kind = nextToken();
    if (kind != kInteger && kind != kHexString && kind != kAscii85) raiseMalformedData();
    const int32_t length = integerOf(m_token);
    if (length < 1 || length > 65535) raiseMalformedData();
    // Any executable name passes as the operator. The byte that ended it is in the pushback, and
    // the read below takes it off so that the charstring begins at its own first byte.
    if (nextToken() != kExecutable) raiseMalformedData();  // RD or -|
    (void)readByte();                                      // the separator
    return length;
  }

  // Reads a charstring of `length` bytes into m_bytes: decrypted, its
  // lenIV random bytes dropped. A charstring shorter than lenIV is refused.
  Piece readCharstring(int32_t length) {
    // Equality is allowed and gives an empty piece.
    if (m_lenIV > length) raiseMalformedData();
    Piece piece{0, static_cast<uint32_t>(m_bytes.size()), 0};
    // The key starts afresh for each charstring. This decryption comes on top of the eexec one,
    // which readByte has already undone.
    uint16_t key = kCharstringKey;
    for (int32_t i = 0; i < length; ++i) {
      const int c = readByte();
      if (c < 0) raiseMalformedData();
      if (m_lenIV < 0) {
        m_bytes.push_back(static_cast<char>(c));
        continue;
      }
      const uint8_t plain = decryptByte(static_cast<uint8_t>(c), key);
      // The leading bytes are decrypted too, because the key for the later ones depends on them.
      // With length 20 and lenIV 4, 16 bytes are kept.
      if (i >= m_lenIV) m_bytes.push_back(static_cast<char>(plain));
    }
    piece.length = static_cast<uint32_t>(m_bytes.size()) - piece.offset;
    return piece;
  }

  void readSubrs() {
    float count = 0;
    if (nextToken() == kEnd || !NumberReader(m_token).next(count) || count < 0) raiseMalformedData();
    if (count >= 65536) raiseMalformedData();
    // Entries that the font leaves undefined remain pieces of length 0, so their indices still
    // resolve.
    m_subrs.assign(static_cast<size_t>(count), Piece{0, 0, 0});
    while (!isExecutable("array")) {
      if (nextToken() == kEnd) raiseMalformedData();
    }
    for (;;) {
      const Kind kind = nextToken();
      if (kind == kEnd) raiseMalformedData();
      if (!isExecutable("dup")) {
        // A key right after the last entry is the dictionary's next one.
        m_replay = kind == kLiteral;
        return;
      }
      const int32_t index = integerToken();
      if (index < 0 || static_cast<size_t>(index) >= m_subrs.size()) raiseMalformedData();
      m_subrs[static_cast<size_t>(index)] = readCharstring(charstringLength());
      if (nextToken() != kExecutable) raiseMalformedData();
      // An entry ends with one executable name or with the pair "noaccess put". The pair must be
      // read whole, or "put" would be met in place of the next "dup" and end the list early.
      if (m_token == "noaccess" && (nextToken() != kExecutable || m_token != "put")) {
        raiseMalformedData();
      }
    }
  }

  void readCharStrings() {
    while (!isExecutable("begin")) {
      if (nextToken() == kEnd) raiseMalformedData();
    }
    for (;;) {
      const Kind kind = nextToken();
      if (isExecutable("end")) {
        // Ends the main loop, so keys that come after the glyphs are not read.
        m_done = true;
        return;
      }
      if (kind != kLiteral) raiseMalformedData();
      // The name must be stored before the length is read, because that replaces m_token. It lands
      // in m_bytes just ahead of its charstring.
      const uint32_t name = storeName(m_token);
      Piece glyph = readCharstring(charstringLength());
      glyph.nameOffset = name;
      if (!endsLikeACharstring(glyph)) m_program.m_usable = false;
      m_glyphs.push_back(glyph);
      if (nextToken() != kExecutable) raiseMalformedData();  // ND or |-
      // "noaccess def" ends an entry like ND.
      if (m_token == "noaccess" && (nextToken() != kExecutable || m_token != "def")) {
        raiseMalformedData();
      }
    }
  }

  bool endsLikeACharstring(const Piece& piece) const {
    if (piece.length == 0) return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(m_bytes.data()) + piece.offset;
    const uint8_t last = bytes[piece.length - 1];
    // In Type 1 charstrings 14 is endchar, 10 is callsubr and the pair 12 6 is seac. Only the
    // final bytes are looked at; the charstring is not run.
    return last == 14 || last == 10 || (piece.length >= 2 && last == 6 && bytes[piece.length - 2] == 12);
  }

  uint32_t storeName(const std::string& name) {
    // An offset stays valid when m_bytes grows and moves, which a pointer would not.
    const auto offset = static_cast<uint32_t>(m_bytes.size());
    m_bytes.append(name);
    m_bytes.push_back(0);
    return offset;
  }

  // One byte after "eexec", then four bytes tell binary from hexadecimal
  // cipher text; they are the random bytes that start the encrypted part.
  void startEexec() {
    (void)readByte();
    m_key = kEexecKey;
    m_binary = false;
    size_t at = m_at;
    for (size_t i = 0; i < 4 && at + i < m_data.size(); ++i) {
      // A single byte outside the hexadecimal digits and white space decides for binary: "D98F"
      // stays hexadecimal, while a byte 0xD9 among the four does not.
      if (isBinaryCipher(static_cast<uint8_t>(m_data[at + i]))) m_binary = true;
    }
    m_decrypting = true;
    if (!m_binary) {
      while (m_at < m_data.size() && isWhite(static_cast<uint8_t>(m_data[m_at]))) ++m_at;
    }
    // These go through readByte so that the key advances past them; in hexadecimal form they take
    // up eight digits.
    for (int i = 0; i < 4; ++i) (void)readByte();
  }

  void finish() {
    Type1FontProgram& p = m_program;
    AppContext& context = p.context();
    // The convention PDF producers follow: .notdef is glyph 0.
    for (size_t g = 1; g < m_glyphs.size(); ++g) {
      if (std::strcmp(m_bytes.data() + m_glyphs[g].nameOffset, ".notdef") == 0) {
        // Swapping whole pieces keeps each name with its charstring. Glyphs A, B, .notdef become
        // .notdef, B, A; a font without .notdef keeps its file order.
        std::swap(m_glyphs[0], m_glyphs[g]);
        break;
      }
    }
    // The parser's buffers die with it, so the tables move to arrays owned by the program. Pieces
    // hold offsets and stay right after the copy.
    p.m_bytes.allocate(context, m_bytes.size());
    std::memcpy(p.m_bytes.data(), m_bytes.data(), m_bytes.size());
    p.m_glyphs.allocate(context, m_glyphs.size());
    std::copy(m_glyphs.begin(), m_glyphs.end(), p.m_glyphs.data());
    p.m_subrs.allocate(context, m_subrs.size());
    std::copy(m_subrs.begin(), m_subrs.end(), p.m_subrs.data());
    p.m_encoding.allocate(context, 256);
    std::copy(m_encoding.begin(), m_encoding.end(), p.m_encoding.data());
    p.m_standardEncoding = m_standardEncoding;
    p.m_lenIV = m_lenIV;
    p.m_glyphCount = static_cast<uint32_t>(m_glyphs.size());
    p.m_charStrings.count = p.m_glyphCount;
    p.m_dicts[0].subrs.count = static_cast<uint32_t>(m_subrs.size());
    p.finishGlyphBox();
  }

  Type1FontProgram& m_program;
  // Not owned; the file data or the joined segments must outlive the parser.
  std::string_view m_data;
  size_t m_at = 0;
  bool m_decrypting = false;
  bool m_binary = true;
  uint16_t m_key = kEexecKey;
  // The first digit of an unfinished hexadecimal pair, or -1 when there is none.
  int m_pending = -1;
  int m_pushback[4] = {};
  int m_pushed = 0;
  std::string m_token;
  Kind m_kind = kEnd;
  bool m_replay = false;  // the next token is the current one again
  bool m_done = false;
  // The usual count for Type 1 fonts, used when no lenIV key appears.
  int32_t m_lenIV = 4;
  bool m_standardEncoding = false;
  std::string m_bytes;
  std::vector<Piece> m_glyphs;
  std::vector<Piece> m_subrs;
  std::vector<uint32_t> m_encoding;
};

Type1FontProgram::Type1FontProgram(AppContext& context, BlockSource& source)
    : CffFontProgram(context, source, 1) {
  // The file copy lies in the transient heap under this mark, and the parser only views it, so
  // parsing has to finish within this scope.
  TransientHeapMark mark(context.transientHeap());
  FontStream stream(source);
  const auto length = static_cast<size_t>(stream.length());
  const uint8_t* data = stream.copyRange(context.transientHeap(), 0, length);
  if (length >= 2 && data[0] == 0x80 && data[1] == 1) {
    const std::string text = joinSegments(data, length);
    Parser(*this, text).run();
  } else {
    Parser(*this, std::string_view(reinterpret_cast<const char*>(data), length)).run();
  }
}

// The pointer array lies in the transient heap, while the strings it points to belong to m_bytes.
// Null when the font has no glyphs.
const char* const* Type1FontProgram::getGlyphNames() {
  if (m_glyphCount == 0) return nullptr;
  auto** names =
      static_cast<const char**>(context().transientHeap().alloc(m_glyphCount * sizeof(char*)));
  for (uint32_t g = 0; g < m_glyphCount; ++g) names[g] = nameAt(m_glyphs[g].nameOffset);
  return names;
}

const char* const* Type1FontProgram::getBuiltinEncoding() {
  auto** codes = static_cast<const char**>(context().transientHeap().alloc(256 * sizeof(char*)));
  for (size_t code = 0; code < 256; ++code) {
    if (m_standardEncoding) {
      const uint16_t sid = kStandardEncodingSids[code];
      codes[code] = sid != 0 ? kStandardStrings[sid] : ".notdef";
    } else {
      // Offset 0 leads to ".notdef", so codes that the font does not mention need no special case.
      codes[code] = nameAt(m_encoding[code]);
    }
  }
  return codes;
}

size_t Type1FontProgram::getMemoryFootprint() const {
  return CffFontProgram::getMemoryFootprint() + m_bytes.bytes() + m_glyphs.bytes() +
         m_subrs.bytes() + m_encoding.bytes();
}

// The bytes are already decrypted and in memory. The offset counts within m_bytes, not within the
// file, so the location must come from the getters below.
const uint8_t* Type1FontProgram::readBytes(FontStream&, CharstringLocation location) {
  return m_bytes.data() + location.offset;
}

CharstringLocation Type1FontProgram::getCharstringLocation(FontStream&, uint32_t glyph) {
  if (glyph >= m_glyphCount) raiseMalformedData();
  return {m_glyphs[glyph].offset, m_glyphs[glyph].length};
}

CharstringLocation Type1FontProgram::getGlobalSubrLocation(FontStream&, uint32_t) {
  raiseMalformedData();  // Type 1 charstrings have no global subroutines
}

CharstringLocation Type1FontProgram::getLocalSubrLocation(FontStream&, const CffPrivateDict&,
                                                          uint32_t index) {
  // Checks against the size of the Subrs array. An entry the font never filled passes and gives
  // length 0.
  if (index >= m_subrs.size()) raiseMalformedData();
  return {m_subrs[index].offset, m_subrs[index].length};
}

// Compares names one by one through all glyphs, so the cost grows with the font. The result 0
// stands for an unencoded code and for a missing name alike.
uint32_t Type1FontProgram::glyphForStandardCode(uint32_t code) const {
  if (code > 255 || kStandardEncodingSids[code] == 0) return 0;
  const char* name = kStandardStrings[kStandardEncodingSids[code]];
  for (uint32_t g = 0; g < m_glyphCount; ++g) {
    if (std::strcmp(nameAt(m_glyphs[g].nameOffset), name) == 0) return g;
  }
  return 0;
}

}  // namespace quorrin::fonts
