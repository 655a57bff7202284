// What a reload of a record found in its file (reload_rec, update.h), apart
// from the record procedures, so that umbrsetup's screens can ask it
// without the field table in scope.
#pragma once

enum { rr_same, rr_changed, rr_busy };
