#include "mudvar.h"

void OPENLOCKFILE() {}
void UPDATELOCKFILE() {}
