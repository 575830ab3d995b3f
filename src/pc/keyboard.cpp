#include "pc/keyboard.hpp"

#include <iterator>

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

std::uint16_t key_word_for_char(unsigned char c) { return static_cast<std::uint16_t>((scan_code_for(c) << 8) | c); }

std::optional<std::uint16_t> key_word_for_chord(char key, KeyShift shift) {
  const bool letter = key >= 'a' && key <= 'z';
  const bool digit = key >= '0' && key <= '9';
  const bool bracket = key == '[' || key == '\\' || key == ']';
  if (!letter && !digit && !bracket) return std::nullopt;
  const auto word = [](std::uint8_t scan, std::uint8_t code) { return static_cast<std::uint16_t>((scan << 8) | code); };
  const std::uint8_t scan = scan_code_for(static_cast<unsigned char>(key));
  switch (shift) {
    case KeyShift::alt:
      // The digit row's own Alt codes: 1..9 are 78h..80h, 0 is 81h.
      if (digit) return word(static_cast<std::uint8_t>(key == '0' ? 0x81 : 0x78 + (key - '1')), 0);
      return word(scan, 0);
    case KeyShift::ctrl:
      if (letter) return word(scan, static_cast<std::uint8_t>(key - 'a' + 1));
      if (bracket) return word(scan, static_cast<std::uint8_t>(key == '[' ? 0x1B : key == '\\' ? 0x1C : 0x1D));
      // Of the digits only Ctrl+2 (NUL, as a key without a character) and Ctrl+6 (1Eh) type.
      if (key == '2') return word(0x03, 0);
      if (key == '6') return word(0x07, 0x1E);
      return std::nullopt;
    case KeyShift::none:
    case KeyShift::shift: return std::nullopt;
  }
  return std::nullopt;
}

namespace {

// The PC's scan codes of the keys without a character, alone and with each shift key.
struct ExtendedScanCodes {
  std::uint8_t alone, shift, ctrl, alt;
};
constexpr ExtendedScanCodes extended_scan_codes[] = {
    // alone  shift  ctrl   alt
    {0x3B, 0x54, 0x5E, 0x68},  // F1
    {0x3C, 0x55, 0x5F, 0x69},  // F2
    {0x3D, 0x56, 0x60, 0x6A},  // F3
    {0x3E, 0x57, 0x61, 0x6B},  // F4
    {0x3F, 0x58, 0x62, 0x6C},  // F5
    {0x40, 0x59, 0x63, 0x6D},  // F6
    {0x41, 0x5A, 0x64, 0x6E},  // F7
    {0x42, 0x5B, 0x65, 0x6F},  // F8
    {0x43, 0x5C, 0x66, 0x70},  // F9
    {0x44, 0x5D, 0x67, 0x71},  // F10
    {0x85, 0x87, 0x89, 0x8B},  // F11
    {0x86, 0x88, 0x8A, 0x8C},  // F12
    {0x52, 0x52, 0x92, 0xA2},  // Insert
    {0x53, 0x53, 0x93, 0xA3},  // Delete
    {0x47, 0x47, 0x77, 0x97},  // Home
    {0x4F, 0x4F, 0x75, 0x9F},  // End
    {0x49, 0x49, 0x84, 0x99},  // Page Up
    {0x51, 0x51, 0x76, 0xA1},  // Page Down
    {0x48, 0x48, 0x8D, 0x98},  // Up
    {0x50, 0x50, 0x91, 0xA0},  // Down
    {0x4B, 0x4B, 0x73, 0x9B},  // Left
    {0x4D, 0x4D, 0x74, 0x9D},  // Right
};
static_assert(std::size(extended_scan_codes) == static_cast<std::size_t>(ExtendedKey::right) + 1);

constexpr std::uint8_t grey_key_code = 0xE0;

}  // namespace

std::optional<std::uint16_t> key_word_for(ExtendedKey key, KeyBlock block, KeyShift shift) {
  const ExtendedScanCodes& codes = extended_scan_codes[static_cast<std::size_t>(key)];
  const bool navigation = key >= ExtendedKey::insert;
  std::uint8_t scan = codes.alone;
  switch (shift) {
    case KeyShift::none: break;
    case KeyShift::shift: scan = codes.shift; break;
    case KeyShift::ctrl: scan = codes.ctrl; break;
    case KeyShift::alt:
      if (navigation && block == KeyBlock::keypad) return std::nullopt;
      scan = codes.alt;
      break;
  }
  // With Alt even a grey key comes with code 0.
  const bool grey = navigation && block == KeyBlock::grey && shift != KeyShift::alt;
  return static_cast<std::uint16_t>((scan << 8) | (grey ? grey_key_code : 0));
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
