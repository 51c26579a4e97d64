#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "pdf/store/security_crypto.h"

namespace quorrin::pdf::security {

// Bytes of a secret (a password or key), wiped when they end and whenever
// they move to a larger block.
class SecretBytes {
 public:
  SecretBytes() = default;
  explicit SecretBytes(size_t size) : m_bytes(size) {}
  SecretBytes(SecretBytes&& other) noexcept = default;
  SecretBytes& operator=(SecretBytes&& other) noexcept = default;
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;

  void push(uint8_t byte) { m_bytes.push_back(byte); }
  void append(const uint8_t* bytes, size_t count) { m_bytes.insert(m_bytes.end(), bytes, bytes + count); }
  [[nodiscard]] uint8_t* data() { return m_bytes.data(); }
  [[nodiscard]] const uint8_t* data() const { return m_bytes.data(); }
  [[nodiscard]] size_t size() const { return m_bytes.size(); }
  [[nodiscard]] bool operator==(std::string_view bytes) const;

 private:
  std::vector<uint8_t, WipingAllocator<uint8_t>> m_bytes;
};

// The password of an application, text in UTF-8, as the bytes revisions 2
// to 4 of the standard handler compare: one PDFDocEncoding byte per
// character. None when the text is not well-formed UTF-8 or holds a
// character that PDFDocEncoding lacks (or U+0000).
[[nodiscard]] std::optional<SecretBytes> pdfDocEncodedPassword(std::string_view text);

// The password as revisions 5 and 6 compare it: UTF-8 prepared by SASLprep
// (RFC 4013) with the Unicode 5.1.0 tables: non-ASCII spaces become U+0020,
// characters commonly mapped to nothing are dropped, the text is normalised
// to form KC, and prohibited characters (controls, private use,
// non-characters, surrogates, tagging and change-of-display characters)
// refuse it. Unassigned code points are let through (a password is a
// query), and no bidirectional check is made. None when the text is not
// well-formed UTF-8 or is refused.
[[nodiscard]] std::optional<SecretBytes> saslPreparedPassword(std::string_view text);

}  // namespace quorrin::pdf::security
