// The bytes a first run writes, and an old time stamp that shows whether a
// file was rewritten. Header-only, so that unit tests share it without the
// terminal harness.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <string_view>

#include "mudvar.h"

namespace term {

// umbr<N>.dat of a node without a file. The bytes are the contract with
// the game, written here by hand on purpose, and the record is the game's
// 194 bytes: a field the game gives meaning to takes its bytes from
// RESERVED, which stay 0 here until a default is given to them.
inline std::string DefaultRec() {
  std::string r(sizeof(TCONFIGREC), '\0');
  auto put = [&](std::size_t off, std::string_view t) {
    r[off] = static_cast<char>(t.size());
    r.replace(off + 1, t.size(), t);
  };
  put(0, "/dev/ttyS1");
  r[21] = 1;
  put(22, "Your BBS");
  put(63, "You");
  put(100, "/home/bbs/doors/");
  r[141] = 1;
  put(147, "ATA");
  put(168, "ATZ");
  return r;
}

inline std::string DefaultMaint() {
  std::string m(sizeof(TMAINTREC), '\0');
  m[0] = 1;
  return m;
}

inline std::string DefaultSetup() {
  std::string b(sizeof(TCFG3REC), 0);
  b.replace(0, 4, "\x03L:7");
  b.replace(257, 6, "\x0a\x05\x07\x0f\x02\x09");
  return b;
}

// Long past: no write during a test can leave it.
constexpr long long long_ago = 1000000000;

inline void MakeOld(const std::string &path) {
  timespec t[2] = {{long_ago, 0}, {long_ago, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), t, 0), 0) << path;
}

// Seconds of the last change; -1 without the file.
inline long long MTime(const std::string &path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_mtim.tv_sec) : -1;
}

}  // namespace term
