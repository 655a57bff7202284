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

bool QUIET;

void ERR(const std::string &msg) {
  if (!QUIET) std::fprintf(stderr, "umbrctl: %s\n", msg.c_str());
}

std::string ERRNOTEXT(int err) {
  if (err == NOTFILE) return "not a regular file";
  return "error " + std::to_string(err) + " (" + std::strerror(err) + ")";
}

// Reads up to n bytes into rec; what a short file holds lands in rec all
// the same. Only a regular file is a record: a pipe, a device or a
// directory in its place is unreadable, so that no command waits on it or
// writes a group of files that stops at it.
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
    return {ST_BAD, 0, S_ISDIR(st.st_mode) ? EISDIR : NOTFILE};
  }
  auto *p = static_cast<char *>(rec);
  std::size_t got = 0;
  int err = 0;
  while (got < n) {
    ssize_t r = read(fd, p + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) err = errno == EAGAIN ? EWOULDBLOCK : errno;
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  close(fd);
  if (err) return {ST_BAD, got, err};
  return {got == n ? ST_OK : ST_SHORT, got, 0};
}

std::string STATETEXT(const LOADED &l, std::size_t n) {
  switch (l.ST) {
    case ST_OK: return "ok";
    case ST_MISSING: return "missing";
    case ST_SHORT: return "short, " + std::to_string(l.GOT) + " of " + std::to_string(n) + " bytes";
    case ST_BAD: return "unreadable, " + ERRNOTEXT(l.ERR);
  }
  return {};
}

// As the programs save: created 0664 when missing, never cut, so a longer
// file keeps its tail; here every error counts. A write that stops
// part-way (a full disk, a size limit) is undone: the old bytes go back, or
// a file made here goes again, so no record is left torn.
int WRITEREC(const char *name, const void *rec, std::size_t n) {
  bool made = false;
  int fd = open(name, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = open(name, O_RDWR | O_CREAT | O_EXCL | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0664);
    made = fd >= 0;
    // A link to a file yet to be: that file is made, and emptied on failure.
    if (fd < 0 && errno == EEXIST) fd = open(name, O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0664);
  }
  if (fd < 0) return errno;
  std::string old(n, '\0');
  struct stat st;
  ssize_t had = made ? 0 : pread(fd, old.data(), n, 0);
  if (had < 0 || fstat(fd, &st) != 0) {
    int err = errno;
    close(fd);
    return err;
  }
  errno = 0;
  int err = WRITEALL(fd, rec, n) ? 0 : errno ? errno : EIO;
  if (err && !made) {
    if (had > 0) WRITEALL(fd, old.data(), static_cast<std::size_t>(had));
    int cut = static_cast<std::size_t>(st.st_size) < n ? ftruncate(fd, st.st_size) : 0;
    (void)cut;  // best effort: the error told is the write's
  }
  if (close(fd) != 0 && !err) err = errno;
  if (err && made) unlink(name);
  return err;
}

int WRITEGROUP(const std::vector<std::string> &names, const std::vector<std::string_view> &recs) {
  HOLDSIGNALS(true);
  int status = EXIT_OK;
  for (std::size_t i = 0; i < names.size(); i++) {
    bool made = access(names[i].c_str(), F_OK) != 0;
    if (int err = WRITEREC(names[i].c_str(), recs[i].data(), recs[i].size())) {
      ERR(names[i] + ": write: " + ERRNOTEXT(err) + "; " +
          (i == 0 ? std::string("nothing written")
                  : std::to_string(i) + " of " + std::to_string(names.size()) +
                        " files written before it, the rest left as they were"));
      status = EXIT_FILE;
      break;
    }
    TALLIED.WRITTEN++, TALLIED.CREATED += made;
  }
  HOLDSIGNALS(false);
  return status;
}

std::string NODENAME(int n) { return "umbr" + std::to_string(n) + ".dat"; }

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

void HOLDSIGNALS(bool hold) {
  sigset_t s;
  sigemptyset(&s);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) sigaddset(&s, sig);
  sigprocmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &s, nullptr);
}
