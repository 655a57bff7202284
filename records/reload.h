// What a reload of a record found in its file (reload_rec, update.h), apart
// from the record procedures, so that umbrsetup's screens can ask it
// without the field table in scope.
#pragma once

// same: nothing new (or nothing readable); changed: the record took the
// file's; busy: a writer held the file's lock, to be asked again soon.
enum class reloaded { same, changed, busy };
