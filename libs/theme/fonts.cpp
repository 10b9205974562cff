/*
 * Keeps the fallback list in a function-local static, built on the first call and constant from
 * then on.
 */
#include "theme/fonts.hpp"

namespace vyr::theme {

std::shared_ptr<const std::vector<std::string>> ui_font_fallbacks() {
  static const auto fallbacks = std::make_shared<const std::vector<std::string>>(std::vector<std::string>{
      "PingFang SC", "Hiragino Sans GB", ".AppleSystemUIFont", "ui-monospace"});
  return fallbacks;
}

}  // namespace vyr::theme
