// The program's screens and editors.
#pragma once
#include <string_view>

#include "doordir.h"

void ENTRY(char key, std::string_view label);  // key letter and label of a row
void ECRIT3();  // main menu
void MAINMENU();
void ECRIT();   // node screen
void NODE();
void SETDOOR();
void FCREATEDIR(std::string_view target, bool stay);
void ECRIT2();  // maintenance screen
void MAINT();
void ECRIT4();  // game configuration editor
void PAINT4();  // its screen alone
void RESETALL();
// "lockfile.lck", opened at start-up and rebuilt by the menu's L; fatal
// on error.
void OPENLOCKFILE();
void UPDATELOCKFILE();
