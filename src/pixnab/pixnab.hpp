#pragma once
// The converter's own functions: entry, drawing and main loop, region selection, save dialog.
#include <cstdint>
#include <span>

// The program: returns its exit status.
int pixnab_main(int argc, char** argv);

void ProcessBMP(const char* BMPFile);
void savebgi(std::int16_t* escape);
void readfn(std::uint32_t size, std::span<const std::uint8_t> bitmap);
