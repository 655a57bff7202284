#include "setup.h"

void ECRIT() {}
void NODE() {}
