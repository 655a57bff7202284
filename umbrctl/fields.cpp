// The fields of the three records by name: how each is shown, and which
// values it takes. A byte outside the rules is shown as it is and kept
// until its field is set.
#include <cstddef>
#include <cstring>
#include <algorithm>

#include "ctl.h"
#include "doorpath.h"
#include "mudvar.h"

// Translates between the bytes of a record and the text a person reads or types, with each step
// driven by a field definition that gives the name, kind, offset and size. A caller looks a
// definition up by exact name, gets null when none matches, and can then build a message that
// suggests the nearest name. Showing a value and listing its oddities only read the record.
// Storing checks the whole value first and writes afterwards, so a refused value returns false and
// leaves the record as it was. The record pointer must be the start of the record, because the
// field's offset is added here.
const field_def *find_field(const rec_kind &k, std::string_view name) {
  for (int i = 0; i < k.nfields; i++)
    if (name == k.fields[i].name) return &k.fields[i];
  return nullptr;
}

std::string field_names(const rec_kind &k) {
  std::string s;
  for (int i = 0; i < k.nfields; i++) s += (i ? ", " : "") + std::string(k.fields[i].name);
  return s;
}

// Edits from one name to the other: letters added, dropped or changed.
static std::size_t distance(std::string_view a, std::string_view b) {
  // One row of the edit table is enough: row[j] is the cost of turning the letters of a taken so
  // far into the first j letters of b. Before any letter of a is taken, that is j additions.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); j++) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); i++) {
    // diag keeps the previous row's value at j - 1, which the loop overwrites before the next
    // column needs it.
    std::size_t diag = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); j++) {
      std::size_t up = row[j];
      // The three choices are dropping a letter of a, adding one of b, or changing one at no cost
      // when both are equal. From "dor" to "door" the result is 1, one added letter.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] != b[j - 1])});
      diag = up;
    }
  }
  return row[b.size()];
}

// Gives an empty string when no word is near enough, and also when words is empty, since d then
// stays at npos. A best word of up to 8 letters may be 2 edits away, one of 12 letters 4.
std::string closest(std::string_view name, const std::vector<std::string> &words) {
  std::string best;
  std::size_t d = std::string::npos;
  for (auto &w : words) {
    std::size_t e = distance(name, w);
    // Strictly less, so of two equally near words the earlier one in the list wins.
    if (e < d) d = e, best = w;
  }
  // Only a slip: a word with most of its letters wrong is no suggestion.
  return d <= std::max<std::size_t>(2, best.size() / 3) ? best : std::string();
}

std::string no_field(const rec_kind &k, std::string_view name) {
  std::vector<std::string> words;
  for (int i = 0; i < k.nfields; i++) words.push_back(k.fields[i].name);
  std::string near = closest(name, words);
  return "no such " + std::string(k.what) + " field; " + (near.empty() ? "they" : "did you mean " + near + "? They") +
         " are: " + field_names(k);
}

// Words lie low byte first whatever the machine's own order: the bytes 57 and 5 give 57 + 5 * 256
// = 1337.
static unsigned word_at(const uint8_t *p) { return p[0] | unsigned(p[1]) << 8; }

// A flag or door byte outside its known values comes out as its number, so it stays visible.
std::string val_text(const field_def &f, const uint8_t *rec, bool glyphs) {
  const uint8_t *p = rec + f.off;
  switch (f.kind) {
    case field_kind::text: {
      auto n = text_len(p[0], f.size);
      return to_utf8({reinterpret_cast<const char *>(p + 1), n}, glyphs);
    }
    case field_kind::flag:
      return p[0] == 0 ? "no" : p[0] == 1 ? "yes" : std::to_string(p[0]);
    case field_kind::byte:
      return std::to_string(p[0]);
    case field_kind::word:
      return std::to_string(word_at(p));
    case field_kind::door:
      return door_type_of(p[0]) ? door_type_of(p[0])->key : std::to_string(p[0]);
    case field_kind::bytes: {
      // Only zeros at the end are dropped, and those between other bytes stay: 0a 00 05 00 becomes
      // "0a0005". A field of zeros alone gives an empty string, which store_as_bytes turns back
      // into zeros.
      unsigned n = f.size;
      while (n > 0 && p[n - 1] == 0) n--;
      std::string h;
      static const char hex[] = "0123456789abcdef";
      for (unsigned k = 0; k < n; k++) {
        h += hex[p[k] >> 4];
        h += hex[p[k] & 15];
      }
      return h;
    }
  }
  return {};
}

// An empty result means nothing odd was found. A text field can yield several entries, while the
// byte, word and bytes kinds yield none, as any value fits them.
std::vector<oddity> oddities(const field_def &f, const uint8_t *rec) {
  std::vector<oddity> v;
  const uint8_t *p = rec + f.off;
  // For a text this is the length byte, with the characters starting at p[1]; for a flag or a door
  // type it is the value itself.
  uint8_t b = p[0];
  if (f.kind == field_kind::text) {
    if (b > f.size)
      v.push_back({"length-damaged", "damaged length byte " + std::to_string(b) + ", past the field's maximum of " +
                                         std::to_string(f.size)});
    auto n = static_cast<unsigned>(text_len(b, f.size));
    // Marks each control code once while count takes every occurrence, so the bytes 7, 7 and 27
    // are told as "3 control bytes (7, 27)". The 128 slots require that control_byte holds only
    // for codes below 128.
    bool seen[128] = {};
    unsigned count = 0;
    for (unsigned k = 1; k <= n; k++) {
      if (control_byte(p[k])) count++, seen[p[k]] = true;
    }
    std::string which;
    for (int c = 0; c < 128; c++)
      if (seen[c]) which += (which.empty() ? "" : ", ") + std::to_string(c);
    if (count && b <= f.size)  // past a damaged length byte lies no text
      v.push_back({"control-bytes", std::to_string(count) + (count == 1 ? " control byte (" : " control bytes (") + which +
                                        ") in the text, which the game sends as it is"});
    std::string path(reinterpret_cast<const char *>(p + 1), n);
    if (f.is_path && door_path(path) == door_path_rule::not_ascii)  // the rule both programs enter a path by
      v.push_back({"door-path-not-ascii", "not ASCII, which a path of the file system must be"});
  }
  if (f.kind == field_kind::flag && b > 1) v.push_back({"flag-byte", "flag byte " + std::to_string(b) + ", not 0 or 1"});
  if (f.kind == field_kind::door && !door_type_of(b)) v.push_back({"door-type-range", "door type " + std::to_string(b) + ", outside 1 to 4"});
  return v;
}

// Changes A to Z alone, whatever the locale; other bytes pass through as they are.
static std::string lower(std::string_view v) {
  std::string s(v);
  for (char &c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Decimal digits only: no sign, no blank, no other base. A number past max
// comes back as max + 1.
static bool decimal(std::string_view v, unsigned long max, unsigned long &n) {
  if (v.empty()) return false;
  n = 0;
  for (char c : v) {
    // Checked even after the number has passed max, so that "99999x" is refused as no number and
    // not as out of range.
    if (c < '0' || c > '9') return false;
    // Stops adding digits once n is past max, so a long run of digits cannot overflow. With max
    // 255, "25600" stops at 256.
    if (n <= max) n = n * 10 + static_cast<unsigned long>(c - '0');
  }
  if (n > max) n = max + 1;
  return true;
}

static int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Returns false so that a caller can fill in the reason and fail in a single return statement.
static bool refuse(std::string &why, std::string_view v, const std::string &reason) {
  why = quote(v) + ": " + reason;
  return false;
}

// A text field's value: code page 437 within the field's length, and for
// set a door path by the entry's rule.
static bool store_as_text(const field_def &f, uint8_t *p, std::string_view v, bool cli, std::string &why) {
  std::string cp, bad;
  if (!to_cp437(v, cp, bad, !cli))
    return refuse(why, v, bad + "; the field takes at most " + std::to_string(f.size) +
                              " characters of code page 437, no controls");
  // Counted after the conversion, where each character is one byte, so an accented letter of two
  // bytes in UTF-8 uses up one place. It must come before the copy, which relies on the text
  // fitting the field.
  if (cp.size() > f.size)
    return refuse(why, v, std::to_string(cp.size()) + " characters, at most " + std::to_string(f.size));
  // With cli false a path is stored without this check; oddities still reports one that is not
  // ASCII.
  if (cli && f.is_path) {
    // The rule umbrsetup's entry applies too.
    door_path_rule r = door_path(cp);
    if (r == door_path_rule::not_ascii)
      return refuse(why, v, "not ASCII; a door path is a path of the file system, stored byte for byte");
    if (r == door_path_rule::too_long)
      return refuse(why, v, "no room for the closing /; at most " + std::to_string(f.size) + " characters with it");
  }
  std::memcpy(p + 1, cp.data(), cp.size());  // the bytes past the text stay
  p[0] = static_cast<uint8_t>(cp.size());
  return true;
}

static bool store_as_flag(uint8_t *p, std::string_view v, std::string &why) {
  // Lowered first, so YES and True are taken as well.
  std::string l = lower(v);
  if (l == "yes" || l == "true" || l == "on" || l == "1") p[0] = 1;
  else if (l == "no" || l == "false" || l == "off" || l == "0") p[0] = 0;
  else return refuse(why, v, "not a flag (yes/no, true/false, on/off, 1/0)");
  return true;
}

static bool store_as_number(const field_def &f, uint8_t *p, std::string_view v, std::string &why) {
  unsigned long max = f.kind == field_kind::byte ? 255 : 65535, n;
  // The two refusals differ: decimal fails for something that is no number, while a number too
  // large succeeds and comes back as max + 1.
  if (!decimal(v, max, n)) return refuse(why, v, "not a decimal number from 0 to " + std::to_string(max));
  if (n > max) return refuse(why, v, "out of range 0 to " + std::to_string(max));
  // The low byte goes first, as word_at reads it: 1337 is stored as 57, then 5.
  p[0] = static_cast<uint8_t>(n);
  if (f.kind == field_kind::word) p[1] = static_cast<uint8_t>(n >> 8);
  return true;
}

// A door type by its name or number, with what a new type sets beside it.
static bool store_as_door(uint8_t *rec, std::string_view v, std::string &why) {
  std::string l = lower(v);
  // Ends at the first number door_type_of does not know, so the types must be numbered from 1
  // without a gap. Since the input is lowered, a key can match only if it is in lower case itself.
  for (unsigned t = 1; door_type_of(t); t++)
    if (l == door_type_of(t)->key || l == std::to_string(t)) {
      put_door_type(rec, t, door_wfc_rule::on_change);
      return true;
    }
  std::string names;
  for (const door_type_info &d : door_types) names += std::string(d.key) + ", ";
  return refuse(why, v, "not a door type (" + names + "or 1 to 4)");
}

static bool store_as_bytes(const field_def &f, uint8_t *p, std::string_view v, std::string &why) {
  std::string lim = "hexadecimal bytes, at most " + std::to_string(f.size);
  // Two digits make a byte, so an odd count is refused. An empty value passes and clears the
  // field.
  if (v.size() % 2 || v.size() > 2 * f.size) return refuse(why, v, "not " + lim);
  for (char c : v)
    if (hex_digit(c) < 0) return refuse(why, v, "not " + lim);
  // The bytes not given are zero: the form show prints drops the
  // trailing zeros.
  for (unsigned k = 0; k < f.size; k++)
    p[k] = 2 * k < v.size() ? static_cast<uint8_t>(hex_digit(v[2 * k]) << 4 | hex_digit(v[2 * k + 1])) : 0;
  return true;
}

// A door type is handed the whole record and not just its own byte, because put_door_type may set
// other fields along with it.
bool store_text(const field_def &f, uint8_t *rec, std::string_view v, bool cli, std::string &why) {
  uint8_t *p = rec + f.off;
  switch (f.kind) {
    case field_kind::text:
      return store_as_text(f, p, v, cli, why);
    case field_kind::flag:
      return store_as_flag(p, v, why);
    case field_kind::byte:
    case field_kind::word:
      return store_as_number(f, p, v, why);
    case field_kind::door:
      return store_as_door(rec, v, why);
    case field_kind::bytes:
      return store_as_bytes(f, p, v, why);
  }
  return false;
}

bool store_number(const field_def &f, uint8_t *rec, long long v, std::string &why) {
  std::string s = std::to_string(v);
  if (f.kind == field_kind::text || f.kind == field_kind::bytes) return refuse(why, s, "a number where a text is expected");
  // Flags and door types share the limit of a plain byte, so a flag of 7 is accepted here though
  // store_as_flag refuses the text "7". This lets an exported byte outside the rules be put back
  // unchanged.
  long long max = f.kind == field_kind::word ? 65535 : 255;
  if (v < 0 || v > max) return refuse(why, s, "out of range 0 to " + std::to_string(max));
  // Runs before the byte is written below, so the field ends up holding v itself whatever this
  // call puts there.
  if (f.kind == field_kind::door) put_door_type(rec, static_cast<unsigned>(v), door_wfc_rule::on_change);
  rec[f.off] = static_cast<uint8_t>(v);
  if (f.kind == field_kind::word) rec[f.off + 1] = static_cast<uint8_t>(v >> 8);
  return true;
}

bool store_flag(const field_def &f, uint8_t *rec, bool v, std::string &why) {
  if (f.kind != field_kind::flag) return refuse(why, v ? "true" : "false", "yes or no where no flag is expected");
  // The bool converts to exactly 1 or 0, the two values val_text shows as yes and no.
  rec[f.off] = v;
  return true;
}
