#include "app_root/welcome_text.hpp"

#include <array>
#include <span>
#include <string_view>

#include "base/utf8.hpp"
#include "version.hpp"

namespace vyr {
namespace {

struct WelcomeRow {
  std::string_view key;
  std::string_view name;
  std::string_view description;
};

struct WelcomeSection {
  std::string_view title;
  std::span<const WelcomeRow> rows;
};

constexpr std::array<std::string_view, 6> kBanner = {
    "██╗   ██╗██╗   ██╗██████╗",  "██║   ██║╚██╗ ██╔╝██╔══██╗", "██║   ██║ ╚████╔╝ ██████╔╝",
    "╚██╗ ██╔╝  ╚██╔╝  ██╔══██╗", " ╚████╔╝    ██║   ██║  ██║", "  ╚═══╝     ╚═╝   ╚═╝  ╚═╝",
};

constexpr std::array<WelcomeRow, 4> kGetStarted = {{
    {"⌘⌥O", "Open folder", "open a project workspace"},
    {"⌘O", "Open file", "open a single file"},
    {"⌘P", "Quick open", "fuzzy-find files in workspace"},
    {"⌘K", "Command palette", "search all commands"},
}};

constexpr std::array<WelcomeRow, 6> kEditing = {{
    {"⌘S", "Save", "save the active buffer"},
    {"⌘F", "Find", "search in current file"},
    {"⌘⇧F", "Workspace search", "search across all files"},
    {"⌘D", "Select next", "select next occurrence"},
    {"⌘Z", "Undo", "undo last edit"},
    {"⌘⇧Z", "Redo", "redo last edit"},
}};

constexpr std::array<WelcomeRow, 5> kNavigation = {{
    {"⌘R", "Symbol picker", "jump to function or type"},
    {"⌘⇧D", "Git diff", "view working tree changes"},
    {"⌘⌥B", "Toggle blame", "show inline git history"},
    {"⌘,", "Settings", "configure editor preferences"},
    {"⌘B", "Toggle mode", "switch editor / read mode"},
}};

constexpr std::array<WelcomeRow, 3> kLsp = {{
    {"⌘L", "Hover info", "show type and documentation"},
    {"⌘.", "Code actions", "quick fixes and refactors"},
    {"F2", "Rename", "rename symbol across files"},
}};

constexpr std::array<std::string_view, 3> kTerminalRows = {
    "    $ vyr .                    open current directory",
    "    $ vyr path/to/file.rs     open a specific file",
    "    $ vyr ~/projects/app      open a project folder",
};

constexpr std::string_view kIndent = "    ";

// Pads to `width` characters (not bytes: the key hints are multi-byte).
void append_padded(std::string& out, std::string_view text, size_t width) {
  uint64_t chars = count_chars(text);
  out += text;
  if (chars < width) out.append(width - chars, ' ');
}

void append_section_head(std::string& out, std::string_view title) {
  out += "\n\n";
  out += kIndent;
  out += title;
  out += "\n";
  out += kIndent;
  for (int i = 0; i < 39; ++i) out += "─";
  out += "\n\n";
}

std::string build_welcome_text() {
  std::string out = "\n";
  for (auto line : kBanner) {
    out += kIndent;
    out += line;
    out += "\n";
  }
  out += "\n    vyr — a fast native code editor\n    version ";
  out += kVersion;
  out += "\n";
  const std::array<WelcomeSection, 4> sections = {{
      {"Get Started", kGetStarted},
      {"Editing", kEditing},
      {"Navigation", kNavigation},
      {"LSP", kLsp},
  }};
  for (const auto& section : sections) {
    append_section_head(out, section.title);
    for (const auto& row : section.rows) {
      out += kIndent;
      append_padded(out, row.key, 7);
      append_padded(out, row.name, 20);
      out += row.description;
      out += "\n";
    }
  }
  append_section_head(out, "Terminal");
  for (auto row : kTerminalRows) {
    out += row;
    out += "\n";
  }
  out += "\n\n";
  return out;
}

}  // namespace

const std::string& welcome_text() {
  static const std::string text = build_welcome_text();
  return text;
}

}  // namespace vyr
