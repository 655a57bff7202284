// Files of the data directory: whole records read and written with every
// error seen, node names and lists, and the messages.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ctl.h"
#include "mudvar.h"
#include "reclock.h"
#include "update.h"

bool QUIET;

void ERR(const std::string &msg) {
  if (!QUIET) std::fprintf(stderr, "umbrctl: %s\n", msg.c_str());
}

std::string ERRNOTEXT(int err) { return "error " + std::to_string(err) + " (" + std::strerror(err) + ")"; }

std::string fault_text(int err, bool not_regular) { return not_regular ? "not a regular file" : ERRNOTEXT(err); }

// A stop (Ctrl-Z) waits while a lock is held, so that the other program
// never waits on a stopped holder.
static sigset_t HOLDSTOP() {
  sigset_t s, was;
  sigemptyset(&s);
  for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) sigaddset(&s, sig);
  sigprocmask(SIG_BLOCK, &s, &was);
  return was;
}

static void TOLD(const std::string &name, int lock);

// Reads up to n bytes into rec, under the file's shared lock; what a short
// file holds lands in rec all the same. Only a regular file is a record: a
// pipe, a device or a directory in its place is unreadable, so that no
// command waits on it or writes a group of files that stops at it.
LOADED READREC(const char *name, void *rec, std::size_t n) {
  int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {errno == ENOENT ? ST_MISSING : ST_BAD, 0, errno};
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int err = errno;
    close(fd);
    return {ST_BAD, 0, err};
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    bool odd = !S_ISDIR(st.st_mode);
    return {ST_BAD, 0, odd ? EINVAL : EISDIR, odd};
  }
  sigset_t was = HOLDSTOP();
  if (RECLOCK(fd, LOCK_SH) != 0) TOLD(name, errno);
  long got = READALL(fd, rec, n);
  int err = got < 0 ? errno : 0;
  close(fd);
  sigprocmask(SIG_SETMASK, &was, nullptr);
  if (err) return {ST_BAD, 0, err};
  return {static_cast<std::size_t>(got) == n ? ST_OK : ST_SHORT, static_cast<std::size_t>(got), 0};
}

std::string STATETEXT(const LOADED &l, std::size_t n) {
  switch (l.ST) {
    case ST_OK: return "ok";
    case ST_MISSING: return "missing";
    case ST_SHORT: return "short, " + std::to_string(l.GOT) + " of " + std::to_string(n) + " bytes";
    case ST_BAD: return "unreadable, " + fault_text(l.ERR, l.not_regular);
  }
  return {};
}

// The lock wait of a write told as READREC tells it: once per file, since
// a file whose wait ran out is not waited for again. lock: why the lock
// was not held (RECLOCK's errno), or 0.
static void TOLD(const std::string &name, int lock) {
  if (lock == ETIMEDOUT)
    ERR(name + ": held by another program for " + std::to_string(RECLOCKMS / 1000) + " s; gone on without its lock");
}

// A dangling link whose target's directory is missing or shut: its file
// cannot be made, which is seen before the first write. 0, or -1 with errno.
static int LINKTARGET(const char *name) {
  struct stat st;
  if (lstat(name, &st) != 0 || !S_ISLNK(st.st_mode) || access(name, F_OK) == 0) return 0;
  char to[4096];
  ssize_t n = readlink(name, to, sizeof to - 1);
  if (n < 0) return -1;
  std::string t(to, static_cast<std::size_t>(n));
  std::size_t slash = t.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : t.substr(0, slash);
  return faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS);
}

// What can be seen before the first write: a file that cannot be opened
// for writing, or a directory in which a missing one cannot be made. 0, or
// -1 with errno.
static int WRITABLE(const char *name) {
  if (faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) == 0) return 0;
  if (errno != ENOENT) return -1;
  if (LINKTARGET(name) != 0) return -1;
  return faccessat(AT_FDCWD, ".", W_OK | X_OK, AT_EACCESS);
}

int WRITEGROUP(const std::vector<std::string> &names, const std::vector<const RECKIND *> &kinds,
               const std::vector<const std::vector<EDIT> *> &edits) {
  for (const std::string &name : names)
    if (WRITABLE(name.c_str()) != 0) {
      int err = errno;
      ERR(name + ": cannot be written: " + ERRNOTEXT(err) + "; nothing written");
      return EXIT_FILE;
    }
  HOLDSIGNALS(true);
  int status = EXIT_OK;
  std::vector<uint8_t> rec;
  for (std::size_t i = 0; i < names.size(); i++) {
    rec.assign(kinds[i]->SIZE, 0);
    UPDATED u = UPDATEREC(names[i].c_str(), *kinds[i], rec.data(), START_DEFAULTS, *edits[i]);
    int err = errno;  // UP_ERROR's
    TOLD(names[i], u.LOCK);
    if (u.HOW == UP_ERROR) {
      ERR(names[i] + ": write: " + fault_text(err, u.not_regular) + "; " +
          (i == 0 ? std::string("nothing written")
                  : std::to_string(i) + " of " + std::to_string(names.size()) +
                        " files written before it, the rest left as they were"));
      status = EXIT_FILE;
      break;
    }
    // A file another program made just as it was about to be is counted
    // as found, and one already as wanted as left alone.
    if (u.HOW == UP_SAME) TALLIED.SAME++;
    else TALLIED.WRITTEN++, TALLIED.CREATED += u.HOW == UP_CREATED;
  }
  HOLDSIGNALS(false);
  return status;
}

bool PARSENODE(std::string_view s, int &n) {
  std::size_t i = s.size() && s[0] == '-';
  if (i == s.size() || s.size() - i > 5) return false;
  long v = 0;
  for (; i < s.size(); i++) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  if (s[0] == '-') v = -v;
  if (v < -32768 || v > 32767) return false;
  n = static_cast<int>(v);
  return true;
}

// The directory by the name a sysop knows it: the working directory.
std::string HERE() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? NAMED(buf) : std::string("the current directory");
}

// Only the name the programs build for a node counts: umbr007.dat is not
// node 7's file. A listing that fails is a file error, never "no nodes".
bool ALLNODES(std::vector<int> &v) {
  v.clear();
  DIR *d = opendir(".");
  if (!d) {
    ERR(HERE() + ": cannot list: " + ERRNOTEXT(errno));
    return false;
  }
  for (;;) {
    errno = 0;
    dirent *e = readdir(d);
    if (!e) break;
    std::string_view name = e->d_name;
    if (name.size() < 9 || name.substr(0, 4) != "umbr" || name.substr(name.size() - 4) != ".dat") continue;
    int n;
    if (PARSENODE(name.substr(4, name.size() - 8), n) && NODENAME(n) == name) v.push_back(n);
  }
  int err = errno;
  closedir(d);
  if (err) {
    ERR(HERE() + ": cannot list: " + ERRNOTEXT(err));
    return false;
  }
  std::sort(v.begin(), v.end());
  return true;
}

// Items are split at ","; in an item the "-" of a range is the first "-"
// that is not a sign: 1-8, -8--1, -3-2.
int NODELIST(std::string_view s, std::vector<int> &out, std::string &why) {
  out.clear();
  if (s == "all") {
    if (ALLNODES(out)) return EXIT_OK;
    why.clear();  // told already
    return EXIT_FILE;
  }
  std::string_view rest = s;
  while (true) {
    std::size_t comma = rest.find(',');
    std::string_view item = rest.substr(0, comma);
    std::size_t dash = item.find('-', 1);
    int a, b;
    bool ok = dash == std::string_view::npos ? PARSENODE(item, a) && (b = a, true)
                                             : PARSENODE(item.substr(0, dash), a) && PARSENODE(item.substr(dash + 1), b);
    if (!ok) {
      why = QUOTE(s) + ": not NODES (a node, a range 1-8, a list 1,3,5-7, or all; nodes are -32768 to 32767)";
      return EXIT_USAGE;
    }
    if (a > b) {
      why = QUOTE(s) + ": the range " + QUOTE(item) + " runs backwards";
      return EXIT_USAGE;
    }
    for (int n = a; n <= b; n++) out.push_back(n);
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return EXIT_OK;
}

bool PARSENODES(std::string_view s, std::vector<int> &out, std::string &why) {
  int st = NODELIST(s, out, why);
  if (st == EXIT_FILE && why.empty()) why = "the node files could not be listed";
  return st == EXIT_OK;
}

// The mask the process had before the hold, put back after it: a signal
// that was blocked before stays blocked.
static sigset_t BEFOREHOLD;

void HOLDSIGNALS(bool hold) {
  if (!hold) {
    sigprocmask(SIG_SETMASK, &BEFOREHOLD, nullptr);
    return;
  }
  sigset_t s;
  sigemptyset(&s);
  // A stop too: a lock is held for each file of the group in turn.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU}) sigaddset(&s, sig);
  sigprocmask(SIG_BLOCK, &s, &BEFOREHOLD);
}
