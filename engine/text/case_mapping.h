#pragma once

#include <cstdint>

// Case mappings of Unicode 5.1.0: full (one code point to up to three) and
// simple (one to one). Context-dependent and Lithuanian mappings are not
// applied. Constant tables; safe from any thread; nothing allocates.
namespace mtext::cts {

// Caller options, matched against the conditions of the special records.
constexpr int32_t kCaseTurkic = 1;         // dotted and dotless i of Turkish and Azeri
constexpr int32_t kCaseCapitalSharpS = 2;  // U+00DF upper- and titlecases to U+1E9E
constexpr int32_t kCaseKeepIota = 4;       // iota subscript characters map one to one

// Full mappings: the mapped code points go to out[0 .. count - 1] (out holds
// 3); out[0] = cp and count 1 when the mapping leaves cp unchanged.
int32_t toUpperFull(int32_t cp, int32_t options, int32_t* out);
int32_t toTitleFull(int32_t cp, int32_t options, int32_t* out);
int32_t toLowerFull(int32_t cp, int32_t options, int32_t* out);
int32_t foldCaseFull(int32_t cp, int32_t options, int32_t* out);

int32_t toUpperSimple(int32_t cp, int32_t options);
int32_t toTitleSimple(int32_t cp, int32_t options);
int32_t toLowerSimple(int32_t cp, int32_t options);
int32_t foldCaseSimple(int32_t cp, int32_t options);

// Readers of a special record: the start index of a full string in the string
// table and its length.
int32_t specialCasingUpper(uint32_t record, int32_t* index);
int32_t specialCasingTitle(uint32_t record, int32_t* index);
int32_t specialCasingLower(uint32_t record, int32_t* index);
int32_t specialCasingFold(uint32_t record, int32_t* index);
// The index of the one-to-one mapping and 1; or the full string's index and
// length when that is 0 or 1; 0 when the full string is longer.
int32_t specialCasingSimpleUpper(uint32_t record, int32_t* index);
int32_t specialCasingSimpleTitle(uint32_t record, int32_t* index);
int32_t specialCasingSimpleLower(uint32_t record, int32_t* index);
int32_t specialCasingSimpleFold(uint32_t record, int32_t* index);

}  // namespace mtext::cts
