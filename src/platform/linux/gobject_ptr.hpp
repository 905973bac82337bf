#pragma once

// Move-only owners of GLib-family handles: one reference (or allocation) each, given back with the
// type's own release function when the owner goes.

#include <glib-object.h>

#include <memory>

namespace tavlo::platform {

template <auto Release>
struct GLibRelease {
  template <typename T>
  void operator()(T* handle) const {
    Release(handle);
  }
};

// Owns a GLib, GTK or WebKit value released by `Release`, e.g.
// GLibPtr<GMainLoop, &g_main_loop_unref>. Takes over a reference the caller owns (a "transfer
// full" return value).
template <typename T, auto Release>
using GLibPtr = std::unique_ptr<T, GLibRelease<Release>>;

// Owns one GObject reference.
template <typename T>
using GObjectPtr = GLibPtr<T, &g_object_unref>;

// Adds a reference to an object the caller does not own.
template <typename T>
[[nodiscard]] GObjectPtr<T> ref_object(T* borrowed) {
  if (borrowed != nullptr) g_object_ref(borrowed);
  return GObjectPtr<T>(borrowed);
}

// A list of objects, each holding a reference (as g_app_info_get_all returns them).
inline void free_object_list(GList* list) {
  g_list_free_full(list, g_object_unref);
}
using ObjectListPtr = GLibPtr<GList, &free_object_list>;

}  // namespace tavlo::platform
