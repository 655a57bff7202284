// The reset's name matching against fnmatch with no flags, in the C locale
// (byte for byte). The input is pattern, NUL, name. The pattern keeps only
// "*", "?" and literal bytes: fnmatch gives "[" and "\\" meanings of their
// own, and NUL and "/" cannot be in a name. The name is any bytes but NUL
// and "/", as a directory listing gives them; it is also tried against the
// three patterns of the reset.
#include <fnmatch.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "match.h"

static void check(const std::string &p, const std::string &s) {
  if (match(p, s) == (fnmatch(p.c_str(), s.c_str(), 0) == 0)) return;
  std::fprintf(stderr, "fuzz_match: pattern \"%s\" name \"%s\"\n", p.c_str(), s.c_str());
  std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  std::string p, s;
  std::size_t k = 0;
  // A name has at most NAME_MAX (255) bytes; so has a pattern here.
  for (; k < size && data[k] != 0; k++)
    if (data[k] != '/' && data[k] != '[' && data[k] != '\\' && p.size() < 255) p += static_cast<char>(data[k]);
  for (k++; k < size; k++)
    if (data[k] != 0 && data[k] != '/' && s.size() < 255) s += static_cast<char>(data[k]);
  check(p, s);
  for (const char *real : {"*.nws", "*.npl", "cities?.dat"}) check(real, s);
  return 0;
}
