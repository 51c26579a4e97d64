/*
 * Decodes percent escapes in one left-to-right scan, with options that decide how malformed
 * escapes, "+", separators and NUL bytes are treated. percentDecodeAppend runs the scan twice with
 * the same options, first to measure and then to fill.
 */
#include "foundation/percent_decoding.h"

#include "foundation/runtime.h"

namespace uft {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool isSeparatorEscape(const char* p, const char* end) {
  if (end - p < 3 || p[0] != '%') return false;
  return (p[1] == '2' && (p[2] == 'F' || p[2] == 'f')) || (p[1] == '0' && p[2] == '0');
}

ptrdiff_t percentDecodeRange(const char* text, const char* end, const PercentDecoding& how,
                             uint8_t* buffer, size_t capacity) {
  CountingSink<uint8_t> sink(buffer, capacity);
  for (const char* p = text; p < end; ++p) {
    auto byte = static_cast<uint8_t>(*p);
    // This must come before the general decoding, which would turn "%2F" into a plain "/".
    if (*p == '%' && how.keepSeparators && isSeparatorEscape(p, end)) {
      sink.put('%');
      sink.put(static_cast<uint8_t>(p[1]));
      sink.put(p[2] == 'f' ? 'F' : static_cast<uint8_t>(p[2]));
      p += 2;
      continue;
    }
    if (*p == '%' && how.lone == LoneEscape::kReplace) {
      if (end - p < 3) {
        sink.put('?');
        break;
      }
      int high = hexValue(p[1]);
      int low = hexValue(p[2]);
      // Three bytes are consumed whatever the digits are: "%41" gives 0x41, "%4G" gives 4 and
      // "%G1" gives "?".
      sink.put(high < 0 ? '?' : static_cast<uint8_t>(low < 0 ? high : high << 4 | low));
      p += 2;
      continue;
    }
    if (*p == '%') {
      // A digit is read only if the text reaches that far. When "%4G" stays as text, only "%" is
      // stored now; "4" and "G" follow as ordinary bytes.
      int high = end - p > 1 ? hexValue(p[1]) : -1;
      int low = high >= 0 && end - p > 2 ? hexValue(p[2]) : -1;
      if (low >= 0) {
        byte = static_cast<uint8_t>(high << 4 | low);
        if (how.pathOnly && byte == '/') return -1;
        p += 2;
      } else if (how.lone == LoneEscape::kFail ||
                 (how.lone == LoneEscape::kFailWithoutDigit && high < 0)) {
        return -1;
      }
    } else if (*p == '+' && how.plusIsBlank) {
      byte = ' ';
    }
    if (how.pathOnly && byte == 0) return -1;
    sink.put(byte);
  }
  return static_cast<ptrdiff_t>(sink.count());
}

bool percentDecodeAppend(const char* text, size_t length, const PercentDecoding& how,
                         std::string* out) {
  const char* end = text + length;
  // Measuring first finds a failure before *out is touched. The text must not lie inside *out,
  // because resize may move those bytes.
  ptrdiff_t count = percentDecodeRange(text, end, how, nullptr, 0);
  if (count < 0) return false;
  size_t start = out->size();
  out->resize(checkedSizeAdd(start, static_cast<size_t>(count)));
  percentDecodeRange(text, end, how, reinterpret_cast<uint8_t*>(&(*out)[start]),
                     static_cast<size_t>(count));
  return true;
}

}  // namespace uft
