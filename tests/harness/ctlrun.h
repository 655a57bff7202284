// umbrctl as a child process in a data directory: its status, standard
// output and standard error, and snapshots of the directory's files.
#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "term.h"

namespace ctl {

struct Result {
  int status = -1;  // exit status, 128 + signal when killed
  std::string out, err;
};

// umbrctl where the user nobody can run it: the build may lie in a home
// only its owner can enter.
inline std::string ReachableCtl() {
  struct Copy {
    pid_t owner = getpid();
    std::string dir = term::fresh_dir(), path = dir + "/umbrctl";
    Copy() {
      term::write_file(path, term::read_file(UMBRCTL_PATH));
      ::chmod(path.c_str(), 0755);
    }
    ~Copy() {
      if (getpid() == owner) term::remove_tree(dir);  // not from a forked child
    }
  };
  static const Copy copy;
  return copy.path;
}

// Runs umbrctl with args in dir; input, when given, is its standard input;
// fsize, when not negative, the most bytes it may write into any file;
// memory, when not negative, its address space; nobody: as the user nobody
// when the tests run as root (else as themselves).
inline Result Ctl(const std::string &dir, std::vector<std::string> args, const std::string &input = "",
                  long fsize = -1, bool nobody = false, long memory = -1) {
  bool drop = nobody && geteuid() == 0;
  std::string program = drop ? ReachableCtl() : UMBRCTL_PATH;
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
  std::string tmp = term::fresh_dir(), in = tmp + "/input";
  term::write_file(in, input);
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(in.c_str(), O_RDONLY);
    dup2(fd, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    if (chdir(dir.c_str()) != 0) _exit(125);
    if (fsize >= 0) {
      rlimit rl{static_cast<rlim_t>(fsize), static_cast<rlim_t>(fsize)};
      if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(125);
    }
    if (memory >= 0) {
      rlimit rl{static_cast<rlim_t>(memory), static_cast<rlim_t>(memory)};
      if (setrlimit(RLIMIT_AS, &rl) != 0) _exit(125);
    }
    if (drop) {
      passwd *pw = getpwnam("nobody");
      if (!pw || setgroups(0, nullptr) != 0 || setgid(pw->pw_gid) != 0 || setuid(pw->pw_uid) != 0) _exit(125);
    }
    std::vector<char *> argv = {const_cast<char *>("umbrctl")};
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(126);
  }
  close(out[1]);
  close(err[1]);
  Result r;
  pollfd p[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open_ = 2;
  while (open_ > 0) {
    if (poll(p, 2, static_cast<int>(term::wait_limit * 1000)) <= 0) break;
    for (int k = 0; k < 2; k++) {
      if (p[k].fd < 0 || !(p[k].revents & (POLLIN | POLLHUP))) continue;
      char buf[65536];
      ssize_t n = read(p[k].fd, buf, sizeof buf);
      if (n > 0) (k ? r.err : r.out).append(buf, static_cast<std::size_t>(n));
      else {
        close(p[k].fd);
        p[k].fd = -1;
        open_--;
      }
    }
  }
  int st;
  waitpid(pid, &st, 0);
  term::remove_tree(tmp);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

// Every entry of a directory with its bytes (a subdirectory as "/", a link
// as "-> " and its target, a pipe or device as "?", never opened). The
// journal's folder is left out: the game's files are compared here, and
// the journal has tests of its own.
inline std::map<std::string, std::string> Snapshot(const std::string &dir) {
  std::map<std::string, std::string> m;
  DIR *d = opendir(dir.c_str());
  if (!d) return m;
  while (dirent *e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == ".." || n == ".umbrsetup") continue;
    struct stat st {};
    lstat((dir + "/" + n).c_str(), &st);
    if (S_ISLNK(st.st_mode)) {
      char t[4096];
      ssize_t k = readlink((dir + "/" + n).c_str(), t, sizeof t);
      m[n] = "-> " + std::string(t, k > 0 ? static_cast<std::size_t>(k) : 0);
    } else {
      m[n] = S_ISDIR(st.st_mode) ? "/" : S_ISREG(st.st_mode) ? term::read_file(dir + "/" + n) : "?";
    }
  }
  closedir(d);
  return m;
}

}  // namespace ctl
