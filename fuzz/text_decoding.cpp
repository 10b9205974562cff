// Bytes of files read as text: UTF-8 checks and lossy decoding, and UTF-16 (either byte order,
// fed in two pieces as block reads would) turned into UTF-8, which must then be valid.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/utf8.hpp"
#include "search/block_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string lossy = vyr::utf8_lossy(bytes);
  if (!vyr::is_valid_utf8(lossy)) __builtin_trap();
  if (vyr::is_valid_utf8(bytes) && lossy != bytes) __builtin_trap();
  size_t chars = 0;
  for (size_t pos = 0; pos < lossy.size(); ++chars) vyr::decode_utf8(lossy, pos);
  if (chars != vyr::count_chars(lossy)) __builtin_trap();

  for (bool big_endian : {false, true}) {
    vyr::search::Utf16Decoder decoder(big_endian);
    std::string out;
    size_t cut = size == 0 ? 0 : data[0] % (size + 1);
    decoder.decode(data, cut, out);
    decoder.decode(data + cut, size - cut, out);
    decoder.finish(out);
    if (!vyr::is_valid_utf8(out)) __builtin_trap();
  }
  return 0;
}
