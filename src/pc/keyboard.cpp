#include "pc/keyboard.hpp"

#include "pc/machine.hpp"

namespace pc {

bool BiosKeyboard::push(std::uint16_t key_word) {
  if (count_ == capacity) return false;
  keys_[(head_ + count_) % capacity] = key_word;
  ++count_;
  return true;
}

std::optional<std::uint16_t> BiosKeyboard::peek() const {
  if (count_ == 0) return std::nullopt;
  return keys_[head_];
}

std::optional<std::uint16_t> BiosKeyboard::take() {
  if (count_ == 0) return std::nullopt;
  std::uint16_t key = keys_[head_];
  head_ = (head_ + 1) % capacity;
  --count_;
  return key;
}

namespace {
// Scan codes of the US layout's printable keys, by character.
constexpr std::uint8_t scan_code_for(unsigned char c) {
  constexpr const char* rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
  constexpr const char* shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
  constexpr std::uint8_t first_scan[] = {0x02, 0x10, 0x1E, 0x2B};
  if (c == ' ') return 0x39;
  for (int r = 0; r < 4; ++r) {
    for (int i = 0; rows[r][i] != '\0'; ++i) {
      if (rows[r][i] == c || shifted[r][i] == c) return static_cast<std::uint8_t>(first_scan[r] + i);
    }
  }
  return 0;
}
}  // namespace

std::uint16_t key_word_for_char(unsigned char c) {
  return static_cast<std::uint16_t>((scan_code_for(c) << 8) | c);
}

}  // namespace pc

int bioskey(int cmd) {
  pc::Machine& m = pc::machine();
  if (cmd == 1) {
    m.poll_input();
    auto key = m.keyboard.peek();
    return key ? *key : 0;
  }
  return m.wait_key();
}

bool bioskey_write(std::uint16_t key_word) {
  pc::Machine& m = pc::machine();
  m.charge_service_call();
  return m.keyboard.push(key_word);
}
