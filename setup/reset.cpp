// The game reset: deletes the player data, one progress row per group.
// Failures are silent; every attempt still shows its dot.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "console.h"
#include "resetset.h"
#include "setup.h"

static void dot() {
  write_text('.');
  flush_soon();
}

// Each entry is deleted through the directory handle by the name the
// listing gave, the moment the listing gives it.
static void search(std::string_view label, const char *pattern) {
  write_text(label);
  if (DIR *d = opendir(".")) {
    int fd = dirfd(d);
    while (dirent *e = readdir(d)) {
      if (!reset_qualifies(fd, e, pattern)) continue;
      unlinkat(fd, e->d_name, 0);
      dot();
    }
    closedir(d);
  }
  write_text("] ");
  write_line("Done!");
}

void RESETALL() {
  CLRSCR();
  write_text("Removing User files [  ]");
  unlink(reset_fixed[0]);
  GOTOXY(22, 1);
  dot();
  unlink(reset_fixed[1]);
  dot();
  write_line("] Done");
  write_text("Removing E-Mails [   ]");
  unlink(reset_fixed[2]);
  GOTOXY(19, 2);
  dot();
  for (int k = 3; k < 6; k++) {
    unlink(reset_fixed[k]);
    dot();
  }
  write_text("] ");
  write_line("Done!");
  search("Removing News Files [", reset_patterns[0]);
  search("Removing No Play Files [", reset_patterns[1]);
  search("Removing Cities files [", reset_patterns[2]);
  keep_output();  // the finished rows go out with the menu that follows
}
