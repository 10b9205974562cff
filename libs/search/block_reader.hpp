#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "base/unique_fd.hpp"

namespace vyr::search {

// Turns UTF-16 bytes, fed in pieces of any size, into UTF-8; unpaired surrogates become U+FFFD.
class Utf16Decoder {
 public:
  explicit Utf16Decoder(bool big_endian) : big_endian_(big_endian) {}
  void decode(const std::uint8_t* data, std::size_t size, std::string& out);
  void finish(std::string& out);  // the end of input: a dangling byte or surrogate becomes U+FFFD

 private:
  void push_unit(std::uint16_t unit, std::string& out);

  bool big_endian_;
  std::optional<std::uint8_t> odd_byte_;
  std::optional<std::uint16_t> high_surrogate_;
};

// Reads a file block by block as UTF-8: a file that starts with a UTF-16 byte-order mark is
// transcoded (the mark dropped); any other file is passed through as it is.
class BlockReader {
 public:
  static constexpr std::size_t kBlockSize = 64 * 1024;

  static std::expected<BlockReader, std::string> open(const std::filesystem::path& path);

  // Appends the next block to `buffer` and returns its size; 0 at the end of the file.
  std::expected<std::size_t, std::string> read_block(std::string& buffer);

 private:
  explicit BlockReader(UniqueFd fd) : fd_(std::move(fd)) {}
  std::expected<std::size_t, std::string> read_raw(char* out, std::size_t size);
  std::expected<std::size_t, std::string> append_raw(std::string& out);
  std::expected<std::size_t, std::string> read_first_block(std::string& buffer);
  std::expected<std::size_t, std::string> read_utf16_block(std::string& buffer);

  UniqueFd fd_;
  bool sniffed_ = false;
  bool done_ = false;
  std::optional<Utf16Decoder> utf16_;
  std::string raw_;  // UTF-16 bytes read but not decoded yet
};

}  // namespace vyr::search
