#include "opener.h"

#include <glib.h>

#include <sys/stat.h>

#include <cerrno>

#include "io_error.h"

namespace tarnvale {

namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// The code point starting at text[at] and its length in bytes, or length 0 if the bytes there
// are not well-formed UTF-8 (such bytes are never trimmed).
std::pair<char32_t, std::size_t> decode_at(const std::string& text, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = lead >= 0xF8 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || at + length > text.size()) return {0, 0};
  char32_t c = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return {0, 0};
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
  if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0, 0};
  return {c, length};
}

Result<Done> start_opener(const std::string& argument) {
  // A NUL would cut the argument short on its way to the child.
  if (argument.find('\0') != std::string::npos) return fail(io_error_text(EINVAL));
  gchar* argv[] = {const_cast<gchar*>("xdg-open"), const_cast<gchar*>(argument.c_str()), nullptr};
  GError* error = nullptr;
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib starts the opener from a short-lived intermediate
  // process, so it is reaped by the system and no zombie is left, with or without a main loop.
  auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_CHILD_INHERITS_STDIN);
  if (g_spawn_async(nullptr, argv, nullptr, flags, nullptr, nullptr, nullptr, &error)) return Done{};

  // GLib reports exec failures as its own codes; give the page the system's text for them.
  static constexpr std::pair<int, int> ERRNO_OF[] = {
      {G_SPAWN_ERROR_ACCES, EACCES},   {G_SPAWN_ERROR_PERM, EPERM},
      {G_SPAWN_ERROR_TOO_BIG, E2BIG},  {G_SPAWN_ERROR_NOEXEC, ENOEXEC},
      {G_SPAWN_ERROR_NAMETOOLONG, ENAMETOOLONG}, {G_SPAWN_ERROR_NOENT, ENOENT},
      {G_SPAWN_ERROR_NOMEM, ENOMEM},   {G_SPAWN_ERROR_NOTDIR, ENOTDIR},
      {G_SPAWN_ERROR_LOOP, ELOOP},     {G_SPAWN_ERROR_TXTBUSY, ETXTBSY},
      {G_SPAWN_ERROR_IO, EIO},         {G_SPAWN_ERROR_NFILE, ENFILE},
      {G_SPAWN_ERROR_MFILE, EMFILE},   {G_SPAWN_ERROR_INVAL, EINVAL},
      {G_SPAWN_ERROR_ISDIR, EISDIR},   {G_SPAWN_ERROR_LIBBAD, ELIBBAD},
  };
  std::string text = error->message;
  if (error->domain == G_SPAWN_ERROR) {
    for (auto [code, err] : ERRNO_OF) {
      if (error->code == code) text = io_error_text(err);
    }
  }
  g_error_free(error);
  return fail(text);
}

}  // namespace

std::string trim_white_space(const std::string& text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    auto [c, length] = decode_at(text, begin);
    if (length == 0 || !is_white_space(c)) break;
    begin += length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    auto [c, length] = decode_at(text, start);
    if (length != end - start || !is_white_space(c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

Result<Done> open_url(const std::string& url) {
  std::string trimmed = trim_white_space(url);
  // Byte for byte: only lower-case web schemes reach the opener, never file: or a command-like text.
  if (trimmed.rfind("https://", 0) != 0 && trimmed.rfind("http://", 0) != 0) return fail(INVALID_URL);
  return start_opener(trimmed);
}

Result<Done> open_folder(const std::string& folder) {
  if (folder.find('\0') != std::string::npos) return fail(io_error_text(EINVAL));
  // A URI and not the path: the opener takes nothing but a file: location from it, never an option.
  g_autofree gchar* uri = g_filename_to_uri(folder.c_str(), nullptr, nullptr);
  if (uri == nullptr) return fail(INVALID_FOLDER);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return fail(errno == ENOENT ? JOURNAL_FOLDER_NOT_MADE : io_error_text(errno));
  if (!S_ISDIR(st.st_mode)) return fail(io_error_text(ENOTDIR));
  return start_opener(uri);
}

}  // namespace tarnvale
