// The composition table as Unicode's NFC (utf8proc) gives it, over all of
// Unicode: every code point whose NFC is another, single code page 437
// character, and every pair whose NFC is one. A pair that composes to c
// has, decomposed, the pieces of c's decomposition; so only code points
// made of such pieces are tried in pairs, which covers every pair.
#pragma once
#include <utf8proc.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "cp437.h"
#include "utf8.h"

namespace nfc {

using Entry = std::tuple<uint32_t, uint32_t, int>;  // first, mark (0: alone), byte

inline std::vector<uint32_t> Map(const std::vector<uint32_t> &in, bool decompose) {
  std::string u;
  for (uint32_t c : in) {
    utf8proc_uint8_t b[4];
    u.append(reinterpret_cast<char *>(b), static_cast<std::size_t>(utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), b)));
  }
  utf8proc_uint8_t *out = nullptr;
  auto opt = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | (decompose ? UTF8PROC_DECOMPOSE : UTF8PROC_COMPOSE));
  utf8proc_ssize_t n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t *>(u.data()),
                                    static_cast<utf8proc_ssize_t>(u.size()), &out, opt);
  std::vector<uint32_t> r;
  if (n < 0) return r;
  std::string s(reinterpret_cast<char *>(out), static_cast<std::size_t>(n));
  std::free(out);
  for (std::size_t i = 0; i < s.size();) r.push_back(static_cast<uint32_t>(utf8_decode(s, i)));
  return r;
}

inline std::vector<Entry> Table() {
  std::set<uint32_t> pieces;
  for (int b = 1; b < 256; b++) {
    std::size_t i = 0;
    for (uint32_t c : Map({static_cast<uint32_t>(utf8_decode(cp437_utf8(static_cast<unsigned char>(b)), i))}, true))
      pieces.insert(c);
  }
  std::set<Entry> table;
  std::vector<uint32_t> made;
  for (uint32_t cp = 1; cp <= 0x10FFFF; cp++) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    auto n = Map({cp}, false);
    if (n.size() == 1 && n[0] != cp && cp437_of(n[0], 1) > 0) table.insert({cp, 0, cp437_of(n[0], 1)});
    bool all = true;
    for (uint32_t c : Map({cp}, true)) all = all && pieces.count(c);
    if (all) made.push_back(cp);
  }
  for (uint32_t a : made)
    for (uint32_t b : made) {
      auto n = Map({a, b}, false);
      if (n.size() == 1 && cp437_of(n[0], 1) > 0) table.insert({a, b, cp437_of(n[0], 1)});
    }
  return {table.begin(), table.end()};
}

}  // namespace nfc
