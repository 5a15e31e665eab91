// Little-endian integers in byte strings, as the binary files the player reads and writes store
// them (cartoon files, Flash movies). Readers take a position the caller has checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ludora {

inline std::uint32_t ReadLe16(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8);
}

inline std::uint32_t ReadLe32(std::string_view b, std::size_t at) {
  return ReadLe16(b, at) | ReadLe16(b, at + 2) << 16;
}

inline void AppendLe16(std::string& b, std::uint32_t v) {
  b += static_cast<char>(v & 0xFF);
  b += static_cast<char>((v >> 8) & 0xFF);
}

inline void AppendLe32(std::string& b, std::uint32_t v) {
  AppendLe16(b, v & 0xFFFF);
  AppendLe16(b, v >> 16);
}

}  // namespace ludora
