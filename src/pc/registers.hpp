#pragma once
// The register record of a software interrupt call: the word registers that a service reads
// and answers in. Members a caller does not set are left as they are; the driver does not read
// them.
#include <cstdint>

struct WORDREGS {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, cflag = 0;
};

struct REGS {
  WORDREGS x;
};

// The software interrupt the mouse driver answers.
inline constexpr int mouse_interrupt = 0x33;

// Software interrupt: only mouse_interrupt answers here; any other number leaves the
// reply as the request. Returns the reply's ax.
int int86(int intno, REGS* inregs, REGS* outregs);
