#include "buffer/syntax_tree.hpp"


namespace vyr {
namespace {

const char* read_rope(void* payload, uint32_t byte_index, TSPoint /*position*/, uint32_t* bytes_read) {
  const auto* rope = static_cast<const Rope*>(payload);
  auto [chunk, chunk_start] = rope->chunk_at_byte(byte_index);
  std::string_view rest = chunk.substr(static_cast<size_t>(byte_index - chunk_start));
  *bytes_read = static_cast<uint32_t>(rest.size());
  return rest.empty() ? "" : rest.data();
}

}  // namespace

TSInput rope_parse_input(const Rope& rope) {
  TSInput input{};
  // The callback only reads; tree-sitter's payload type is simply not const.
  input.payload = const_cast<Rope*>(&rope);
  input.read = read_rope;
  input.encoding = TSInputEncodingUTF8;
  return input;
}

}  // namespace vyr
