/*
 * Splits a socket message into its NUL-terminated entries and accepts or refuses it whole.
 */
#include "base/instance_message.hpp"

namespace vyr {
namespace {

bool acceptable(std::string_view document) { return document.starts_with('/') || document.starts_with("file://"); }

}  // namespace

std::optional<std::vector<std::string>> decode_instance_message(std::string_view message) {
  std::vector<std::string> documents;
  if (!message.empty() && !message.ends_with('\0')) return std::nullopt;
  while (!message.empty()) {
    // The ending NUL was checked above and each pass removes a full entry, so find cannot return
    // npos here.
    size_t end = message.find('\0');
    std::string_view document = message.substr(0, end);
    if (!acceptable(document)) return std::nullopt;
    documents.emplace_back(document);
    message.remove_prefix(end + 1);
  }
  return documents;
}

}  // namespace vyr
