// The screens follow their files. Each screen reads the records it shows
// again before every paint (on entry, at each repaint, once a field, prompt
// or chooser ends), and while it waits for a key, a field or a question a
// change that another program makes to one of them paints it again. On
// Linux inotify on the data directory wakes the wait; where it cannot be had
// (a directory that cannot be listed, no instances left) a timer does, and
// the screen looks at its file every second. It looks every second too
// while a record it shows is a symbolic link or has a second hard link,
// whose file may change through a name in a directory not watched, and
// while a record's lock was not free at its last reload. A field or a
// question looks as its screen did when it opened.
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#if __has_include(<sys/inotify.h>)
#include <sys/inotify.h>
#include <sys/timerfd.h>
#endif

#include "app.h"
#include "console.h"
#include "current.h"
#include "fields.h"
#include "lines.h"
#include "mudvar.h"
#include "setup.h"

static int watch_open() {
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

// The watch of every screen, opened with the first.
static int watch_fd() {
  static int fd = watch_open();
  return fd;
}

// The events only wake the wait; what changed is read from the files.
static void drain(int fd) {
  alignas(8) char buf[4096];
  while (fd >= 0 && read(fd, buf, sizeof buf) > 0) {}
}

// The lines of a screen and the record they show.
static screen_lines lines_of_screen(screen_id s) {
  switch (s) {
    case screen_id::menu: return screens::menu_lines;
    case screen_id::node: return screens::node_lines;
    case screen_id::game: return screens::game_lines;
    case screen_id::maint: return screens::maint_lines;
    case screen_id::door: return {};
  }
  return {};
}

static const rec_kind &kind_of_screen(screen_id s) { return s == screen_id::game ? game_kind : s == screen_id::maint ? maint_kind : node_kind; }

// What a screen shows of its record, so that a change elsewhere in it (or
// this program's own save coming back as an event) costs no paint.
static std::string view(screen_id s) { return view_of(kind_of_screen(s), lines_of_screen(s)); }

// The record a screen shows, read again: never a write, never a wait, and a
// file missing or short leaves the screen as it is.
static reloaded reload(screen_id s) {
  switch (s) {
    case screen_id::menu:
    case screen_id::node:
    case screen_id::door: return reload_cfg();
    case screen_id::game: return reload_cfg3();
    case screen_id::maint: return reload_maint();
  }
  return reloaded::same;
}

static bool linked(screen_id s) {
  std::string name = s == screen_id::game ? cfg3_file() : s == screen_id::maint ? maint_file() : cfg_file();
  struct stat st;
  return lstat(name.c_str(), &st) == 0 && (S_ISLNK(st.st_mode) || st.st_nlink > 1);
}

static bool busy;  // the last reload found the lock taken: tried again each second

// The events that woke a wait are spent: the reload reads what they told of.
void show_files(screen_id s) {
  drain(watch_fd());
  busy = reload(s) == reloaded::busy;
}

// How often screen s looks at its file besides what the watch tells.
static int look_ms(screen_id s) { return watch_fd() < 0 || busy || linked(s) ? 1000 : -1; }

live_screen live_of(screen_id s, void (*paint)(const void *ctx), const void *ctx) {
  return {.paint = paint, .ctx = ctx, .fd = watch_fd(), .every_ms = look_ms(s)};
}

// Screen s painted anew from its files, as its key loop paints it before
// the wait. The door type chooser has no painter of its own: its screen is
// sent again as it stands.
static void paint_screen(const void *ctx) {
  screen_id s = *static_cast<const screen_id *>(ctx);
  show_files(s);
  switch (s) {
    case screen_id::menu: ECRIT3(); break;
    case screen_id::node: ECRIT(); break;
    case screen_id::game: paint4(); break;
    case screen_id::maint: ECRIT2(); break;
    case screen_id::door: break;
  }
}

int screen_key(std::string_view set, screen_id s) {
  int fd = watch_fd();
  void (*paint)(const void *) = s == screen_id::door ? nullptr : paint_screen;
  for (;;) {
    int k = read_key_or(fd, look_ms(s), paint, &s);
    if (k == key_watch) {
      drain(fd);
      std::string before = view(s);
      reloaded r = reload(s);
      busy = r == reloaded::busy;
      if (r == reloaded::changed && view(s) != before) return 0;
      continue;
    }
    if (int key = key_of_set(k, set)) return key;
  }
}
