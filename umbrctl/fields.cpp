// The fields of the three records by name: how each is shown, and which
// values it takes. A byte outside the rules is shown as it is and kept
// until its field is set.
#include <cstddef>
#include <cstring>
#include <algorithm>

#include "ctl.h"
#include "doorpath.h"
#include "mudvar.h"

const FIELD *FINDFIELD(const RECKIND &k, std::string_view name) {
  for (int i = 0; i < k.NF; i++)
    if (name == k.F[i].NAME) return &k.F[i];
  return nullptr;
}

std::string FIELDNAMES(const RECKIND &k) {
  std::string s;
  for (int i = 0; i < k.NF; i++) s += (i ? ", " : "") + std::string(k.F[i].NAME);
  return s;
}

// Edits from one name to the other: letters added, dropped or changed.
static std::size_t DISTANCE(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); j++) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); i++) {
    std::size_t diag = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); j++) {
      std::size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] != b[j - 1])});
      diag = up;
    }
  }
  return row[b.size()];
}

std::string CLOSEST(std::string_view name, const std::vector<std::string> &words) {
  std::string best;
  std::size_t d = std::string::npos;
  for (auto &w : words) {
    std::size_t e = DISTANCE(name, w);
    if (e < d) d = e, best = w;
  }
  // Only a slip: a word with most of its letters wrong is no suggestion.
  return d <= std::max<std::size_t>(2, best.size() / 3) ? best : std::string();
}

std::string NOFIELD(const RECKIND &k, std::string_view name) {
  std::vector<std::string> words;
  for (int i = 0; i < k.NF; i++) words.push_back(k.F[i].NAME);
  std::string near = CLOSEST(name, words);
  return "no such " + std::string(k.WHAT) + " field; " + (near.empty() ? "they" : "did you mean " + near + "? They") +
         " are: " + FIELDNAMES(k);
}

static unsigned WORDAT(const uint8_t *p) { return p[0] | unsigned(p[1]) << 8; }

std::string VALTEXT(const FIELD &f, const uint8_t *rec, bool glyphs) {
  const uint8_t *p = rec + f.OFF;
  switch (f.K) {
    case TEXT: {
      unsigned n = p[0] < f.SIZE ? p[0] : f.SIZE;
      return TOUTF8({reinterpret_cast<const char *>(p + 1), n}, glyphs);
    }
    case FLAG:
      return p[0] == 0 ? "no" : p[0] == 1 ? "yes" : std::to_string(p[0]);
    case BYTE:
      return std::to_string(p[0]);
    case WORD:
      return std::to_string(WORDAT(p));
    case DOOR:
      return DOORTYPEOF(p[0]) ? DOORTYPEOF(p[0])->KEY : std::to_string(p[0]);
    case BYTES: {
      unsigned n = f.SIZE;
      while (n > 0 && p[n - 1] == 0) n--;
      std::string h;
      static const char HEX[] = "0123456789abcdef";
      for (unsigned k = 0; k < n; k++) {
        h += HEX[p[k] >> 4];
        h += HEX[p[k] & 15];
      }
      return h;
    }
  }
  return {};
}

std::vector<ODDITY> ODDITIES(const FIELD &f, const uint8_t *rec) {
  std::vector<ODDITY> v;
  const uint8_t *p = rec + f.OFF;
  uint8_t b = p[0];
  if (f.K == TEXT) {
    if (b > f.SIZE)
      v.push_back({"length-damaged", "damaged length byte " + std::to_string(b) + ", past the field's maximum of " +
                                         std::to_string(f.SIZE)});
    unsigned n = b < f.SIZE ? b : f.SIZE;
    bool seen[128] = {};
    unsigned count = 0;
    for (unsigned k = 1; k <= n; k++) {
      if (CONTROLBYTE(p[k])) count++, seen[p[k]] = true;
    }
    std::string which;
    for (int c = 0; c < 128; c++)
      if (seen[c]) which += (which.empty() ? "" : ", ") + std::to_string(c);
    if (count && b <= f.SIZE)  // past a damaged length byte lies no text
      v.push_back({"control-bytes", std::to_string(count) + (count == 1 ? " control byte (" : " control bytes (") + which +
                                        ") in the text, which the game sends as it is"});
    std::string path(reinterpret_cast<const char *>(p + 1), n);
    if (f.is_path && DOORPATH(path) == DP_NOTASCII)  // the rule both programs enter a path by
      v.push_back({"door-path-not-ascii", "not ASCII, which a path of the file system must be"});
  }
  if (f.K == FLAG && b > 1) v.push_back({"flag-byte", "flag byte " + std::to_string(b) + ", not 0 or 1"});
  if (f.K == DOOR && !DOORTYPEOF(b)) v.push_back({"door-type-range", "door type " + std::to_string(b) + ", outside 1 to 4"});
  return v;
}

static std::string LOWER(std::string_view v) {
  std::string s(v);
  for (char &c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Decimal digits only: no sign, no blank, no other base. A number past max
// comes back as max + 1.
static bool DECIMAL(std::string_view v, unsigned long max, unsigned long &n) {
  if (v.empty()) return false;
  n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return false;
    if (n <= max) n = n * 10 + static_cast<unsigned long>(c - '0');
  }
  if (n > max) n = max + 1;
  return true;
}

static int HEXDIGIT(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

static bool REFUSE(std::string &why, std::string_view v, const std::string &reason) {
  why = QUOTE(v) + ": " + reason;
  return false;
}

bool PUTTEXT(const FIELD &f, uint8_t *rec, std::string_view v, bool cli, std::string &why) {
  uint8_t *p = rec + f.OFF;
  switch (f.K) {
    case TEXT: {
      std::string cp, bad;
      if (!TOCP437(v, cp, bad, !cli))
        return REFUSE(why, v, bad + "; the field takes at most " + std::to_string(f.SIZE) +
                                  " characters of code page 437, no controls");
      if (cp.size() > f.SIZE)
        return REFUSE(why, v, std::to_string(cp.size()) + " characters, at most " + std::to_string(f.SIZE));
      if (cli && f.is_path) {
        // The rule umbrsetup's entry applies too.
        DOORPATHRULE r = DOORPATH(cp);
        if (r == DP_NOTASCII)
          return REFUSE(why, v, "not ASCII; a door path is a path of the file system, stored byte for byte");
        if (r == DP_LONG)
          return REFUSE(why, v, "no room for the closing /; at most " + std::to_string(f.SIZE) + " characters with it");
      }
      std::memcpy(p + 1, cp.data(), cp.size());  // the bytes past the text stay
      p[0] = static_cast<uint8_t>(cp.size());
      return true;
    }
    case FLAG: {
      std::string l = LOWER(v);
      if (l == "yes" || l == "true" || l == "on" || l == "1") p[0] = 1;
      else if (l == "no" || l == "false" || l == "off" || l == "0") p[0] = 0;
      else return REFUSE(why, v, "not a flag (yes/no, true/false, on/off, 1/0)");
      return true;
    }
    case BYTE:
    case WORD: {
      unsigned long max = f.K == BYTE ? 255 : 65535, n;
      if (!DECIMAL(v, max, n)) return REFUSE(why, v, "not a decimal number from 0 to " + std::to_string(max));
      if (n > max) return REFUSE(why, v, "out of range 0 to " + std::to_string(max));
      p[0] = static_cast<uint8_t>(n);
      if (f.K == WORD) p[1] = static_cast<uint8_t>(n >> 8);
      return true;
    }
    case DOOR: {
      std::string l = LOWER(v);
      for (unsigned t = 1; DOORTYPEOF(t); t++)
        if (l == DOORTYPEOF(t)->KEY || l == std::to_string(t)) {
          PUTDOORTYPE(rec, t, WFC_ON_CHANGE);
          return true;
        }
      std::string names;
      for (const TDOORTYPE &d : DOORTYPES) names += std::string(d.KEY) + ", ";
      return REFUSE(why, v, "not a door type (" + names + "or 1 to 4)");
    }
    case BYTES: {
      std::string lim = "hexadecimal bytes, at most " + std::to_string(f.SIZE);
      if (v.size() % 2 || v.size() > 2 * f.SIZE) return REFUSE(why, v, "not " + lim);
      for (char c : v)
        if (HEXDIGIT(c) < 0) return REFUSE(why, v, "not " + lim);
      // The bytes not given are zero: the form show prints drops the
      // trailing zeros.
      for (unsigned k = 0; k < f.SIZE; k++)
        p[k] = 2 * k < v.size() ? static_cast<uint8_t>(HEXDIGIT(v[2 * k]) << 4 | HEXDIGIT(v[2 * k + 1])) : 0;
      return true;
    }
  }
  return false;
}

bool PUTNUMBER(const FIELD &f, uint8_t *rec, long long v, std::string &why) {
  std::string s = std::to_string(v);
  if (f.K == TEXT || f.K == BYTES) return REFUSE(why, s, "a number where a text is expected");
  long long max = f.K == WORD ? 65535 : 255;
  if (v < 0 || v > max) return REFUSE(why, s, "out of range 0 to " + std::to_string(max));
  if (f.K == DOOR) PUTDOORTYPE(rec, static_cast<unsigned>(v), WFC_ON_CHANGE);
  rec[f.OFF] = static_cast<uint8_t>(v);
  if (f.K == WORD) rec[f.OFF + 1] = static_cast<uint8_t>(v >> 8);
  return true;
}

bool PUTFLAG(const FIELD &f, uint8_t *rec, bool v, std::string &why) {
  if (f.K != FLAG) return REFUSE(why, v ? "true" : "false", "yes or no where no flag is expected");
  rec[f.OFF] = v;
  return true;
}
