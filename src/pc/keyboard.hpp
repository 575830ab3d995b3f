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

}  // namespace pc

// BIOS keyboard service: command 1 peeks (0 when no key is waiting), command 0 takes the next
// key, waiting for one if need be.
int bioskey(int cmd);
// The BIOS's keyboard write: puts a key word at the end of the queue as if it had been typed;
// false when the queue is full.
bool bioskey_write(std::uint16_t key_word);
