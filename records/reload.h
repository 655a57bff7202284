// What a reload of a record found in its file (RELOADREC, update.h), apart
// from the record procedures, so that umbrsetup's screens can ask it
// without the field table in scope.
#pragma once

enum { RR_SAME, RR_CHANGED, RR_BUSY };
