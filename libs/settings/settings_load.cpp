/*
 * Turns config.toml text into a Settings record in three steps: parse the TOML, copy the known
 * keys over a default-constructed record, then correct the sizes. Lists pairing key names with
 * typed pointers drive the copying, so one routine serves every field. The first error ends the
 * work and the half-filled record is dropped. read_settings adds file access and the path for
 * messages, and load_settings turns a failure into defaults plus the error.
 */
#include <algorithm>
#include <cmath>
#include <span>
#include <variant>

#include "settings/config_dir.hpp"
#include "settings/file_text.hpp"
#include "settings/settings.hpp"
#include "settings/toml_reader.hpp"

namespace vyr {
namespace {

using Target = std::variant<float*, bool*, std::string*>;

// Ties a key to the member it fills; the pointer's type also decides which TOML types are
// accepted. The pointers aim into the Settings being decoded, so a Field must not outlive it.
struct Field {
  std::string_view key;
  Target target;
};

std::string_view type_name(toml::node_type type) {
  switch (type) {
    case toml::node_type::table: return "a table";
    case toml::node_type::array: return "an array";
    case toml::node_type::string: return "a string";
    case toml::node_type::integer: return "an integer";
    case toml::node_type::floating_point: return "a float";
    case toml::node_type::boolean: return "a boolean";
    case toml::node_type::date: return "a date";
    case toml::node_type::time: return "a time";
    case toml::node_type::date_time: return "a date-time";
    case toml::node_type::none: break;
  }
  return "nothing";
}

std::string at_text(const toml::source_region& where) {
  return " (line " + std::to_string(where.begin.line) + ", column " + std::to_string(where.begin.column) +
         ")";
}

// For `width = "wide"` under [window] the text begins "invalid type for `window.width`: expected a
// float, found a string", followed by the position.
std::string type_error(std::string_view name, std::string_view expected, const toml::node& node) {
  return "invalid type for `" + std::string(name) + "`: expected " + std::string(expected) + ", found " +
         std::string(type_name(node.type())) + at_text(node.source());
}

// Takes the node into the field when its type fits; integers are accepted for floats.
std::expected<void, std::string> take(const toml::node& node, Target target, std::string_view name) {
  if (auto* f = std::get_if<float*>(&target)) {
    // TOML allows inf and nan as floats, so they pass here and are left for sanitize to replace.
    if (auto v = node.as_floating_point()) **f = static_cast<float>(v->get());
    else if (auto i = node.as_integer()) **f = static_cast<float>(i->get());
    else return std::unexpected(type_error(name, "a float", node));
  } else if (auto* b = std::get_if<bool*>(&target)) {
    // Nothing is converted: `soft_wrap = 1` is an error, not true.
    auto v = node.as_boolean();
    if (!v) return std::unexpected(type_error(name, "a boolean", node));
    **b = v->get();
  } else {
    auto v = node.as_string();
    if (!v) return std::unexpected(type_error(name, "a string", node));
    *std::get<std::string*>(target) = v->get();
  }
  return {};
}

// Fills the listed fields from the table's keys; unlisted keys are ignored and missing ones
// keep the record's defaults. The reader has already refused repeated keys.
std::expected<void, std::string> decode_table(const toml::node& node, std::string_view table,
                                              std::span<const Field> fields) {
  const toml::table* entries = node.as_table();
  // Catches a plain value where a table belongs, such as `ui = 3` at the top level.
  if (entries == nullptr) return std::unexpected(type_error(table, "a table", node));
  for (const Field& field : fields) {
    const toml::node* value = entries->get(field.key);
    if (value == nullptr) continue;
    auto taken = take(*value, field.target, std::string(table) + "." + std::string(field.key));
    if (!taken) return taken;
  }
  return {};
}

std::expected<void, std::string> decode(const toml::table& root, Settings& s) {
  // A setting needs an entry here as well as a line in settings_to_toml. Without the entry its key
  // is ignored on load, and the next save writes the default over the user's value.
  const Field window[] = {{"width", &s.window.width}, {"height", &s.window.height},
                          {"resizable", &s.window.resizable}};
  const Field ui[] = {{"tree_width", &s.ui.tree_width}, {"right_width", &s.ui.right_width},
                      {"theme", &s.ui.theme}};
  const Field editor[] = {{"inline_blame", &s.editor.inline_blame}, {"soft_wrap", &s.editor.soft_wrap},
                          {"show_minimap", &s.editor.show_minimap},
                          {"search_exclude_glob", &s.editor.search_exclude_glob}};
  struct Table {
    std::string_view name;
    std::span<const Field> fields;
  };
  // The spans borrow the arrays above, which live until the function returns. When several tables
  // hold errors, this order decides which is reported.
  for (const Table& table : {Table{"window", window}, Table{"ui", ui}, Table{"editor", editor}}) {
    const toml::node* node = root.get(table.name);
    // An absent table is fine and keeps its defaults, so an empty file decodes to a default
    // record.
    if (node == nullptr) continue;
    if (auto decoded = decode_table(*node, table.name, table.fields); !decoded) return decoded;
  }
  return {};
}

// Sizes reach the window and the layout directly, so nonsense falls back to the default.
void keep_size_sane(float& size, float fallback) {
  // The finite test is needed besides the comparison: NaN <= 0 is false, so NaN would otherwise
  // get through, as would positive infinity.
  if (!std::isfinite(size) || size <= 0.0f) size = fallback;
}

// Only sizes are corrected; an unknown theme name is kept as written.
void sanitize(Settings& s) {
  const Settings defaults;
  keep_size_sane(s.window.width, defaults.window.width);
  keep_size_sane(s.window.height, defaults.window.height);
  keep_size_sane(s.ui.right_width, defaults.ui.right_width);
  keep_size_sane(s.ui.tree_width, defaults.ui.tree_width);
  // Clamping comes after the fallback, since clamp passes NaN through and would turn a negative
  // width into the minimum. So -5 becomes 244, while 50 becomes 160 and 900 becomes 640.
  s.ui.tree_width = std::clamp(s.ui.tree_width, kMinTreeWidth, kMaxTreeWidth);
}

}  // namespace

std::string SettingsError::message() const {
  const char* verb = kind == Kind::Read ? "read" : "parse";
  return "failed to " + std::string(verb) + " " + path.string() + ": " + detail;
}

std::expected<Settings, std::string> parse_settings(std::string_view text) {
  auto parsed = parse_toml(text);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  Settings settings;
  // Returning here also skips sanitize, so a record leaves this function only when fully decoded
  // and corrected.
  if (auto decoded = decode(*parsed, settings); !decoded) return std::unexpected(decoded.error());
  sanitize(settings);
  return settings;
}

bool is_dark_theme(std::string_view theme) {
  constexpr std::string_view kDark = "dark";
  // Equal lengths keep the index into kDark in range below, and rule out longer names such as
  // "darker".
  if (theme.size() != kDark.size()) return false;
  for (size_t i = 0; i < theme.size(); ++i) {
    char c = theme[i];
    // Folding by hand keeps the result independent of the locale; "Dark" and "DARK" both match.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kDark[i]) return false;
  }
  return true;
}

std::expected<Settings, SettingsError> read_settings(const std::filesystem::path& path) {
  auto text = read_utf8_file(path);
  if (!text) {
    // A first start has no file yet, so this is a success and load_settings reports nothing.
    if (text.error().not_found) return Settings{};
    return std::unexpected(SettingsError{SettingsError::Kind::Read, path, text.error().message});
  }
  auto settings = parse_settings(*text);
  if (!settings) return std::unexpected(SettingsError{SettingsError::Kind::Parse, path, settings.error()});
  return *settings;
}

StartupSettings load_settings() {
  auto settings = read_settings(config_path());
  // The error travels beside usable defaults, so start-up can go on and still tell the user.
  if (!settings) return StartupSettings{Settings{}, settings.error()};
  return StartupSettings{*settings, std::nullopt};
}

}  // namespace vyr
