#pragma once

#include "search/search.hpp"

namespace vyr {

// The project search's walk and globs: libs/base's walker as the workspace scan uses it
// (hidden entries, ignore files, no links) and its glob sets.
search::SearchSources workspace_search_sources();

}  // namespace vyr
