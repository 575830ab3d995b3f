#pragma once
// The BIOS keyboard buffer: key words (character code in the low byte, scan code in the high
// byte) in arrival order. Like the PC's it holds 15 keys; a key that does not fit is dropped.
#include <array>
#include <cstdint>
#include <optional>

namespace pc {

// The character code of a key word (its low byte; 0 or E0h for keys without a character).
constexpr std::uint8_t character_code(std::uint16_t key) { return static_cast<std::uint8_t>(key & 0xFF); }

inline constexpr std::uint16_t key_escape = 0x011B;
inline constexpr std::uint16_t key_enter = 0x1C0D;
inline constexpr std::uint16_t key_backspace = 0x0E08;
inline constexpr std::uint16_t key_tab = 0x0F09;

class BiosKeyboard {
 public:
  static constexpr std::size_t capacity = 15;

  // Returns false when the buffer is full and the key was dropped.
  bool push(std::uint16_t key_word);
  std::optional<std::uint16_t> peek() const;
  std::optional<std::uint16_t> take();
  std::size_t size() const { return count_; }
  void clear() { head_ = count_ = 0; }

 private:
  std::array<std::uint16_t, capacity> keys_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

// The key word for a printable character typed on the host (scan code as on a US keyboard,
// 0 where there is none).
std::uint16_t key_word_for_char(unsigned char c);

// Keys that have no character. The BIOS queues them with character code 0, or E0h for the
// grey keys of the separate block (so a program can tell them from the keypad's), and the
// key's scan code, which also tells Shift, Ctrl and Alt apart where the PC did.
enum class ExtendedKey : std::uint8_t {
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f11,
  f12,
  insert,
  delete_key,
  home,
  end,
  page_up,
  page_down,
  up,
  down,
  left,
  right,
};
// Where a navigation key is: the grey block, or the keypad with NumLock off. The function
// keys are in neither; for them the block does not matter.
enum class KeyBlock : bool { grey, keypad };
// The shift key held with it (Alt before Ctrl before Shift when several are, as the BIOS
// looks at them).
enum class KeyShift : std::uint8_t { none, shift, ctrl, alt };

// None where the PC queues nothing (Alt with a keypad key composes a character instead).
std::optional<std::uint16_t> key_word_for(ExtendedKey key, KeyBlock block = KeyBlock::grey,
                                          KeyShift shift = KeyShift::none);

// A letter, digit or bracket key pressed with Ctrl or Alt (`key` the key's own character
// unshifted: 'a'..'z', '0'..'9', '[', '\\', ']'), as the BIOS queues it: Alt with a letter or
// digit gives no character, code 0 with the key's scan code (Alt+1..Alt+0 have scan codes of
// their own, 78h..81h); Ctrl with a letter or [ \ ] gives its control code (Ctrl+H 08h, Ctrl+M
// 0Dh, Ctrl+[ 1Bh) with the key's scan code. None where the PC queues nothing (Ctrl with most
// digits) and for any other shift.
std::optional<std::uint16_t> key_word_for_chord(char key, KeyShift shift);

// The scan code of a key word, and whether the word is a key without a character: code 0, or
// E0h with a scan code (a typed α is E0h with scan code 0).
inline std::uint8_t scan_code(std::uint16_t key_word) { return static_cast<std::uint8_t>(key_word >> 8); }
inline bool is_extended_key(std::uint16_t key_word) {
  return character_code(key_word) == 0 || (character_code(key_word) == 0xE0 && scan_code(key_word) != 0);
}

}  // namespace pc

// BIOS keyboard service: command 1 peeks (0 when no key is waiting), command 0 takes the next
// key, waiting for one if need be.
int bioskey(int cmd);
// The BIOS's keyboard write: puts a key word at the end of the queue as if it had been typed;
// false when the queue is full.
bool bioskey_write(std::uint16_t key_word);
