#pragma once

// Owners of GLib objects, for the window and canvas modules.

#include <glib-object.h>
#include <glib.h>

#include "platform/c_resource.h"

namespace zovk {

template <typename T>
using GObjectPtr = CResource<T, g_object_unref>;
using GErrorPtr = CResource<GError, g_error_free>;
using GCharPtr = CResource<gchar, g_free>;
using GMainLoopPtr = CResource<GMainLoop, g_main_loop_unref>;

}  // namespace zovk
