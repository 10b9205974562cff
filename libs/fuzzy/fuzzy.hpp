#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vyr::fuzzy {

struct FuzzyMatch {
  std::vector<std::uint64_t> positions;  // char indexes of the candidate, strictly ascending
  std::int64_t score = 0;
};

// What scoring needs of a candidate besides its chars: found once for a list matched by query
// after query, each candidate is then read only for the query's chars.
struct CandidateShape {
  bool ascii = false;
  std::uint32_t name_start = 0;  // byte offset of the file name: after the last '/', else 0
};
CandidateShape candidate_shape(std::string_view candidate);

// A query prepared once (trimmed, lower-cased) and matched against many candidates.
class FuzzyQuery {
 public:
  explicit FuzzyQuery(std::string_view query);
  std::optional<FuzzyMatch> match(std::string_view candidate) const;
  // The score `match` would give, without collecting the positions: ranking a long list needs
  // only the scores, and the positions only for the rows that are shown.
  std::optional<std::int64_t> score(std::string_view candidate) const;
  // The same, with the candidate's shape as `candidate_shape` gives it.
  std::optional<std::int64_t> score(std::string_view candidate, CandidateShape shape) const;

 private:
  template <class OnPosition>
  std::optional<std::int64_t> walk(std::string_view candidate, OnPosition on_position) const;
  template <class OnPosition>
  std::optional<std::int64_t> walk_ascii(std::string_view candidate, std::size_t name_start,
                                         OnPosition on_position) const;
  template <class OnPosition>
  std::optional<std::int64_t> walk_unicode(std::string_view candidate, OnPosition on_position) const;

  std::vector<char32_t> chars_;  // lower-cased; empty matches everything
  std::string ascii_chars_;      // the same chars as bytes when all are ASCII, else empty
};

std::optional<FuzzyMatch> fuzzy_match(std::string_view query, std::string_view candidate);

template <class T>
struct FuzzyHit {
  const T* candidate = nullptr;
  std::uint64_t index = 0;
  std::vector<std::uint64_t> positions;
  std::int64_t score = 0;
};

// Every record whose text matches, in list order; `text_of` picks the matched text of a record.
template <class T, class TextOf>
std::vector<FuzzyHit<T>> fuzzy_hits(std::string_view query, std::span<const T> records, TextOf text_of) {
  const FuzzyQuery prepared(query);
  std::vector<FuzzyHit<T>> hits;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (auto m = prepared.match(text_of(records[i]))) {
      hits.push_back({&records[i], i, std::move(m->positions), m->score});
    }
  }
  return hits;
}

// Score descending, then index ascending.
template <class T>
void rank_hits(std::vector<FuzzyHit<T>>& hits) {
  std::stable_sort(hits.begin(), hits.end(), [](const FuzzyHit<T>& a, const FuzzyHit<T>& b) {
    return a.score != b.score ? a.score > b.score : a.index < b.index;
  });
}

// A list's ranked hits for one query, kept until the query or the list changes: the frames of an
// overlay read them, and only an edit of either matches again.
template <class T>
class KeptHits {
 public:
  // The hits `rank(query)` gives, from the last call when `query` and `list_version` are its
  // own. The caller changes `list_version` whenever the records change.
  template <class Rank>
  const std::vector<FuzzyHit<T>>& get(std::string_view query, std::uint64_t list_version, Rank rank) {
    if (!done_ || list_version != list_version_ || query != query_) {
      hits_ = rank(query);
      done_ = true;
      list_version_ = list_version;
      query_.assign(query);
    }
    return hits_;
  }

 private:
  bool done_ = false;
  std::uint64_t list_version_ = 0;
  std::string query_;
  std::vector<FuzzyHit<T>> hits_;
};

}  // namespace vyr::fuzzy
