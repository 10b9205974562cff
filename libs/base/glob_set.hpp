#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vyr {

// One glob: "*" and "?" also match "/", "**" as a whole component spans any number of
// folders, "{a,b}" alternatives (nested ok), "[...]" classes, backslash escapes.
// Case-sensitive; matched against a "/"-separated path.
class Glob {
 public:
  // The error text names the glob and what is wrong with it.
  static std::expected<Glob, std::string> parse(std::string_view glob);

  bool matches(std::string_view path) const;
  const std::string& text() const { return text_; }

 private:
  enum class Op : std::uint8_t { Byte, AnyChar, Class, Star, RecursivePrefix, RecursiveSuffix, RecursiveMiddle, Alt };
  struct Token {
    Op op;
    std::uint8_t byte = 0;
    std::uint32_t index = 0;  // class or alternation
  };
  struct CharClass {
    bool negated = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;
    bool contains(char32_t c) const;
  };
  using Seq = std::vector<Token>;
  class Parser;

  void run(const Seq& seq, std::string_view path, std::vector<char>& live) const;

  std::string text_;
  std::vector<Seq> seqs_;  // seqs_[0] is the whole glob
  std::vector<std::vector<std::uint32_t>> alts_;
  std::vector<CharClass> classes_;
};

// Several globs, asked together which of them match a path.
class GlobSet {
 public:
  GlobSet() = default;
  // Fails with the error of the first invalid glob.
  static std::expected<GlobSet, std::string> build(std::span<const std::string> globs);

  bool is_match(std::string_view path) const;
  // Indices of the matching globs, in the order they were given.
  std::vector<std::size_t> matches(std::string_view path) const;
  bool empty() const { return globs_.empty(); }
  std::size_t size() const { return globs_.size(); }

 private:
  std::vector<Glob> globs_;
};

}  // namespace vyr
