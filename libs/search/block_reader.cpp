#include "search/block_reader.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace vyr::search {
namespace {

std::string errno_text() { return std::generic_category().message(errno); }

void append_utf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

constexpr char32_t kReplacement = 0xFFFD;

bool is_high(std::uint16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low(std::uint16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

void Utf16Decoder::push_unit(std::uint16_t unit, std::string& out) {
  if (high_surrogate_) {
    const auto high = *high_surrogate_;
    high_surrogate_.reset();
    if (is_low(unit)) {
      append_utf8(0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (unit - 0xDC00), out);
      return;
    }
    append_utf8(kReplacement, out);
  }
  if (is_high(unit)) {
    high_surrogate_ = unit;
  } else {
    append_utf8(is_low(unit) ? kReplacement : unit, out);
  }
}

void Utf16Decoder::decode(const std::uint8_t* data, std::size_t size, std::string& out) {
  std::size_t i = 0;
  auto unit_of = [this](std::uint8_t first, std::uint8_t second) {
    return static_cast<std::uint16_t>(big_endian_ ? (first << 8) | second : (second << 8) | first);
  };
  if (odd_byte_ && size > 0) {
    push_unit(unit_of(*odd_byte_, data[0]), out);
    odd_byte_.reset();
    i = 1;
  }
  for (; i + 1 < size; i += 2) push_unit(unit_of(data[i], data[i + 1]), out);
  if (i < size) odd_byte_ = data[i];
}

void Utf16Decoder::finish(std::string& out) {
  if (high_surrogate_ || odd_byte_) append_utf8(kReplacement, out);
  high_surrogate_.reset();
  odd_byte_.reset();
}

std::expected<BlockReader, std::string> BlockReader::open(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::unexpected(errno_text());
  return BlockReader(std::move(fd));
}

std::expected<std::size_t, std::string> BlockReader::read_raw(std::uint8_t* out, std::size_t size) {
  for (;;) {
    const auto n = ::read(fd_.get(), out, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return std::unexpected(errno_text());
  }
}

// Reads the first block and looks for a UTF-16 byte-order mark; the block waits in raw_.
std::expected<void, std::string> BlockReader::sniff() {
  sniffed_ = true;
  raw_.resize(kBlockSize);
  std::size_t size = 0;
  while (size < 2) {
    auto n = read_raw(raw_.data() + size, raw_.size() - size);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) {
      done_ = true;
      break;
    }
    size += *n;
  }
  raw_.resize(size);
  if (size >= 2 && ((raw_[0] == 0xFF && raw_[1] == 0xFE) || (raw_[0] == 0xFE && raw_[1] == 0xFF))) {
    utf16_.emplace(raw_[0] == 0xFE);
    raw_.erase(raw_.begin(), raw_.begin() + 2);
  }
  return {};
}

std::expected<std::size_t, std::string> BlockReader::read_block(std::string& buffer) {
  // A UTF-16 piece of one byte gives no output yet; read on until something comes or the file ends.
  for (;;) {
    if (!sniffed_) {
      if (auto ok = sniff(); !ok) return std::unexpected(ok.error());
    } else if (!done_) {
      raw_.resize(kBlockSize);
      auto n = read_raw(raw_.data(), raw_.size());
      if (!n) return std::unexpected(n.error());
      raw_.resize(*n);
      done_ = *n == 0;
    }
    const auto before = buffer.size();
    if (!utf16_) {
      buffer.append(reinterpret_cast<const char*>(raw_.data()), raw_.size());
    } else if (done_) {
      utf16_->finish(buffer);
    } else {
      utf16_->decode(raw_.data(), raw_.size(), buffer);
    }
    raw_.clear();
    const auto produced = buffer.size() - before;
    if (produced > 0 || done_) return produced;
  }
}

}  // namespace vyr::search
