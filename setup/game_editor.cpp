#include "setup.h"

void ECRIT4() {}
