/*
 * Reads a file in blocks and hands on UTF-8, choosing the route once from the first bytes. Plain
 * data is appended straight to the caller's buffer, while UTF-16 data goes through raw_ and the
 * decoder. The decoder carries a split byte pair or surrogate pair over to the next piece, so
 * block edges need not fall on character edges. A return of 0 means the end, so the UTF-16 route
 * must not return 0 while input remains.
 */
#include "search/block_reader.hpp"

#include "base/utf8.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace vyr::search {
namespace {

// Must run straight after the failed call, before anything else can change errno.
std::string errno_text() { return std::generic_category().message(errno); }

constexpr char32_t kReplacement = 0xFFFD;

bool is_high(std::uint16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low(std::uint16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

void Utf16Decoder::push_unit(std::uint16_t unit, std::string& out) {
  if (high_surrogate_) {
    const auto high = *high_surrogate_;
    high_surrogate_.reset();
    if (is_low(unit)) {
      // Each half carries ten bits: D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
      append_utf8(out, 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (unit - 0xDC00));
      return;
    }
    // The waiting high half had no partner, so it is replaced, and the current unit is still
    // handled below on its own.
    append_utf8(out, kReplacement);
  }
  if (is_high(unit)) {
    high_surrogate_ = unit;
  } else {
    append_utf8(out, is_low(unit) ? kReplacement : unit);
  }
}

void Utf16Decoder::decode(const std::uint8_t* data, std::size_t size, std::string& out) {
  std::size_t i = 0;
  auto unit_of = [this](std::uint8_t first, std::uint8_t second) {
    return static_cast<std::uint16_t>(big_endian_ ? (first << 8) | second : (second << 8) | first);
  };
  // The byte left over from the previous piece pairs with the first byte of this one, so the loop
  // then starts at index 1.
  if (odd_byte_ && size > 0) {
    push_unit(unit_of(*odd_byte_, data[0]), out);
    odd_byte_.reset();
    i = 1;
  }
  for (; i + 1 < size; i += 2) push_unit(unit_of(data[i], data[i + 1]), out);
  if (i < size) odd_byte_ = data[i];
}

void Utf16Decoder::finish(std::string& out) {
  // A pending surrogate and a pending byte together still give a single U+FFFD.
  if (high_surrogate_ || odd_byte_) append_utf8(out, kReplacement);
  high_surrogate_.reset();
  odd_byte_.reset();
}

std::expected<BlockReader, std::string> BlockReader::open(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::unexpected(errno_text());
  return BlockReader(std::move(fd));
}

std::expected<std::size_t, std::string> BlockReader::read_raw(char* out, std::size_t size) {
  for (;;) {
    const auto n = ::read(fd_.get(), out, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return std::unexpected(errno_text());
  }
}

// Reads straight onto the end of `out`, which is not zero-filled first; 0 at the end of the file.
std::expected<std::size_t, std::string> BlockReader::append_raw(std::string& out) {
  if (done_) return 0;
  const auto before = out.size();
  std::expected<std::size_t, std::string> read = 0;
  // The string grows by a full block and is then cut to what arrived; a failed read counts as 0
  // bytes, leaving the contents as they were.
  out.resize_and_overwrite(before + kBlockSize, [&](char* data, std::size_t) {
    read = read_raw(data + before, kBlockSize);
    return before + read.value_or(0);
  });
  if (read && *read == 0) done_ = true;
  return read;
}

// The first block, at least two bytes of it when the file has them, is looked at for a UTF-16
// byte-order mark; a UTF-16 file's bytes move to raw_ for decoding.
std::expected<std::size_t, std::string> BlockReader::read_first_block(std::string& buffer) {
  sniffed_ = true;
  const auto before = buffer.size();
  // A read may bring a single byte, too few to recognise a mark.
  while (buffer.size() - before < 2 && !done_) {
    if (auto n = append_raw(buffer); !n) return std::unexpected(n.error());
  }
  const auto head = std::string_view(buffer).substr(before);
  const bool little = head.starts_with("\xFF\xFE");
  if (!little && !head.starts_with("\xFE\xFF")) return head.size();
  utf16_.emplace(!little);
  // Copied out before the buffer is cut back, because head is a view into it.
  raw_.assign(head.substr(2));
  buffer.resize(before);
  return read_utf16_block(buffer);
}

// A UTF-16 piece of one byte gives no output yet; reads on until something comes or the file ends.
std::expected<std::size_t, std::string> BlockReader::read_utf16_block(std::string& buffer) {
  const auto before = buffer.size();
  for (;;) {
    if (raw_.empty() && !done_) {
      if (auto n = append_raw(raw_); !n) return std::unexpected(n.error());
    }
    if (!raw_.empty()) {
      utf16_->decode(reinterpret_cast<const std::uint8_t*>(raw_.data()), raw_.size(), buffer);
      raw_.clear();
    } else {
      // If this appends U+FFFD, its 3 bytes are returned now, and the next call finds nothing
      // pending and returns 0.
      utf16_->finish(buffer);
      return buffer.size() - before;
    }
    if (buffer.size() > before) return buffer.size() - before;
  }
}

std::expected<std::size_t, std::string> BlockReader::read_block(std::string& buffer) {
  if (!sniffed_) return read_first_block(buffer);
  if (utf16_) return read_utf16_block(buffer);
  return append_raw(buffer);
}

}  // namespace vyr::search
