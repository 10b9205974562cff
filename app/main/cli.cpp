/*
 * Turns the process arguments into LaunchOptions, or into the text and status the process ends
 * with. parse_command_line lets CLI11 fill plain strings, and launch_options then converts those
 * that were given. A line number goes through parse_line_number twice, first as the parser's check
 * and then for its value.
 */
#include "main/cli.hpp"

#include <CLI/CLI.hpp>
#include <charconv>
#include <memory>
#include <sstream>
#include <vector>

namespace vyr {
namespace {

// The raw values the parser fills; --line is checked by our own rule because the parser's
// integer conversion also takes hexadecimal and octal forms.
struct RawOptions {
  std::string path;
  std::string line;
  std::string diff;
};

// The options keep references to the fields of `into`, so it must stay alive and in place until
// parsing is done.
std::unique_ptr<CLI::App> cli_command(RawOptions& into) {
  auto app = std::make_unique<CLI::App>("Open the vyr editor", "vyr");
  app->add_option("PATH", into.path, "Workspace directory or file to open")->type_name("");
  app->add_option("--line", into.line, "Initial 1-based line number for the opened file")
      ->type_name("LINE")
      ->check(CLI::Validator(
          [](const std::string& text) -> std::string {
            if (parse_line_number(text)) return {};
            return "invalid value '" + text + "': expected an unsigned 64-bit decimal number";
          },
          ""));
  app->add_option("--diff", into.diff, "Open the Git diff screen against the given base ref")
      ->type_name("DIFF");
  auto formatter = std::make_shared<CLI::Formatter>();
  app->formatter(formatter);
  app->failure_message([formatter](const CLI::App* command, const CLI::Error& error) {
    return std::string(error.what()) + "\n" + formatter->make_usage(command, command->get_name()) +
           "Run with --help for more information.\n";
  });
  return app;
}

LaunchOptions launch_options(const CLI::App& app, RawOptions raw) {
  LaunchOptions options;
  // The count tells an argument left out from one given, which the raw string alone cannot.
  if (app.count("PATH") > 0) options.path = std::filesystem::path(std::move(raw.path));
  if (app.count("--line") > 0) options.line = parse_line_number(raw.line);
  if (app.count("--diff") > 0) options.diff = std::move(raw.diff);
  return options;
}

}  // namespace

std::optional<uint64_t> parse_line_number(std::string_view text) {
  // from_chars takes no plus sign, so one is dropped here: "+12" gives 12, while "+" and "++12"
  // are refused.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Digits alone can still overflow: 18446744073709551616 is refused here.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::expected<LaunchOptions, CommandLineExit> parse_command_line(
    std::span<const std::string> args) {
  RawOptions raw;
  auto app = cli_command(raw);
  // The parser takes the arguments after the program name, last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  // The program name is last after the reversal: {vyr, a.txt} becomes {a.txt, vyr}, then {a.txt}.
  if (!reversed.empty()) reversed.pop_back();
  try {
    app->parse(std::move(reversed));
  } catch (const CLI::ParseError& error) {
    std::ostringstream out;
    std::ostringstream err;
    // CLI11 numbers its errors by kind; every nonzero code becomes 2.
    int status = app->exit(error, out, err) == 0 ? 0 : 2;
    return std::unexpected(CommandLineExit{status, out.str(), err.str()});
  }
  return launch_options(*app, std::move(raw));
}

}  // namespace vyr
