#pragma once

// Owners of the Cairo objects of the drawing module.

#include <cairo.h>

#include "platform/c_resource.h"

namespace zovk {

using CairoSurfacePtr = CResource<cairo_surface_t, cairo_surface_destroy>;
using CairoPtr = CResource<cairo_t, cairo_destroy>;

}  // namespace zovk
