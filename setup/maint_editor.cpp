#include "setup.h"

void ECRIT2() {}
void MAINT() {}
