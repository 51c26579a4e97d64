#pragma once

#include <cstdint>

#include "codecs/jpeg2000/jp2k_stream.h"

namespace quorrin::jp2k {

// Bytes held in memory, read through JP2KMemorySourceCallbacks().
struct JP2KMemorySource {
  const uint8_t* data;
  int64_t length;
  int64_t position;
};
// Seekable stream callbacks over a JP2KMemorySource (the client pointer).
[[nodiscard]] const JP2KStreamCallbacks* JP2KMemorySourceCallbacks();

// The client of an image opened with JP2KImage::openWithCallbacks: its value
// and its own callback table. The stream opens over such a pair through a
// forwarding table, and every handle the forwarding open gives out is a pair
// {client's handle, client's table}.
struct JP2KClientPair {
  void* client;
  const JP2KStreamCallbacks* callbacks;
};
// A new forwarding table (from JP2KMalloc, freed with JP2KFree): slot k calls
// slot k of the pair's table with the pair's first word and hands its result
// back. Open gives a new pair (null when the pair, its table or the client's
// open gives none); close calls the client's close and frees the pair.
[[nodiscard]] JP2KStreamCallbacks* JP2KNewForwardingCallbacks();

}  // namespace quorrin::jp2k
