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
#include "fileio.h"
#include "mudvar.h"
#include "openrec.h"
#include "reclock.h"
#include "update.h"

bool quiet;
lock_waits waited;

std::string errno_text(int err) { return "error " + std::to_string(err) + " (" + std::strerror(err) + ")"; }

std::string fault_text(int err, bool not_regular) { return not_regular ? "not a regular file" : errno_text(err); }

// A stop (Ctrl-Z) waits while a lock is held, so that the other program
// never waits on a stopped holder.
static sigset_t hold_stop() {
  sigset_t s, was;
  sigemptyset(&s);
  for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) sigaddset(&s, sig);
  sigprocmask(SIG_BLOCK, &s, &was);
  return was;
}

// Reads up to n bytes into rec, under the file's shared lock; what a short
// file holds lands in rec all the same. Only a regular file is a record: a
// pipe, a device or a directory in its place is unreadable, so that no
// command waits on it or writes a group of files that stops at it.
loaded read_rec(const char *name, void *rec, std::size_t n) {
  sigset_t was = hold_stop();
  int fd;
  rec_read r;
  int got = open_rec(name, O_RDONLY, LOCK_SH, lock_wait::bounded, &waited, rec, n, fd, r);
  int err = got != 0 ? errno : 0;
  if (fd >= 0) close(fd);
  sigprocmask(SIG_SETMASK, &was, nullptr);
  tell_lock_wait(name, r.lock);
  if (fd < 0 && err == ENOENT) return {file_state::missing, 0};
  if (err) return {file_state::bad, 0, fault_text(err, r.not_regular)};
  auto n_got = static_cast<std::size_t>(r.got);
  return {n_got == n ? file_state::ok : file_state::too_short, n_got};
}

std::string state_text(const loaded &l, std::size_t n) {
  switch (l.state) {
    case file_state::ok: return "ok";
    case file_state::missing: return "missing";
    case file_state::too_short: return "short, " + std::to_string(l.got) + " of " + std::to_string(n) + " bytes";
    case file_state::bad: return "unreadable, " + l.fault;
  }
  return {};
}

void tell_lock_wait(const std::string &name, int lock) {
  if (lock == ETIMEDOUT)
    report_error(exit_ok, name + ": held by another program for " + std::to_string(rec_lock_ms / 1000) +
                              " s; gone on without its lock");
}

// A dangling link whose file cannot be made: its target's directory is
// missing or shut, followed through every link as an open that creates the
// file follows them. 0, or -1 with errno.
static int link_target(const char *name) {
  std::string at = name;
  for (int hops = 0;; hops++) {
    struct stat st;
    if (lstat(at.c_str(), &st) != 0) return errno == ENOENT ? 0 : -1;  // the end of the chain: made in its directory
    if (!S_ISLNK(st.st_mode) || access(at.c_str(), F_OK) == 0) return 0;
    if (hops == 40) {
      errno = ELOOP;
      return -1;
    }
    char to[4096];
    ssize_t n = readlink(at.c_str(), to, sizeof to - 1);
    if (n < 0) return -1;
    std::string t(to, static_cast<std::size_t>(n));
    std::size_t slash = at.rfind('/');
    if (t[0] != '/' && slash != std::string::npos) t = at.substr(0, slash + 1) + t;  // relative to the link's directory
    slash = t.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : t.substr(0, slash);
    if (faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return -1;
    at = t;
  }
}

// What can be seen before the first write: a file that cannot be opened
// for writing, or a directory in which a missing one cannot be made. 0, or
// -1 with errno.
static int writable(const char *name) {
  if (faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) == 0) return 0;
  if (errno != ENOENT) return -1;
  if (link_target(name) != 0) return -1;
  return faccessat(AT_FDCWD, ".", W_OK | X_OK, AT_EACCESS);
}

int foresee_writes(const std::vector<std::string> &names) {
  for (const std::string &name : names)
    if (writable(name.c_str()) != 0) {
      int err = errno;
      return report_error(exit_file, name + ": cannot be written: " + errno_text(err) + "; nothing written");
    }
  return exit_ok;
}

// The fields of a failed write that could not be put back, which may
// now be part-written: "door-path may be torn; ", or "" when none.
static std::string torn_text(const updated &u) {
  if (u.torn.empty()) return {};
  std::string s;
  for (const field_def *f : u.torn) s += (s.empty() ? "" : ", ") + std::string(f->name);
  return s + (u.torn.size() == 1 ? " may be torn; " : " may be torn or changed; ");
}

int write_group(const std::vector<std::string> &names, const std::vector<const rec_kind *> &kinds,
               const std::vector<const std::vector<edit> *> &edits) {
  hold_signals(true);
  int status = exit_ok;
  std::size_t written = 0, same = 0;  // the files changed so far, and those already as wanted
  std::vector<uint8_t> rec;
  for (std::size_t i = 0; i < names.size(); i++) {
    rec.assign(kinds[i]->size, 0);
    updated u = update_rec(names[i].c_str(), *kinds[i], rec.data(), up_start::defaults, *edits[i], &waited, &journaled);
    int err = errno;  // up_how::error's
    tell_lock_wait(names[i], u.lock);
    if (u.how == up_how::error) {
      status = report_error(exit_file, names[i] + ": write: " + fault_text(err, u.not_regular) + "; " + torn_text(u) +
          (written == 0 ? std::string(u.torn.empty() ? "nothing written" : "nothing else written")
                        : std::to_string(written) + " of " + std::to_string(names.size() - same) +
                        " files written before it, the rest left as they were"));
      break;
    }
    // A file another program made just as it was about to be is counted
    // as found, and one already as wanted as left alone.
    if (u.how == up_how::same) same++, tallied.same++;
    else written++, tallied.written++, tallied.created += u.how == up_how::created;
  }
  hold_signals(false);
  return status;
}

// Decimal, a leading zero or more taken as they are (007 is node 7), as
// everywhere umbrctl takes a node number.
bool parse_node(std::string_view s, int &n) {
  std::size_t i = s.size() && s[0] == '-';
  if (i == s.size()) return false;
  while (i + 1 < s.size() && s[i] == '0') i++;
  if (s.size() - i > 5) return false;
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
std::string here() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? named(buf) : std::string("the current directory");
}

// Only the name the programs build for a node counts: umbr007.dat is not
// node 7's file. A listing that fails is a file error, never "no nodes".
bool all_nodes(std::vector<int> &v) {
  v.clear();
  DIR *d = opendir(".");
  if (!d) {
    int err = errno;
    report_error(exit_file, here() + ": cannot list: " + errno_text(err));
    return false;
  }
  for (;;) {
    errno = 0;
    dirent *e = readdir(d);
    if (!e) break;
    std::string_view name = e->d_name;
    if (name.size() < 9 || name.substr(0, 4) != "umbr" || name.substr(name.size() - 4) != ".dat") continue;
    int n;
    if (parse_node(name.substr(4, name.size() - 8), n) && node_name(n) == name) v.push_back(n);
  }
  int err = errno;
  closedir(d);
  if (err) {
    report_error(exit_file, here() + ": cannot list: " + errno_text(err));
    return false;
  }
  std::sort(v.begin(), v.end());
  return true;
}

// Items are split at ","; in an item the "-" of a range is the first "-"
// that is not a sign: 1-8, -8--1, -3-2.
int node_list(std::string_view s, std::vector<int> &out, std::string &why) {
  out.clear();
  if (s == "all") {
    if (all_nodes(out)) return exit_ok;
    why.clear();  // told already
    return exit_file;
  }
  std::string_view rest = s;
  while (true) {
    std::size_t comma = rest.find(',');
    std::string_view item = rest.substr(0, comma);
    std::size_t dash = item.find('-', 1);
    int a, b;
    bool ok = dash == std::string_view::npos ? parse_node(item, a) && (b = a, true)
                                             : parse_node(item.substr(0, dash), a) && parse_node(item.substr(dash + 1), b);
    if (!ok) {
      why = quote(s) + ": not NODES (a node, a range 1-8, a list 1,3,5-7, or all; nodes are -32768 to 32767)";
      return exit_usage;
    }
    if (a > b) {
      why = quote(s) + ": the range " + quote(item) + " runs backwards";
      return exit_usage;
    }
    for (int n = a; n <= b; n++) out.push_back(n);
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return exit_ok;
}

int parse_target(std::string_view s, const char *verb, const char *or_else, target_files &t) {
  t = {};
  if (s == "game" || s == "maint") {
    t.kind = s == "game" ? &game_kind : &maint_kind;
    t.names = {t.kind->file};
    return exit_ok;
  }
  std::string why;
  if (int st = node_list(s, t.nodes, why)) {
    if (!why.empty()) report_error(st, why + or_else);
    return st;
  }
  for (int n : t.nodes) t.names.push_back(node_name(n));
  if (!t.names.empty()) return exit_ok;
  return report_error(exit_usage, std::string("no node file to ") + verb);
}

bool parse_nodes(std::string_view s, std::vector<int> &out, std::string &why) {
  int st = node_list(s, out, why);
  if (st == exit_file && why.empty()) why = "the node files could not be listed";
  return st == exit_ok;
}

// The mask the process had before the hold, put back after it: a signal
// that was blocked before stays blocked.
static sigset_t before_hold;

void hold_signals(bool hold) {
  if (!hold) {
    sigprocmask(SIG_SETMASK, &before_hold, nullptr);
    return;
  }
  sigset_t s;
  sigemptyset(&s);
  // A stop too: a lock is held for each file of the group in turn.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU}) sigaddset(&s, sig);
  sigprocmask(SIG_BLOCK, &s, &before_hold);
}
