#pragma once

#include <vector>

#include "pdf/store/security_crypto.h"

namespace quorrin::pdf::security {

// Code points of a secret text; every block it frees is wiped first.
using SecretCodePoints = std::vector<char32_t, WipingAllocator<char32_t>>;

// Rewrites `text` in Unicode normalisation form KC (UAX #15): full
// compatibility decomposition, canonical ordering of combining marks, then
// canonical composition. The tables are those of Unicode 5.1.0. Code points
// outside Unicode pass through unchanged. Never raises.
void normalizeNfkc(SecretCodePoints& text);

}  // namespace quorrin::pdf::security
