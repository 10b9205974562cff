#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vyr {

// A pattern in git's wildmatch syntax, compiled once and matched with "/" special
// ("*", "?" and classes never match it; "**" spans folders only as a whole component).
class WildPattern {
 public:
  WildPattern() = default;
  explicit WildPattern(std::string_view pattern);

  bool matches(std::string_view text) const;

 private:
  enum class Op : std::uint8_t { Byte, AnyByte, Star, StarAll, StarStarSlash, Class };
  struct Token {
    Op op;
    std::uint8_t byte = 0;
    std::uint16_t class_index = 0;
  };

  bool compile_star(std::string_view pattern, std::size_t& i);
  bool compile_class(std::string_view pattern, std::size_t& i);
  void find_literals();
  bool may_match(std::string_view text) const;

  std::vector<Token> tokens_;
  std::vector<std::bitset<256>> classes_;
  bool never_ = false;  // malformed: git never matches it
  // What any match needs, tested before the full match, which most texts then never reach: the
  // pattern's leading and trailing literal bytes, its longest literal run, and a length of at least
  // one byte per token that takes one.
  std::string prefix_;
  std::string suffix_;
  std::string inner_;
  std::size_t min_length_ = 0;
};

}  // namespace vyr
