#pragma once
// Puts the graphics library back into its state at program start: for a new machine, as in
// each test of the program functions.
void graphics_library_reset();
