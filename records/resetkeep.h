// Where a game reset keeps the files it takes away: .umbrsetup/reset-N, N
// the reset's change number, so that an undo can bring them back. The
// folder holds the players' data, so it is closed to others (0770 under
// the umask); only the newest keep_resets of them stay.
#pragma once
#include <string>
#include <vector>

inline constexpr int keep_resets = 3;

// The journal's folder, opened for the reset folders inside it: a real
// directory (never a link followed), not writable by others. The
// descriptor, or -1 with errno (EPERM for one writable by others).
int keep_open();
// A new reset-N in that folder, made with mkdir (0770): when the name is
// taken (two programs took one number once the journal lock's wait ran
// out), the next free number is taken and n says which. The new folder's
// descriptor, or -1 with errno.
int keep_make(int dir, long &n);
// The name of reset-N inside the journal's folder, and the path of one of
// its files from the data directory.
std::string keep_name(long n);
std::string keep_path(long n, const std::string &file);

enum class kept { moved, deleted, skipped, failed };
// One of the reset's files, name in the directory from, into the reset
// folder under the same name, never over a name there. A directory is
// passed over (type: the listing's d_type, DT_UNKNOWN to look); a file
// that cannot be renamed (another file system behind a mount, no right) is
// deleted as a reset without a folder deletes it. folder -1: deleted at
// once. failed leaves errno, and deleted the rename's (0 when there was no
// folder); skipped is a directory or a name that is gone.
kept keep_move(int from, const char *name, unsigned char type, int folder);

// The numbers of the reset folders in dir, ascending. 0, or -1 with errno
// when dir cannot be listed.
int keep_list(int dir, std::vector<long> &numbers);
// Removes reset-N and everything in it, through descriptors alone, never
// following a link. freed adds the room given back: the blocks of every
// file that had no other link, and of the folders. 0, or -1 with errno
// (what could be removed is gone).
int keep_remove(int dir, long n, unsigned long long &freed);
// Removes the oldest reset folders beyond keep_resets.
void keep_prune(int dir);
// A size as people read it: "512 bytes", "1.5 KiB", "12 MiB".
std::string human_size(unsigned long long bytes);
