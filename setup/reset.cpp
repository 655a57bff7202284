// The game reset: takes the player data away, one progress row per group.
// The files go into the journal's reset-N folder, where an undo finds them
// again; where the journal cannot be used they are deleted, as before it
// was kept, since the reset matters more. Failures are silent; every
// attempt still shows its dot.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "console.h"
#include "current.h"
#include "journal.h"
#include "resetkeep.h"
#include "resetset.h"
#include "setup.h"

namespace {

// Where this reset's files go: the kept folder (-1: none, each file is
// deleted), and what became of each, for the journal's line.
struct keeping {
  bool numbered = false;  // a change number was taken: the line can go out
  int dir = -1, folder = -1;  // the journal's folder, the reset's own in it
  long n = 0;
  std::vector<reset_moved> files;
};

void begin(keeping &k) {
  journal_next(journaled);
  if (journal_take(journaled) != 0) return;
  k.numbered = true;
  k.n = journaled.change;
  k.dir = keep_open();
  if (k.dir >= 0) k.folder = keep_make(k.dir, k.n);
}

void take(keeping &k, int from, const char *name, unsigned char type) {
  switch (keep_move(from, name, type, k.folder)) {
    case kept::moved: k.files.push_back({name, keep_path(k.n, name)}); break;
    case kept::deleted: k.files.push_back({name, ""}); break;
    default: break;
  }
}

// A grandchild, whose parent ends at once, so that no zombie is left for
// umbrsetup to reap: it leaves the terminal's session, hands its standard
// files to /dev/null, closes every other one (the terminal's among them),
// and ends with _exit, which restores no terminal and flushes nothing.
void prune_apart() {
  pid_t pid = fork();
  if (pid < 0) return;  // the old folders wait for the next reset
  if (pid == 0) {
    if (fork() == 0) {
      setsid();
      for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGTSTP, SIGCONT, SIGWINCH}) signal(sig, SIG_DFL);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      int null = open("/dev/null", O_RDWR | O_CLOEXEC);
      for (int fd = 0; fd < 3 && null >= 0; fd++) dup2(null, fd);
      close_range(3, ~0U, 0);
      int dir = keep_open();
      if (dir >= 0) keep_prune(dir);
    }
    _exit(0);
  }
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
}

// The line for the journal, the empty folder taken away when nothing was
// kept, and the oldest folders beyond the last few removed apart.
void finish(keeping &k) {
  bool any = false;
  for (auto &f : k.files) any |= !f.to.empty();
  if (k.folder >= 0) {
    close(k.folder);
    if (!any) unlinkat(k.dir, keep_name(k.n).c_str(), AT_REMOVEDIR);
  }
  if (k.dir >= 0) close(k.dir);
  std::string folder = any ? std::string(journal_dir).append("/").append(keep_name(k.n)) : "";
  if (k.numbered && !k.files.empty()) journal_append(journaled, journal_reset(journaled, folder, k.files), "the reset");
  if (any) prune_apart();
}

void dot() {
  write_text('.');
  flush_soon();
}

// Each entry is taken through the directory handle by the name the listing
// gave, the moment the listing gives it.
void search(keeping &k, std::string_view label, const char *pattern) {
  write_text(label);
  if (DIR *d = opendir(".")) {
    int fd = dirfd(d);
    while (dirent *e = readdir(d)) {
      if (!reset_qualifies(fd, e, pattern)) continue;
      take(k, fd, e->d_name, e->d_type);
      dot();
    }
    closedir(d);
  }
  write_text("] ");
  write_line("Done!");
}

}  // namespace

void RESETALL() {
  keeping k;
  begin(k);
  CLRSCR();
  write_text("Removing User files [  ]");
  take(k, AT_FDCWD, reset_fixed[0], DT_UNKNOWN);
  GOTOXY(22, 1);
  dot();
  take(k, AT_FDCWD, reset_fixed[1], DT_UNKNOWN);
  dot();
  write_line("] Done");
  write_text("Removing E-Mails [   ]");
  take(k, AT_FDCWD, reset_fixed[2], DT_UNKNOWN);
  GOTOXY(19, 2);
  dot();
  for (int i = 3; i < 6; i++) {
    take(k, AT_FDCWD, reset_fixed[i], DT_UNKNOWN);
    dot();
  }
  write_text("] ");
  write_line("Done!");
  search(k, "Removing News Files [", reset_patterns[0]);
  search(k, "Removing No Play Files [", reset_patterns[1]);
  search(k, "Removing Cities files [", reset_patterns[2]);
  finish(k);
  keep_output();  // the finished rows go out with the menu that follows
}
