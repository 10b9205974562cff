#pragma once

// Owning handles for objects of C libraries (SDL, FreeType, HarfBuzz, fontconfig, tree-sitter,
// libgit2): a unique_ptr whose deleter calls the library's own release function.

#include <memory>

namespace vyr {

template <auto Release>
struct CRelease {
  template <typename T>
  void operator()(T* handle) const noexcept {
    Release(handle);
  }
};

template <typename T, auto Release>
using CHandle = std::unique_ptr<T, CRelease<Release>>;

}  // namespace vyr
