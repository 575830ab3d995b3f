#pragma once
// The mouse interface: seventeen small functions over the int 33h mouse driver. Each makes one
// request (or calls one sibling) and turns the reply into a plain result. `char` and `int` of
// the emulated PC are 8 and 16 bits, signed.
#include <cstdint>

// Reset, pointer, buttons and position.
std::int8_t Reset();
std::int8_t Get_Button_Num();
void Show_Mouse();
void Hide_Mouse();
std::int8_t Left_Pressed();
std::int8_t Right_Pressed();
std::int8_t Mid_Pressed();
std::int8_t Button_Pressed(std::int8_t Button);
void Get_XY(std::int16_t* x, std::int16_t* y);
void Get_T_XY(std::int16_t* Tx, std::int16_t* Ty);

// Placing the pointer, press and release records, ranges.
void Set_XY(std::int16_t x, std::int16_t y);
void Set_T_XY(std::int16_t Tx, std::int16_t Ty);
std::int16_t Pressed_Status(std::int16_t button, std::int16_t* counter, std::int16_t* x, std::int16_t* y);
std::int16_t Which_Pressed();
std::int16_t Released_Status(std::int16_t button, std::int16_t* counter, std::int16_t* x, std::int16_t* y);
void Set_X_Range(std::int16_t min, std::int16_t max);
void Set_Y_Range(std::int16_t min, std::int16_t max);
