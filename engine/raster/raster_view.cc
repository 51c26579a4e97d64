#include "raster/raster_view.h"

namespace quorrin::imaging {

namespace {

// Writable only in type: the pipeline reads them and tells them by address.
uint8_t g_full = 255;
uint8_t g_zero = 0;
RasterView g_fullView{&g_full, kUnboundedRect, kConstantLayout};
RasterView g_zeroView{&g_zero, kUnboundedRect, kConstantLayout};

}  // namespace

uint8_t* fullSample() { return &g_full; }
uint8_t* zeroSample() { return &g_zero; }
RasterView* fullPlane() { return &g_fullView; }
RasterView* zeroPlane() { return &g_zeroView; }

}  // namespace quorrin::imaging
