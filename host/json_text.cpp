/*
 * Appends JSON string literals to a caller's buffer, copying stretches that need no escaping in
 * one piece. Both public functions write the quotes themselves and share one escaping helper. The
 * ASCII variant hands it the stretches between the characters it encodes.
 */
#include "json_text.h"

namespace tarnvale {

namespace {

// The escaped characters of a string literal, without its quotes.
void append_json_string_body(std::string& out, std::string_view s) {
  static constexpr char HEX[] = "0123456789abcdef";
  size_t run = 0;  // start of the stretch that needs no escaping
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        out += "\\u00";
        out += HEX[c >> 4];
        out += HEX[c & 0xF];
    }
  }
  out.append(s.data() + run, s.size() - run);
}

}  // namespace

void append_json_string(std::string& out, std::string_view s) {
  out += '"';
  append_json_string_body(out, s);
  out += '"';
}

void append_json_ascii(std::string& out, std::string_view s) {
  static constexpr char HEX[] = "0123456789abcdef";
  const auto unit = [&](unsigned u) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += HEX[(u >> shift) & 0xF];
  };
  out += '"';
  size_t run = 0;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    append_json_string_body(out, s.substr(run, i - run));
    // s is valid UTF-8: a lead byte tells the sequence's length.
    const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    // The mask keeps the lead byte's payload bits: for E2 82 AC, 0x2 grows to 0x20AC.
    unsigned code = c & (length == 4 ? 0x07 : length == 3 ? 0x0F : 0x1F);
    for (size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    if (code >= 0x10000) {
      // U+1F600 leaves 0xF600, whose high ten bits give D83D and low ten DE00.
      code -= 0x10000;
      unit(0xD800 | (code >> 10));
      unit(0xDC00 | (code & 0x3FF));
    } else {
      unit(code);
    }
    i += length;
    run = i;
  }
  // Flushes the ASCII tail; when s ends in an encoded character, run equals its size and substr
  // yields nothing.
  append_json_string_body(out, s.substr(run));
  out += '"';
}

}  // namespace tarnvale
