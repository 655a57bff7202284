// The screens follow their files. Each screen reads the records it shows
// again before every paint (on entry, at each repaint, once a field, prompt
// or chooser ends), and while it waits for a key a change that another
// program makes to one of them paints it again. On Linux inotify on the data
// directory wakes the wait; where it cannot be had (a directory that cannot
// be listed, no instances left) a timer does, and the screen looks at its
// file every second. It looks every second too while a record it shows is
// a symbolic link, whose file may change in a directory not watched, and
// while a record's lock was not free at its last reload.
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#if __has_include(<sys/inotify.h>)
#include <sys/inotify.h>
#include <sys/timerfd.h>
#endif

#include "console.h"
#include "current.h"
#include "fields.h"
#include "lines.h"
#include "mudvar.h"
#include "setup.h"

static int WATCHOPEN() {
#if __has_include(<sys/inotify.h>)
  int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd >= 0 && inotify_add_watch(fd, ".", IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE) >= 0) return fd;
  if (fd >= 0) close(fd);
  fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  itimerspec second{{1, 0}, {1, 0}};
  if (fd >= 0 && timerfd_settime(fd, 0, &second, nullptr) == 0) return fd;
  if (fd >= 0) close(fd);
#endif
  return -1;
}

// The events only wake the wait; what changed is read from the files.
static void DRAIN(int fd) {
  alignas(8) char buf[4096];
  while (fd >= 0 && read(fd, buf, sizeof buf) > 0) {}
}

// The lines of a screen and the record they show.
static screen_lines lines_of_screen(SCREEN s) {
  switch (s) {
    case SC_MENU: return screens::MENU_LINES;
    case SC_NODE: return screens::NODE_LINES;
    case SC_GAME: return screens::GAME_LINES;
    case SC_MAINT: return screens::MAINT_LINES;
  }
  return {};
}

static const RECKIND &kind_of_screen(SCREEN s) { return s == SC_GAME ? GAMEKIND : s == SC_MAINT ? MAINTKIND : NODEKIND; }

// What a screen shows of its record, so that a change elsewhere in it (or
// this program's own save coming back as an event) costs no paint.
static std::string VIEW(SCREEN s) { return view_of(kind_of_screen(s), lines_of_screen(s)); }

// The record a screen shows, read again: never a write, never a wait, and a
// file missing or short leaves the screen as it is.
static int RELOAD(SCREEN s) {
  switch (s) {
    case SC_MENU:
    case SC_NODE: return RELOADCFG();
    case SC_GAME: return RELOADCFG3();
    case SC_MAINT: return RELOADMAINT();
  }
  return RR_SAME;
}

static bool LINKED(SCREEN s) {
  std::string name = s == SC_GAME ? CFG3FILE() : s == SC_MAINT ? MAINTFILE() : CFGFILE();
  struct stat st;
  return lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

static bool BUSY;  // the last reload found the lock taken: tried again each second

void SHOWFILES(SCREEN s) { BUSY = RELOAD(s) == RR_BUSY; }

int SCREENKEY(std::string_view set, SCREEN s) {
  static int fd = WATCHOPEN();
  for (;;) {
    bool look = fd < 0 || BUSY || LINKED(s);
    int k = READKEY_OR(fd, look ? 1000 : -1);
    if (k == KEY_WATCH) {
      DRAIN(fd);
      std::string before = VIEW(s);
      int r = RELOAD(s);
      BUSY = r == RR_BUSY;
      if (r == RR_CHANGED && VIEW(s) != before) return 0;
      continue;
    }
    if (k >= 'a' && k <= 'z') k -= 'a' - 'A';
    if (k > 0 && k < 128 && set.find(static_cast<char>(k)) != std::string_view::npos) return k;
  }
}
