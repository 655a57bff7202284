// The files a group of edits goes to, looked at before the first write. A
// file that can be written is not read here: the update reads it once,
// under its lock, and leaves it untouched where it already holds every
// value. Only a file that cannot be written is read, since it is refused
// unless it already holds them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "ctl.h"
#include "fileio.h"

// What opening the file to read it would find, without reading it: a
// missing file, one that cannot be read (a directory, a pipe or a device in
// its place is one), or a regular file that can, its writability in
// writable.
static loaded look(const char *name, bool &writable) {
  writable = false;
  struct stat st;
  if (stat(name, &st) != 0) {
    int err = errno;
    return err == ENOENT ? loaded{file_state::missing, 0} : loaded{file_state::bad, 0, errno_text(err)};
  }
  if (!S_ISREG(st.st_mode)) {
    // Opened as a read opens it, for the same words: a socket, or a
    // directory without the right to read it, fails the open itself.
    int fd = open(name, O_RDONLY | open_flags);
    int err = errno;
    if (fd < 0) return {file_state::bad, 0, errno_text(err)};
    close(fd);
    return {file_state::bad, 0, fault_text(EISDIR, !S_ISDIR(st.st_mode))};
  }
  writable = faccessat(AT_FDCWD, name, R_OK | W_OK, AT_EACCESS) == 0;
  if (!writable && faccessat(AT_FDCWD, name, R_OK, AT_EACCESS) != 0) {
    int err = errno;
    return {file_state::bad, 0, errno_text(err)};
  }
  return {file_state::ok, 0};
}

// Whether the file that cannot be written already holds what its edits
// give it; false, with l telling why, where it cannot be read.
static bool holds_already(const std::string &name, const rec_kind &k, const std::vector<edit> &edits, loaded &l) {
  std::vector<uint8_t> r(k.size, 0);
  l = read_rec(name.c_str(), r.data(), r.size());
  if (l.state != file_state::ok) return false;
  std::vector<uint8_t> before = r;
  apply_edits(k, r.data(), edits);
  return r == before;
}

int look_group(std::vector<std::string> &names, const rec_kind &k, std::vector<const std::vector<edit> *> &edits,
               const char *nothing) {
  std::size_t kept = 0;
  std::vector<std::string> unsure;  // the files kept that may not be written
  for (std::size_t i = 0; i < names.size(); i++) {
    bool writable;
    loaded l = look(names[i].c_str(), writable);
    bool same = l.state == file_state::ok && !writable && holds_already(names[i], k, *edits[i], l);
    if (l.state == file_state::bad)
      return report_error(exit_file, names[i] + ": " + state_text(l, k.size) + "; nothing " + nothing);
    if (same) {
      tallied.same++;
      continue;
    }
    if (!writable) unsure.push_back(names[i]);
    if (kept != i) names[kept] = std::move(names[i]), edits[kept] = edits[i];
    kept++;
  }
  names.resize(kept);
  edits.resize(kept);
  return foresee_writes(unsure);
}
