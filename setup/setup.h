// The program's screens and editors.
#pragma once
#include <cstdint>
#include <string_view>

#include "console.h"
#include "doordir.h"

void entry(char key, std::string_view label);  // key letter and label of a row
void ECRIT3();  // main menu
void main_menu();
void ECRIT();   // node screen
void NODE();
void SETDOOR();
// Door type t on the current node, with the WFC it carries, both marked.
void choose_door(uint8_t t);
void ECRIT2();  // maintenance screen
void MAINT();
void ECRIT4();  // game configuration editor
void paint4();  // its screen alone
void RESETALL();
// "lockfile.lck", opened at start-up and rebuilt by the menu's L; fatal
// on error.
void open_lockfile();
void UPDATELOCKFILE();

// The key wait of a screen where one key acts at once: a key of set
// (letters in upper case), or 0 when a record the screen shows was changed
// by another program and the screen is to be painted again. A resize or a
// stop paints it again from its files. The door type chooser shows no
// record, and waits on the node's.
enum class screen_id { menu, node, game, maint, door };
int screen_key(std::string_view set, screen_id s);
// The records screen s shows, read again just before it is painted.
void show_files(screen_id s);
// A field or a question on screen s kept in step with its files, under the
// screens' watch: paint calls show_files and paints it all (live_screen,
// console.h).
live_screen live_of(screen_id s, void (*paint)(const void *ctx), const void *ctx);
