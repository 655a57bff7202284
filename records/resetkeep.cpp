// The reset's kept folders: see resetkeep.h.
#include "resetkeep.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "journal.h"

namespace {

const char prefix[] = "reset-";

int fail_with(int err) {
  errno = err;
  return -1;
}

// The number of a name "reset-N" (N digits alone, no leading zero), or -1.
long number_of(const char *name) {
  std::size_t len = sizeof prefix - 1;
  if (strncmp(name, prefix, len) != 0) return -1;
  const char *p = name + len;
  if (*p < '1' || *p > '9') return -1;
  long n = 0;
  for (; *p; p++) {
    if (*p < '0' || *p > '9' || n > (LONG_MAX - 9) / 10) return -1;
    n = n * 10 + (*p - '0');
  }
  return n;
}

bool is_dir(int dir, const char *name, unsigned char type) {
  if (type != DT_UNKNOWN) return type == DT_DIR;
  struct stat st;
  return fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

// Every name in an open directory but . and .., read before any is
// removed, so that no removal can make the listing skip one.
int names_in(int fd, std::vector<std::pair<std::string, unsigned char>> &names) {
  int again = dup(fd);
  if (again < 0) return -1;
  DIR *d = fdopendir(again);
  if (!d) {
    int err = errno;
    close(again);
    return fail_with(err);
  }
  rewinddir(d);
  int err = 0;
  for (;;) {
    errno = 0;
    dirent *e = readdir(d);
    if (!e) {
      err = errno;
      break;
    }
    if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.emplace_back(e->d_name, e->d_type);
  }
  closedir(d);
  return err ? fail_with(err) : 0;
}

// The room an entry gives back when it goes: none while another link
// keeps a file's blocks.
unsigned long long room(int dir, const char *name) {
  struct stat st;
  if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return 0;
  if (!S_ISDIR(st.st_mode) && st.st_nlink > 1) return 0;
  return static_cast<unsigned long long>(st.st_blocks) * 512;
}

// Empties the open directory fd, depth first, never following a link: a
// subdirectory is opened with O_NOFOLLOW through its parent's descriptor.
int empty_dir(int fd, unsigned long long &freed) {
  std::vector<std::pair<std::string, unsigned char>> names;
  if (names_in(fd, names) != 0) return -1;
  int err = 0;
  for (auto &[name, type] : names) {
    const char *n = name.c_str();
    unsigned long long r = room(fd, n);
    if (is_dir(fd, n, type)) {
      int sub = openat(fd, n, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0 || empty_dir(sub, freed) != 0) err = err ? err : errno;
      if (sub >= 0) close(sub);
      if (unlinkat(fd, n, AT_REMOVEDIR) == 0) freed += r;
      else if (errno != ENOENT) err = err ? err : errno;
    } else if (unlinkat(fd, n, 0) == 0) {
      freed += r;
    } else if (errno != ENOENT) {
      err = err ? err : errno;
    }
  }
  return err ? fail_with(err) : 0;
}

}  // namespace

int keep_open() {
  int fd = open(journal_dir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  int err = fstat(fd, &st) != 0 ? errno : (st.st_mode & S_IWOTH) ? EPERM : 0;
  if (!err) return fd;
  close(fd);
  return fail_with(err);
}

std::string keep_name(long n) { return std::string(prefix).append(std::to_string(n)); }

std::string keep_path(long n, const std::string &file) {
  return std::string(journal_dir).append("/").append(keep_name(n)).append("/").append(file);
}

int keep_make(int dir, long &n) {
  // A number is taken twice only when two programs went on without the
  // journal's lock at once, so a few tries reach a free one.
  for (int tries = 0; tries < 1000; tries++, n++) {
    std::string name = keep_name(n);
    if (mkdirat(dir, name.c_str(), 0770) != 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    int fd = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      int err = errno;
      unlinkat(dir, name.c_str(), AT_REMOVEDIR);
      return fail_with(err);
    }
    return fd;
  }
  return fail_with(EEXIST);
}

kept keep_move(int from, const char *name, unsigned char type, int folder) {
  if (type == DT_DIR) return kept::skipped;
  if (type == DT_UNKNOWN) {
    struct stat st;
    if (fstatat(from, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? kept::skipped : kept::failed;
    if (S_ISDIR(st.st_mode)) return kept::skipped;
  }
  int why = 0;
  if (folder >= 0) {
    if (renameat2(from, name, folder, name, RENAME_NOREPLACE) == 0) return kept::moved;
    if (errno == ENOENT) return kept::skipped;
    why = errno;
    // A file system without the flag: a new link, then the old name goes.
    if ((errno == EINVAL || errno == ENOSYS) && linkat(from, name, folder, name, 0) == 0) {
      if (unlinkat(from, name, 0) == 0) return kept::moved;
      why = errno;
      unlinkat(folder, name, 0);
    }
  }
  if (unlinkat(from, name, 0) == 0) {
    errno = why;
    return kept::deleted;
  }
  return errno == ENOENT ? kept::skipped : kept::failed;
}

int keep_list(int dir, std::vector<long> &numbers) {
  std::vector<std::pair<std::string, unsigned char>> names;
  if (names_in(dir, names) != 0) return -1;
  for (auto &[name, type] : names) {
    long n = number_of(name.c_str());
    if (n > 0 && is_dir(dir, name.c_str(), type)) numbers.push_back(n);
  }
  std::sort(numbers.begin(), numbers.end());
  return 0;
}

int keep_remove(int dir, long n, unsigned long long &freed) {
  std::string name = keep_name(n);
  int fd = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  unsigned long long r = room(dir, name.c_str());
  int err = empty_dir(fd, freed) == 0 ? 0 : errno;
  close(fd);
  if (unlinkat(dir, name.c_str(), AT_REMOVEDIR) == 0) freed += r;
  else if (!err && errno != ENOENT) err = errno;
  return err ? fail_with(err) : 0;
}

void keep_prune(int dir) {
  std::vector<long> numbers;
  if (keep_list(dir, numbers) != 0) return;
  unsigned long long freed = 0;
  for (std::size_t k = 0; k + keep_resets < numbers.size(); k++) keep_remove(dir, numbers[k], freed);
}

std::string human_size(unsigned long long bytes) {
  static const char *const units[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  if (bytes < 1024) return std::to_string(bytes).append(bytes == 1 ? " byte" : " bytes");
  double v = static_cast<double>(bytes) / 1024;
  int u = 0;
  // Rounded as it is shown: what would show as 1024 is the next unit's 1.0.
  for (; v >= 1023.5 && u < 5; u++) v /= 1024;
  char buf[32];
  std::snprintf(buf, sizeof buf, v < 9.95 ? "%.1f %s" : "%.0f %s", v, units[u]);
  return buf;
}
