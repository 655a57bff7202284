#include "setup.h"

void RESETALL() {}
