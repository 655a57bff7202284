// The journal's writer: the change's number, its lines, and the append.
// The journal's lock is flock on the .umbrsetup folder, held only to take
// a number or to append, so that no holder keeps it for more than a moment.
#include "journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "fileio.h"

const char journal_dir[] = ".umbrsetup";
const char journal_file[] = ".umbrsetup/journal";
const char journal_older[] = ".umbrsetup/journal.1";
const char journal_counter[] = ".umbrsetup/counter";

// Closes fd and gives -1 with errno err and why.
static int refused(int fd, int err, const char *reason, std::string &why) {
  why = reason;
  if (fd >= 0) close(fd);
  errno = err;
  return -1;
}

// The folder, checked: a real directory that others outside its group
// cannot write, made (0775) where asked and missing; st its status. -1
// with errno (ELOOP for a link, ENOTDIR, EPERM when open to others) and
// why.
static int open_folder(bool make, std::string &why, struct stat &st) {
  const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int fd = open(journal_dir, flags);
  if (fd < 0 && errno == ENOENT && make) {
    if (mkdir(journal_dir, 0775) != 0 && errno != EEXIST) return refused(-1, errno, "cannot be made", why);
    fd = open(journal_dir, flags);
  }
  if (fd < 0) {
    int err = errno;
    return refused(-1, err,
                   err == ENOTDIR || err == ELOOP ? "is not a directory (a symbolic link or another file)"
                                                  : "cannot be opened",
                   why);
  }
  if (fstat(fd, &st) != 0) return refused(fd, errno, "cannot be looked at", why);
  if (st.st_mode & S_IWOTH) return refused(fd, EPERM, "is writable by others", why);
  return fd;
}

// A file of the folder, opened without following a link and refused unless
// it is a regular file; st its status.
static int open_in(const char *name, int flags, std::string &why, struct stat &st) {
  int fd = open(name, flags | journal_flags, 0664);
  if (fd < 0) return refused(-1, errno, errno == ELOOP ? "is a symbolic link" : "cannot be opened", why);
  if (fstat(fd, &st) != 0) return refused(fd, errno, "cannot be looked at", why);
  if (!S_ISREG(st.st_mode)) return refused(fd, EINVAL, "is not a regular file", why);
  return fd;
}

int journal_check(std::string &why, const char *&at) {
  struct stat st;
  at = journal_dir;
  if (lstat(journal_dir, &st) != 0) {
    if (errno != ENOENT) {
      why = "cannot be looked at";
      return -1;
    }
    if (faccessat(AT_FDCWD, ".", W_OK | X_OK, AT_EACCESS) == 0) return 0;
    why = "cannot be made here";
    return -1;
  }
  int fd = open_folder(false, why, st);
  if (fd < 0) return -1;
  close(fd);
  if (faccessat(AT_FDCWD, journal_dir, W_OK | X_OK, AT_EACCESS) != 0) {
    why = "cannot be written";
    return -1;
  }
  for (const char *name : {journal_file, journal_counter}) {
    if (lstat(name, &st) != 0 && errno == ENOENT) continue;
    int f = open_in(name, O_RDWR, why, st);
    if (f < 0) {
      at = name;
      return -1;
    }
    close(f);
  }
  return 0;
}

// The journal's lock on the folder, waited for as a record's lock is;
// false when the wait ran out and the caller goes on without it.
static bool lock_folder(journal &j, int dfd) { return rec_lock(dfd, LOCK_EX, &j.waits) == 0; }

// Change numbers stay far below the largest long, so that a damaged
// counter or line can never make the next number overflow.
static const long change_max = 1000000000000000L;

// The number that s starts with, or 0 when it is none, past change_max
// included.
static long change_at(const char *s, const char **end = nullptr) {
  char *e = nullptr;
  long n = std::strtol(s, &e, 10);
  if (end) *end = e;
  return e != s && n > 0 && n < change_max ? n : 0;
}

// The highest change number in a journal: every line's leading number, and
// the reset folders', so that a lost counter never gives a number twice.
static long highest_in(const char *name) {
  FILE *f = std::fopen(name, "re");
  long top = 0;
  if (!f) return 0;
  char buf[64];
  bool at_start = true;
  while (std::fgets(buf, sizeof buf, f)) {
    static const char lead[] = "{\"change\":";
    long n = at_start && std::strncmp(buf, lead, sizeof lead - 1) == 0 ? change_at(buf + sizeof lead - 1) : 0;
    if (n > top) top = n;
    at_start = std::strchr(buf, '\n') != nullptr;
  }
  std::fclose(f);
  return top;
}

static long highest_folder() {
  long top = 0;
  if (DIR *d = opendir(journal_dir)) {
    while (dirent *e = readdir(d)) {
      long n = std::strncmp(e->d_name, "reset-", 6) == 0 ? change_at(e->d_name + 6) : 0;
      if (n > top) top = n;
    }
    closedir(d);
  }
  return top;
}

// The counter's number, rebuilt from the journals when missing or damaged.
static long counted(int cfd) {
  char buf[32] = {};
  long got = pread(cfd, buf, sizeof buf - 1, 0);
  const char *end = buf;
  long n = got > 0 ? change_at(buf, &end) : 0;
  if (n > 0 && *end == '\n') return n;
  long top = highest_in(journal_file), older = highest_in(journal_older), folder = highest_folder();
  if (older > top) top = older;
  return folder > top ? folder : top;
}

// A journal past its size becomes journal.1, only under the lock, so that
// two programs never both rotate.
static void rotate() {
  struct stat st;
  if (lstat(journal_file, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > journal_max)
    rename(journal_file, journal_older);
}

static std::string utc_now() {
  timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  tm u;
  gmtime_r(&t.tv_sec, &u);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &u);
  std::string s = buf;
  std::snprintf(buf, sizeof buf, ".%03ldZ", t.tv_nsec / 1000000);
  return s.append(buf);
}

static int take_failed(journal &j, int dfd, int cfd) {
  int err = errno;
  if (!j.err) j.err = err;
  if (cfd >= 0) close(cfd);
  if (dfd >= 0) close(dfd);
  errno = err;
  return -1;
}

int journal_take(journal &j) {
  if (j.off || j.change) return 0;
  std::string why;
  struct stat st;
  int dfd = open_folder(true, why, st);
  if (dfd < 0) return take_failed(j, -1, -1);
  bool locked = lock_folder(j, dfd);
  int cfd = open_in(journal_counter, O_RDWR | O_CREAT, why, st);
  if (cfd < 0) return take_failed(j, dfd, -1);
  long n = counted(cfd) + 1;
  char buf[32];
  int len = std::snprintf(buf, sizeof buf, "%ld\n", n);
  if (write_all(cfd, buf, static_cast<std::size_t>(len)) != 0 || ftruncate(cfd, len) != 0)
    return take_failed(j, dfd, cfd);
  if (locked) rotate();
  close(cfd);
  close(dfd);  // the lock goes with it
  j.change = n;
  j.time = utc_now();
  return 0;
}

void journal_next(journal &j) {
  journal_release(j);
  j.change = 0;
  j.time.clear();
}

std::string to_hex(const uint8_t *p, std::size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  s.reserve(2 * n);
  for (std::size_t i = 0; i < n; i++) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

bool from_hex(const std::string &s, std::vector<uint8_t> &out) {
  if (s.size() % 2) return false;
  out.clear();
  for (std::size_t i = 0; i < s.size(); i += 2) {
    int v = 0;
    for (std::size_t k = i; k < i + 2; k++) {
      char c = s[k];
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (d < 0) return false;
      v = v * 16 + d;
    }
    out.push_back(static_cast<uint8_t>(v));
  }
  return true;
}

std::string json_name(const std::string &s) {
  std::string out = "\"";
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 32 && c < 127 && c != '"' && c != '\\') {
      out += static_cast<char>(c);
      continue;
    }
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\u%04x", c);
    out += buf;
  }
  return out += '"';
}

// The real user's login name from /etc/passwd, read as a plain file:
// umbrsetup is linked statically, where the name service's modules cannot
// be loaded safely. A user known only to a directory service is its number.
static std::string login_name(uid_t uid) {
  std::string name = std::to_string(uid);
  if (FILE *f = std::fopen("/etc/passwd", "re")) {
    while (passwd *pw = fgetpwent(f))
      if (pw->pw_uid == uid) {
        name = pw->pw_name;
        break;
      }
    std::fclose(f);
  }
  return name;
}

// Who made the change: the real user's login name, else its number, and
// the user that sudo names. Neither changes while the program runs, so
// /etc/passwd is read once, not once a line (a set over 10,000 files would
// read it 10,000 times).
static std::string find_user_keys() {
  std::string out = ",\"user\":";
  out += json_name(login_name(getuid()));
  if (const char *sudo = std::getenv("SUDO_USER")) out.append(",\"sudo_user\":").append(json_name(sudo));
  return out;
}

static const std::string &user_keys() {
  static const std::string keys = find_user_keys();
  return keys;
}

// The keys that every line of a change begins with, its kind last.
static std::string head(const journal &j, const char *kind) {
  std::string out = "{\"change\":";
  out.append(std::to_string(j.change));
  out.append(",\"time\":\"").append(j.time).append("\",\"program\":").append(json_name(j.program));
  out.append(",\"command\":").append(json_name(j.command)).append(user_keys());
  if (j.undoes) out.append(",\"undoes\":").append(std::to_string(j.undoes));
  return out.append(",\"kind\":\"").append(kind).append("\"");
}

std::string journal_field(const journal &j, const std::string &file, const field_def &f, const uint8_t *old,
                          const uint8_t *now) {
  std::string out = head(j, "field");
  out.append(",\"file\":").append(json_name(file)).append(",\"field\":").append(json_name(f.name));
  out.append(",\"at\":").append(std::to_string(f.off));
  out.append(",\"old\":\"").append(to_hex(old + f.off, f.span)).append("\",\"new\":\"");
  return out.append(to_hex(now + f.off, f.span)).append("\"}\n");
}

std::string journal_whole(const journal &j, const char *kind, const std::string &file, long old_size,
                          const uint8_t *old, std::size_t old_n, const uint8_t *now, std::size_t n) {
  std::string out = head(j, kind);
  out.append(",\"file\":").append(json_name(file)).append(",\"old_size\":").append(std::to_string(old_size));
  out.append(",\"old\":\"").append(to_hex(old, old_size < 0 ? 0 : old_n)).append("\",\"new\":\"");
  return out.append(to_hex(now, n)).append("\"}\n");
}

std::string journal_reset(const journal &j, const std::string &folder, const std::vector<reset_moved> &files) {
  std::string out = head(j, "reset");
  out.append(",\"folder\":").append(folder.empty() ? "null" : json_name(folder)).append(",\"files\":[");
  for (std::size_t i = 0; i < files.size(); i++) {
    out.append(i ? ",{\"name\":" : "{\"name\":").append(json_name(files[i].name));
    if (files[i].to.empty())
      out.append(",\"deleted\":true}");
    else
      out.append(",\"to\":").append(json_name(files[i].to)).append("}");
  }
  return out.append("]}\n");
}

// Closes what was held open; the first close's failure is told.
static int let_go(journal_held &h) {
  int got = h.fd >= 0 ? close(h.fd) : 0, err = errno;
  if (h.dir >= 0) close(h.dir);
  h = journal_held{};
  errno = err;
  return got;
}

static int append_failed(journal &j, const std::string &what, int fd, int dfd) {
  int err = errno;
  if (!j.err) j.err = err;
  std::string named = what;
  if (named.empty()) named.append("change ").append(std::to_string(j.change));
  bool have = false;
  for (const std::string &u : j.unrecorded) have |= u == named;
  if (!have) j.unrecorded.push_back(named);
  if (fd >= 0) close(fd);
  if (dfd >= 0) close(dfd);
  errno = err;
  return -1;
}

// One write of the lines, after a newline where the journal (size bytes)
// ends torn; it ends on one where this program's last locked append ended
// it (clean_end) and nobody wrote since. A write cut short is taken back
// where the lock is held, so that the torn line a reader would skip never
// stands before another program's lines. end: the size after the write.
static int write_lines(int fd, bool locked, off_t size, off_t clean_end, const std::string &lines, off_t &end) {
  char last = '\n';
  if (size > 0 && size != clean_end && pread(fd, &last, 1, size - 1) != 1) return -1;
  std::string out;
  out.reserve(lines.size() + 1);
  if (last != '\n') out.push_back('\n');
  out.append(lines);
  ssize_t w;
  do w = write(fd, out.data(), out.size());
  while (w < 0 && errno == EINTR);
  end = size + static_cast<off_t>(out.size());
  if (w == static_cast<ssize_t>(out.size())) return 0;
  int err = w < 0 ? errno : ENOSPC;
  if (locked && w > 0 && ftruncate(fd, size) != 0) err = errno;
  errno = err;
  return -1;
}

// The held folder and journal, locked, where the names still lead to them
// and the folder is still fit to trust: st is then the journal's. Else
// they are closed (false) and the caller opens them afresh, as after a
// rotation by another program or a folder put in the old one's place.
static bool still_held(journal &j, bool &locked, struct stat &st) {
  journal_held &h = j.held;
  if (h.fd < 0) return false;
  locked = lock_folder(j, h.dir);
  struct stat d;
  bool same = lstat(journal_dir, &d) == 0 && S_ISDIR(d.st_mode) && !(d.st_mode & S_IWOTH) && d.st_dev == h.dev &&
              d.st_ino == h.dir_ino && lstat(journal_file, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == h.dev &&
              st.st_ino == h.ino;
  if (same) return true;
  if (locked) flock(h.dir, LOCK_UN);
  let_go(h);
  return false;
}

// The folder and journal opened, checked and locked, kept in j.held. 0,
// or -1 with errno (the lines unrecorded).
static int open_journal(journal &j, const std::string &what, bool &locked, struct stat &st) {
  std::string why;
  struct stat d;
  int dfd = open_folder(false, why, d);
  if (dfd < 0) return append_failed(j, what, -1, -1);
  locked = lock_folder(j, dfd);
  int fd = open_in(journal_file, O_RDWR | O_APPEND | O_CREAT, why, st);
  if (fd < 0) return append_failed(j, what, -1, dfd);
  j.held = {dfd, fd, st.st_dev, d.st_ino, st.st_ino, -1};
  return 0;
}

int journal_append(journal &j, const std::string &lines, const std::string &what) {
  if (j.off || lines.empty()) return 0;
  if (!j.change) {
    errno = j.err ? j.err : EINVAL;
    return append_failed(j, what, -1, -1);
  }
  bool locked = false;
  struct stat st;
  if (!still_held(j, locked, st) && open_journal(j, what, locked, st) != 0) return -1;
  off_t end = 0;
  if (write_lines(j.held.fd, locked, st.st_size, j.held.end, lines, end) != 0) {
    int err = errno;
    let_go(j.held);
    errno = err;
    return append_failed(j, what, -1, -1);
  }
  if (!j.hold) return let_go(j.held) == 0 ? 0 : append_failed(j, what, -1, -1);
  j.held.end = locked ? end : -1;
  if (locked) flock(j.held.dir, LOCK_UN);
  return 0;
}

int journal_release(journal &j) {
  if (let_go(j.held) == 0) return 0;
  return append_failed(j, "", -1, -1);
}
