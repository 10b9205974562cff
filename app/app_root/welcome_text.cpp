/*
 * Builds the text of the welcome page on first use and returns the same string from then on. The
 * text runs from a banner and the version through four tables of commands to a list of terminal
 * examples. A table row stores the name of an action instead of a key, and the key is looked up
 * while the text is built, so the page keeps the bindings found at that moment. Columns line up
 * because padding counts characters and not bytes.
 */
#include "app_root/welcome_text.hpp"

#include <array>
#include <span>
#include <string_view>

#include "actions.hpp"
#include "app_root/command_table.hpp"
#include "base/utf8.hpp"
#include "version.hpp"

namespace vyr {
namespace {

// The views own nothing, so they must refer to text that lives as long as the program, such as
// literals and the action names.
struct WelcomeRow {
  std::string_view command;  // its first key binding is the row's key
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

// Rows appear on the page in this order. The array size is written out: a new row needs a larger
// count, and a count too large would add rows with empty fields.
constexpr std::array<WelcomeRow, 4> kGetStarted = {{
    {actions::OpenFolder::kName, "Open folder", "open a project workspace"},
    {actions::OpenFile::kName, "Open file", "open a single file"},
    {actions::ShowFuzzy::kName, "Quick open", "fuzzy-find files in workspace"},
    {actions::ShowPalette::kName, "Command palette", "search all commands"},
}};

constexpr std::array<WelcomeRow, 6> kEditing = {{
    {actions::Save::kName, "Save", "save the active buffer"},
    {actions::FindInFile::kName, "Find", "search in current file"},
    {actions::ShowSearch::kName, "Workspace search", "search across all files"},
    {actions::SelectNextOccurrence::kName, "Select next", "select next occurrence"},
    {actions::Undo::kName, "Undo", "undo last edit"},
    {actions::Redo::kName, "Redo", "redo last edit"},
}};

constexpr std::array<WelcomeRow, 5> kNavigation = {{
    {actions::ShowSymbol::kName, "Symbol picker", "jump to function or type"},
    {actions::ShowGitDiff::kName, "Git diff", "view working tree changes"},
    {actions::ToggleInlineBlame::kName, "Toggle blame", "show inline git history"},
    {actions::ShowSettings::kName, "Settings", "configure editor preferences"},
    {actions::ToggleSidebar::kName, "Toggle mode", "switch editor / read mode"},
}};

constexpr std::array<WelcomeRow, 3> kLsp = {{
    {actions::ShowLsp::kName, "Hover info", "show type and documentation"},
    {actions::ShowCodeActions::kName, "Code actions", "quick fixes and refactors"},
    {actions::ShowRename::kName, "Rename", "rename symbol across files"},
}};

// These rows carry their own indent and spacing and are copied as they are, so neither kIndent nor
// the column widths apply to them.
constexpr std::array<std::string_view, 3> kTerminalRows = {
    "    $ vyr .                    open current directory",
    "    $ vyr path/to/file.rs     open a specific file",
    "    $ vyr ~/projects/app      open a project folder",
};

constexpr std::string_view kIndent = "    ";

// The key column is as wide as the longest hint ("Ctrl+Shift+F") and two blanks.
constexpr size_t kKeyColumn = 14;

// Pads to `width` characters (not bytes: some texts are multi-byte).
void append_padded(std::string& out, std::string_view text, size_t width) {
  // Text longer than the column is not cut; it is added without blanks and pushes the next column
  // to the right. "Ctrl+Shift+F" has 12 characters, so the key column of 14 adds two blanks.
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
  // The line character takes several bytes in UTF-8, so it is appended as a string 39 times;
  // append with a count repeats only a single char.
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
  // The spans point to the constant arrays above, which outlive this local table.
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
      append_padded(out, key_hint(row.command), kKeyColumn);
      // The longest name, "Workspace search", has 16 characters and gets four blanks. Descriptions
      // thus start after 4 + 14 + 20 = 38 characters.
      append_padded(out, row.name, 20);
      out += row.description;
      out += "\n";
    }
  }
  // Kept out of the table of sections because its rows have no command whose key could be looked
  // up.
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
  // A local static is built once, on the first call, even when several threads call at the same
  // time. The returned reference stays valid until the program ends.
  static const std::string text = build_welcome_text();
  return text;
}

}  // namespace vyr
