#pragma once
// The converter's own functions: entry, drawing and main loop, region selection, save dialog.
#include <cstdint>
#include <span>
#include <string>

// The first pass leaves this margin at the right and the bottom, and region selection keeps
// the pointer out of it. Kept as the converter always had it.
inline constexpr std::int16_t selection_margin = 5;

// The program: returns its exit status.
int pixnab_main(int argc, char** argv);

void ProcessBMP(const char* BMPFile);

namespace pixnab {
// The bitmap named cannot be used: "pixnab: NAME: reason" on standard error, and in a message
// window where the host shows refusals.
void refuse_bitmap(const char* name, const std::string& reason);
}  // namespace pixnab
void savebgi(std::int16_t* escape);
void readfn(std::uint32_t size, std::span<const std::uint8_t> bitmap);
