// Start-up and shutdown of umbrsetup, the sysop's setup program for the
// Umbravel door: umbrsetup NODE, run inside the game's data directory.
#include <cstring>

#include "app.h"
#include "console.h"
#include "current.h"
#include "mudvar.h"
#include "setup.h"

[[noreturn]] static void HELP() {
  CLRSCR();
  write_line("Usage:");
  write_line("      Setup <cfgname>");
  console_exit(255);
}

int main(int argc, char **argv) {
  console_init();
  TEXTCOLOR(7);
  TEXTBACKGROUND(0);
  const char *arg = argc > 1 ? argv[1] : "";
  if (!strcmp(arg, "?") || !strcmp(arg, "help")) HELP();
  I = static_cast<int16_t>(static_cast<uint16_t>(num_signed(arg)));
  LOADCFG();
  LOADMAINT();
  LOADCFG3();
  open_lockfile();
  main_menu();
  TEXTCOLOR(7);
  TEXTBACKGROUND(0);
  console_exit(0);
}
