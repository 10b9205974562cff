/*
 * Resolves font descriptions and single chars to font ids, loading system faces when they are
 * first needed. A lookup goes from a description to an index in `faces_`, and from there to an
 * entry that adds synthetic styles; the entry's position is the id. Faces and entries are appended
 * and never removed, so indices and ids already handed out stay valid. The maps in between
 * remember results, including failed lookups.
 */
#include "ui/text/font_registry.hpp"

#include <strings.h>

#include <fstream>
#include <iterator>
#include <limits>

#include "base/fatal.hpp"

namespace vyr::ui {
namespace {

constexpr uint16_t kBoldFrom = 600;

uint16_t weight_of(const FontDesc& desc) { return static_cast<uint16_t>(desc.weight); }

// Lower is closer: a slant mismatch outweighs any weight difference.
int style_distance(const FontFace& face, uint16_t weight, bool italic) {
  // For an upright 700, an upright 400 scores 300 and an italic 700 scores 10000, so the upright
  // face wins and is emboldened later.
  return (face.italic != italic ? 10000 : 0) + std::abs(int{face.weight} - int{weight});
}

std::optional<std::vector<uint8_t>> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

FontRegistry::FontRegistry() {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) fatal("FreeType failed to initialise");
  library_.reset(library);
}

// The whole file is loaded before anything is appended, so a failure leaves the registry as it
// was.
std::expected<void, std::string> FontRegistry::add_font(std::vector<uint8_t> data) {
  auto faces = load_font_faces(library(), std::make_shared<const std::vector<uint8_t>>(std::move(data)));
  if (!faces) return std::unexpected(faces.error());
  for (auto& face : *faces) {
    faces_.push_back(std::move(face));
    registered_.push_back(true);
  }
  // A new face may now win a family lookup, so those answers are dropped. `char_faces_` can stay:
  // it holds system faces, which added fonts do not affect.
  family_faces_.clear();
  desc_ids_.clear();
  return {};
}

// Tries the family itself, then the system's substitute for it, then a monospace font. The
// fallback list is not part of the cache key because it plays no role here.
FontId FontRegistry::font_id(const FontDesc& desc) {
  Style style{desc.family, weight_of(desc), desc.italic};
  if (auto it = desc_ids_.find(style); it != desc_ids_.end()) return it->second;
  auto face = face_of_family(desc.family, weight_of(desc), desc.italic);
  if (!face) face = load_system_face(system_.substitute(desc.family, weight_of(desc), desc.italic));
  if (!face) face = load_system_face(system_.substitute("monospace", weight_of(desc), desc.italic));
  if (!face && faces_.empty()) fatal("no usable font is installed");
  // When nothing matched but some face is loaded, face 0 is used; the check above guarantees that
  // it exists.
  FontId id = entry_for(face.value_or(0), weight_of(desc), desc.italic);
  desc_ids_.emplace(std::move(style), id);
  return id;
}

FontId FontRegistry::font_for_char(const FontDesc& desc, FontId primary, char32_t c) {
  if (face(primary).has_char(c)) return primary;
  uint16_t weight = weight_of(desc);
  for (const auto& family : desc.fallbacks) {
    auto fallback = face_of_family(family, weight, desc.italic);
    if (fallback && faces_[*fallback]->has_char(c)) return entry_for(*fallback, weight, desc.italic);
  }
  if (auto system = face_for_char(c, weight, desc.italic)) return entry_for(*system, weight, desc.italic);
  return primary;
}

std::optional<size_t> FontRegistry::face_of_family(const std::string& family, uint16_t weight, bool italic) {
  Style style{family, weight, italic};
  if (auto it = family_faces_.find(style); it != family_faces_.end()) return it->second;
  std::optional<size_t> best;
  int best_distance = std::numeric_limits<int>::max();
  for (size_t i = 0; i < faces_.size(); ++i) {
    const FontFace& face = *faces_[i];
    // System faces share this vector but are skipped here; they are reached through the system
    // lookup below, which runs when no registered face has the family.
    if (!registered_[i]) continue;
    if (strcasecmp(face.family.c_str(), family.c_str()) != 0) continue;
    // The strict comparison keeps the face added first on a tie. For weight 600, faces of 400 and
    // 700 score 200 and 100, so 700 is taken.
    if (int d = style_distance(face, weight, italic); d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  if (!best) best = load_system_face(system_.find_family(family, weight, italic));
  family_faces_.emplace(std::move(style), best);
  return best;
}

std::optional<size_t> FontRegistry::face_for_char(char32_t c, uint16_t weight, bool italic) {
  auto key = std::make_tuple(c, weight, italic);
  if (auto it = char_faces_.find(key); it != char_faces_.end()) return it->second;
  auto face = load_system_face(system_.find_char(c, weight, italic));
  if (face && !faces_[*face]->has_char(c)) face.reset();  // fontconfig's charset and the cmap can disagree
  char_faces_.emplace(key, face);
  return face;
}

// Returns the index of the face in `faces_`, loading it at most once per file entry. A file that
// can't be read or opened is remembered as empty and not tried again.
std::optional<size_t> FontRegistry::load_system_face(const std::optional<SystemFontFile>& file) {
  if (!file) return std::nullopt;
  if (auto it = system_faces_.find(*file); it != system_faces_.end()) return it->second;
  std::optional<size_t> index;
  if (auto bytes = read_file(file->path)) {
    auto data = std::make_shared<const std::vector<uint8_t>>(std::move(*bytes));
    if (auto face = load_font_face(library(), data, file->index)) {
      faces_.push_back(std::move(*face));
      registered_.push_back(false);
      index = faces_.size() - 1;
    }
  }
  system_faces_.emplace(*file, index);
  return index;
}

// Bold is synthesised when 600 or more is asked of a face below 600: 700 on a 400 face is, 500 is
// not. Requests for 400 and 500 that land on the same face thus share one id.
FontId FontRegistry::entry_for(size_t face, uint16_t weight, bool italic) {
  const FontFace& f = *faces_[face];
  FontEntry entry{face, weight >= kBoldFrom && f.weight < kBoldFrom, italic && !f.italic};
  if (auto it = entry_ids_.find(entry); it != entry_ids_.end()) return it->second;
  auto id = static_cast<FontId>(entries_.size());
  entries_.push_back(entry);
  entry_ids_.emplace(entry, id);
  return id;
}

}  // namespace vyr::ui
