#pragma once

#include <cstdint>

// Line-break classes of Japanese text: class callbacks for the shaping
// core's CJK breaker that give 90 punctuation, kana and full-width
// characters the class of the normal or of the strict Japanese rules and
// leave every other character to the default classes.
namespace mtext::cts {

struct LineBreaker;

int32_t japaneseNormalLineBreakClass(const LineBreaker* breaker, int32_t code);
int32_t japaneseStrictLineBreakClass(const LineBreaker* breaker, int32_t code);

}  // namespace mtext::cts
