// Whole files and a reset's files put back by undo.
#include "putback.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "ctl.h"
#include "fileio.h"
#include "journal.h"
#include "locktable.h"

namespace {

// A mark that only an undo's lines carry, put before the line's end.
std::string marked(std::string line, const char *key) {
  std::size_t end = line.rfind('}');
  if (end != std::string::npos) line.insert(end, std::string(",\"") + key + "\":true");
  return line;
}

// The file's bytes, exactly, while fd holds its lock; false when they are
// not these.
bool holds(int fd, const std::vector<uint8_t> &now) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) != now.size()) return false;
  std::vector<uint8_t> b(now.size() + 1);
  return read_all(fd, b.data(), b.size()) == static_cast<long>(now.size()) && std::equal(now.begin(), now.end(), b.begin());
}

// Makes a file that the line removed, with its old bytes; a name taken
// meanwhile is refused.
int make_again(const std::string &file, const std::vector<uint8_t> &old, unsigned mode) {
  if (create_whole(file.c_str(), old.data(), old.size(), mode) == 0) return 0;
  if (errno == EEXIST) return -1;
  int fd = open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | open_flags, mode);
  if (fd < 0) return -1;
  if (write_all(fd, old.data(), old.size()) != 0 || close(fd) != 0) {
    int err = errno;
    unlink(file.c_str());
    errno = err;
    return -1;
  }
  return 0;
}

// The file from what the line left to what it had, under its lock: -1
// with errno (ESTALE when it changed since the check). A write or cut that
// fails puts back what the file held; torn says where that failed too.
int rewrite(const std::string &file, long old_size, const std::vector<uint8_t> &old, const std::vector<uint8_t> &now,
            bool &torn) {
  torn = false;
  int fd = open(file.c_str(), O_RDWR | open_flags);
  if (fd < 0) return -1;
  tell_lock_wait(file, rec_lock(fd, LOCK_EX, &waited) == 0 ? 0 : errno);
  int got = 0;
  std::size_t took = 0;  // the bytes that went out before a failure
  if (!holds(fd, now)) errno = ESTALE, got = -1;
  else if (old_size < 0) got = unlink(file.c_str());
  else if (write_all(fd, old.data(), old.size(), 0, &took) != 0) got = -1;
  else if (ftruncate(fd, old_size) != 0) got = -1, took = old.size();
  int err = errno;
  if (got != 0 && took) {
    std::size_t n = took < now.size() ? took : now.size();
    torn = write_all(fd, now.data(), n) != 0 || ftruncate(fd, static_cast<off_t>(now.size())) != 0;
  }
  close(fd);
  errno = err;
  return got;
}

}  // namespace

int put_whole(const std::string &file, const jline &l) {
  std::vector<uint8_t> old, now;
  line_bytes(l, "old", old);
  line_bytes(l, "new", now);
  long old_size = line_number(l, "old_size", -1);
  bool removed = line_flag(l, "removed"), lock = line_text(l, "kind") == "lock";
  bool torn = false;
  int got = removed ? make_again(file, old, lock ? 0666 : 0664) : rewrite(file, old_size, old, now, torn);
  if (got != 0) {
    int err = errno;
    if (err == ESTALE || err == EEXIST) return report_error(exit_file, named(file) + ": changed while the undo ran");
    return report_error(exit_file, err, named(file) + ": write: ", torn ? "; the file may be torn" : "");
  }
  tallied.written++;
  std::string line = journal_whole(journaled, lock ? "lock" : "whole", file, removed ? -1 : static_cast<long>(now.size()),
                                   now.data(), removed ? 0 : now.size(), old.data(), old_size < 0 ? 0 : old.size());
  journal_append(journaled, old_size < 0 ? marked(line, "removed") : line, file);
  return exit_ok;
}

int put_reset(const jline &l) {
  bool back = line_flag(l, "back");
  std::string folder;
  name_bytes(line_text(l, "folder"), folder);
  std::vector<reset_moved> moved;
  int status = exit_ok;
  for (const auto &f : l["files"]) {
    std::string name, to;
    name_bytes(line_text(f, "name"), name);
    name_bytes(line_text(f, "to"), to);
    const std::string &from = back ? name : to, &dest = back ? to : name;
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, dest.c_str(), RENAME_NOREPLACE) != 0) {
      int err = errno;
      status = report_error(exit_file, err, named(from) + ": move to " + named(dest) + ": ");
      break;
    }
    moved.push_back({name, to});
  }
  if (status != exit_ok) {
    for (const reset_moved &m : moved)
      if (renameat2(AT_FDCWD, (back ? m.to : m.name).c_str(), AT_FDCWD, (back ? m.name : m.to).c_str(), RENAME_NOREPLACE) != 0)
        report_error(status,
                     named(back ? m.to : m.name) + ": could not be moved back to " + named(back ? m.name : m.to));
    return status;
  }
  tallied.written += static_cast<unsigned>(moved.size());
  std::string line = journal_reset(journaled, folder, moved);
  journal_append(journaled, back ? line : marked(line, "back"), "the reset's files");
  return exit_ok;
}
