/*
 * Maps file names to short badges, colour names to theme colours, and languages to labels, with a
 * neutral fallback for unknown values.
 */
#include "chrome/file_badge.hpp"

#include <array>

#include "theme/palette.hpp"

namespace vyr {
namespace {

struct Badge {
  std::string_view extension;
  std::string_view label;
  std::string_view colour_class;
};

constexpr std::array<Badge, 8> kBadges = {{
    {"rs", "rs", "accent"},
    {"ts", "ts", "blue"},
    {"tsx", "tx", "blue"},
    {"py", "py", "yellow"},
    {"toml", "tm", "muted"},
    {"lock", "lk", "muted"},
    {"md", "md", "green"},
    {"json", "{}", "muted"},
}};

}  // namespace

std::pair<std::string_view, std::string_view> file_badge(std::string_view file_name) {
  size_t dot = file_name.rfind('.');
  // The text after the last dot decides: "a.test.ts" gives "ts". A name without a dot is matched
  // whole, so "Makefile" finds no badge but a file called "json" gets "{}". Case matters: "A.MD"
  // gets the fallback.
  std::string_view extension = dot == std::string_view::npos ? file_name : file_name.substr(dot + 1);
  for (const auto& badge : kBadges) {
    if (badge.extension == extension) return {badge.label, badge.colour_class};
  }
  return {".", "dim"};
}

ui::Hsla theme_color_by_name(std::string_view colour_class) {
  if (colour_class == "accent") return theme::color_accent();
  if (colour_class == "blue") return theme::color_blue();
  if (colour_class == "green") return theme::color_green();
  if (colour_class == "yellow") return theme::color_yellow();
  if (colour_class == "purple") return theme::color_purple();
  if (colour_class == "muted" || colour_class == "dim") return theme::color_muted();
  return theme::color_text_secondary();
}

std::string_view language_label(Language language) {
  constexpr std::array<std::string_view, 11> kLabels = {
      "rust", "typescript", "python", "json", "javascript", "yaml", "bash", "css", "toml", "markdown", "-"};
  // The enum's numeric value is the index, so the labels must keep the order of Language; a value
  // past the table gives "-".
  auto index = static_cast<size_t>(language);
  return index < kLabels.size() ? kLabels[index] : "-";
}

}  // namespace vyr
