#pragma once
// The sizes of the PC's screens, for every layer that draws on them or prepares pictures for
// them: the graphics modes are 640 pixels wide, 350 or 480 rows tall; the text screen's 80 x 25
// cells of 8 x 16 pixels make 640 x 400.
namespace screen {

inline constexpr int width = 640;
inline constexpr int ega_height = 350;   // the 640 x 350 mode pixnab draws in
inline constexpr int vga_height = 480;   // the 640 x 480 mode rvxview shows clips in; the largest
inline constexpr int text_height = 400;  // the text screen, drawn with the 8 x 16 font

}  // namespace screen
