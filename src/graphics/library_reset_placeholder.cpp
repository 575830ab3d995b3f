void graphics_library_reset() {}
