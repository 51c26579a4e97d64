#pragma once

#include "raster/page_target.h"

namespace quorrin::pdf::render {

// The page painter paints into the raster's targets.
using imaging::PageTarget;
using imaging::TargetViews;

}  // namespace quorrin::pdf::render
