// reset: the game reset's files, found by the same rules as umbrsetup's R.
// A directory among them is left out: neither program can delete one.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ctl.h"
#include "resetset.h"

namespace {

bool NOTDIR(const char *name) {
  struct stat st;
  return lstat(name, &st) == 0 && !S_ISDIR(st.st_mode);
}

// The files, in the order the reset takes them.
std::vector<std::string> RESETFILES() {
  std::vector<std::string> v;
  for (const char *name : RESETFIXED)
    if (NOTDIR(name)) v.push_back(name);
  for (const char *pattern : RESETPATTERNS)
    if (DIR *d = opendir(".")) {
      int fd = dirfd(d);
      while (dirent *e = readdir(d))
        if (RESETQUALIFIES(fd, e, pattern) && NOTDIR(e->d_name)) v.push_back(e->d_name);
      closedir(d);
    }
  return v;
}

// Each directory of the path that is missing, as mkdir -p.
int MAKEDIRS(const std::string &dir) {
  for (std::size_t i = 1; i <= dir.size(); i++) {
    if (i < dir.size() && dir[i] != '/') continue;
    std::string part = dir.substr(0, i);
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return errno;
  }
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// Across file systems a rename cannot move: the bytes are copied, then the
// original goes. Only regular files and links are carried so.
int CARRY(const std::string &from, const std::string &to) {
  struct stat st;
  if (lstat(from.c_str(), &st) != 0) return errno;
  if (S_ISLNK(st.st_mode)) {
    std::string target(static_cast<std::size_t>(st.st_size) + 1, '\0');
    ssize_t n = readlink(from.c_str(), target.data(), target.size());
    if (n < 0) return errno;
    target.resize(static_cast<std::size_t>(n));
    if (symlink(target.c_str(), to.c_str()) != 0) return errno;
    return unlink(from.c_str()) == 0 ? 0 : errno;
  }
  if (!S_ISREG(st.st_mode)) return EXDEV;
  int in = open(from.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (in < 0) return errno;
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) {
    int err = errno;
    close(in);
    return err;
  }
  char buf[65536];
  int err = 0;
  for (;;) {
    ssize_t r = read(in, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) err = errno;
    if (r <= 0) break;
    for (ssize_t done = 0; done < r && !err;) {
      ssize_t w = write(out, buf + done, static_cast<std::size_t>(r - done));
      if (w < 0 && errno != EINTR) err = errno;
      if (w > 0) done += w;
    }
    if (err) break;
  }
  close(in);
  if (close(out) != 0 && !err) err = errno;
  if (err) {
    unlink(to.c_str());  // a copy cut short is no backup
    return err;
  }
  return unlink(from.c_str()) == 0 ? 0 : errno;
}

// A name as listed, unless a byte of it would act on a terminal: then
// quoted, with those bytes escaped.
std::string SHOWN(const std::string &name) {
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return QUOTE(name);
  return name;
}

}  // namespace

int CMD_RESET(std::string &out, bool dry, bool yes, const std::string *backup) {
  std::vector<std::string> files = RESETFILES();
  if (dry) {
    for (auto &f : files) out += SHOWN(f) + "\n";
    return EXIT_OK;
  }
  if (!yes) {
    ERR("reset would " + std::string(backup ? "move " : "delete ") + std::to_string(files.size()) +
        (files.size() == 1 ? " file" : " files") + "; --dry-run lists them, --yes " +
        (backup ? "moves" : "deletes") + " them");
    return EXIT_USAGE;
  }
  if (backup) {
    // Nothing moves over an earlier backup.
    for (auto &f : files) {
      std::string to = *backup + "/" + f;
      struct stat st;
      if (lstat(to.c_str(), &st) == 0) {
        ERR(SHOWN(to) + ": already there; nothing moved");
        return EXIT_USAGE;
      }
    }
    if (int err = MAKEDIRS(*backup)) {
      ERR(*backup + ": " + ERRNOTEXT(err));
      return EXIT_FILE;
    }
  }
  int status = EXIT_OK;
  HOLDSIGNALS(true);
  for (auto &f : files) {
    int err = 0;
    if (backup) {
      std::string to = *backup + "/" + f;
      if (rename(f.c_str(), to.c_str()) != 0) err = errno == EXDEV ? CARRY(f, to) : errno;
    } else if (unlink(f.c_str()) != 0) {
      err = errno;
    }
    if (err) {
      ERR(SHOWN(f) + ": " + ERRNOTEXT(err));
      status = EXIT_FILE;
    }
  }
  HOLDSIGNALS(false);
  return status;
}
