#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vyr {

// The parsed command line.
struct LaunchOptions {
  std::optional<std::filesystem::path> path;  // as given, raw bytes
  std::optional<uint64_t> line;               // 1-based
  std::optional<std::string> diff;            // git revision for the diff screen
};

// A command line that ends the process before launch: help (status 0, text for standard
// output) or a rejected line (status 2, error and usage for standard error).
struct CommandLineExit {
  int status = 0;
  std::string out;
  std::string err;
};

// The first argument of a start that hands every later argument to the application as an opened
// document, as the installed shell command does with its paths; the command line itself takes
// one PATH only. It is no option of the command line and never reaches its parser.
inline constexpr std::string_view kOpenDocumentsArgument = "--open-documents";

// "+"? digits, nothing else, at most 18446744073709551615.
std::optional<uint64_t> parse_line_number(std::string_view text);

// `args` holds every process argument, the program name first.
std::expected<LaunchOptions, CommandLineExit> parse_command_line(std::span<const std::string> args);

}  // namespace vyr
