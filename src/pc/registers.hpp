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

namespace pc {

// A record copied a word at a time. Callers fill records a word at a time, and a wider read of
// words just written waits for them to reach the cache: the compilers merge a plain copy into
// such reads, a stall on every service call of a polling loop. The reads through volatile stay
// one word each.
inline void copy_words(const WORDREGS& from, WORDREGS& to) {
  const volatile WORDREGS& words = from;
  to.ax = words.ax;
  to.bx = words.bx;
  to.cx = words.cx;
  to.dx = words.dx;
  to.si = words.si;
  to.di = words.di;
  to.cflag = words.cflag;
}

}  // namespace pc

// The software interrupt the mouse driver answers.
inline constexpr int mouse_interrupt = 0x33;

// Software interrupt: only mouse_interrupt answers here; any other number leaves the
// reply as the request. Returns the reply's ax.
int int86(int intno, REGS* inregs, REGS* outregs);
