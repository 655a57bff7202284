// Fixtures shared by the end-to-end tests: the main menu, rows as the screen
// shows them, and data directories prepared before the program starts.
#pragma once
#include <string>
#include <string_view>

#include "defaults.h"
#include "rows.h"
#include "term.h"

namespace term {

// The last row of the main menu and of the node screen.
inline constexpr char title[] = "Umbravel a19 Setup program";

// The main menu's title is on row 10. Its paint may still be going on: wait
// for idle as well where that matters.
bool MenuUp(Session &s);

// Sends keys that paint a screen afresh and waits for the whole paint: a
// clear, then last, then the program idle. The output since the keys.
std::string Paint(Session &s, std::string_view keys, std::string_view last);

// The text with blanks to width columns, a UTF-8 character taking one: a
// screen row.
std::string Pad(std::string s, std::size_t width = 80);

// A temporary directory that outlives the sessions started in it; removed
// at the end.
struct Dir {
  std::string path = fresh_dir();
  Dir() = default;
  ~Dir() { remove_tree(path); }
  Dir(const Dir &) = delete;
  Dir &operator=(const Dir &) = delete;
  std::string at(const std::string &name) const { return path + "/" + name; }
};

// Node 0 started in the directory.
Options In(const Dir &d, bool unprivileged = false);

// A fixture with the old time stamp, so that any rewrite shows.
void WriteOld(const std::string &path, std::string_view bytes, unsigned mode = 0664);

// A stored record's fields, read from its file's bytes: a text (its
// length byte, then its characters), a byte, a little-endian word.
inline std::string Str(const std::string &f, std::size_t off) {
  return f.substr(off + 1, static_cast<unsigned char>(f[off]));
}
inline unsigned Byte(const std::string &f, std::size_t off) { return static_cast<unsigned char>(f[off]); }
inline unsigned Word(const std::string &f, std::size_t off) { return Byte(f, off) | Byte(f, off + 1) << 8; }

}  // namespace term
