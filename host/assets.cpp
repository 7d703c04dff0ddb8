/*
 * Finds page files in a table of brotli-compressed entries: a request path is matched to an entry,
 * whose stream can then be unpacked into a string, while media types are told from the file
 * extension. Lookup hands out pointers into the caller's table, so the table's storage must
 * outlive them.
 */
#include "assets.h"

#include <brotli/decode.h>

#include <array>
#include <utility>

namespace tarnvale {

const Asset* lookup_asset(std::span<const Asset> table, std::string_view path) {
  auto find = [&](std::string_view p) -> const Asset* {
    for (const auto& a : table) {
      if (a.path == p) return &a;
    }
    return nullptr;
  };
  const std::string p(path);
  if (const Asset* a = find(p)) return a;
  if (const Asset* a = find(p + ".html")) return a;
  // One trailing slash is dropped first, so "/notes" and "/notes/" both try "/notes/index.html".
  const std::string with_index = (p.ends_with("/") ? p.substr(0, p.size() - 1) : p) + "/index.html";
  if (const Asset* a = find(with_index)) return a;
  return find("/index.html");
}

Result<std::string> decompress_asset(const Asset& asset) {
  std::string out(asset.original_size, '\0');
  size_t decoded = out.size();
  // decoded carries the buffer's capacity in and the byte count out; a stream that ends short of
  // original_size is refused too.
  if (BrotliDecoderDecompress(asset.size, asset.data, &decoded, reinterpret_cast<uint8_t*>(out.data())) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      decoded != asset.original_size) {
    return fail("damaged asset " + std::string(asset.path));
  }
  return out;
}

std::string_view mime_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> types{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".json", "application/json"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain"},
  }};
  for (const auto& [ext, type] : types) {
    if (path.ends_with(ext)) return type;
  }
  return "application/octet-stream";
}

}  // namespace tarnvale
