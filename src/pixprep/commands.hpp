#pragma once
// pixprep's three conversions, each from a file name to a file name. Each reports what went
// wrong as "pixprep: NAME: reason" on `errors` and writes nothing then.
#include <cstdint>
#include <ostream>
#include <string>

#include "base/exit_status.hpp"
#include "pixprep/colour_mapping.hpp"

namespace pixprep {

using base::exit_failure;
using base::exit_ok;
using base::exit_usage;

enum class Fitting { as_is, fit_screen };

// Any picture to the 4-bit bitmap pixnab draws, in display palette order.
int picture_to_bmp(const std::string& input, const std::string& output, Dithering dithering, Fitting fitting,
                   std::ostream& errors);
// A clip file to a PNG in the display colours; `max_side` other than 0 shrinks it to fit
// max_side x max_side.
int clip_to_png(const std::string& input, const std::string& output, std::uint32_t max_side, std::ostream& errors);
// Any picture to a clip file, if it fits one block.
int picture_to_clip(const std::string& input, const std::string& output, Dithering dithering, std::ostream& errors);

}  // namespace pixprep
