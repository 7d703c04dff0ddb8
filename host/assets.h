// The page's files, brotli-compressed into the executable at build time.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "result.h"

namespace tarnvale {

struct Asset {
  std::string_view path;  // absolute within the page's origin: "/index.html", "/assets/index-HASH.js"
  std::string_view mime;
  const unsigned char* data;  // brotli stream
  std::size_t size;
  std::size_t original_size;
};

// Defined in the generated asset_table.cpp of the executable.
std::span<const Asset> embedded_assets();

// The path as given, then with ".html", then with "/index.html", finally the entry document.
const Asset* lookup_asset(std::span<const Asset> table, std::string_view path);

Result<std::string> decompress_asset(const Asset& asset);

// The type an asset is served with, by file extension.
std::string_view mime_type_for(std::string_view path);

}  // namespace tarnvale
