#include "setup.h"

void SETDOOR() {}
