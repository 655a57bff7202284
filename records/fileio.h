// The file steps under every record: whole reads and writes through one
// descriptor, and the making of a missing file in one piece. Each returns
// 0 (or a count of bytes), or -1 with errno set.
#pragma once
#include <cstddef>
#include <fcntl.h>

// How a record's file is opened, on top of its access mode: never as the
// controlling terminal, never kept across an exec, and never waiting on a
// pipe or a device that stands where a record belongs.
inline constexpr int open_flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Writes all n bytes at offset at: 0, or -1 with errno on any error. took,
// when given, gets how many bytes went out before the error, so that a
// caller can put back exactly those.
int write_all(int fd, const void *buf, std::size_t n, std::size_t at = 0, std::size_t *took = nullptr);
// Reads up to n bytes from offset 0: how many came (fewer at the end of
// the file), or -1 on an error, with errno.
long read_all(int fd, void *buf, std::size_t n);

// Makes name hold the n bytes of rec, or not exist at all: written into a
// file without a name, then linked in under its own. 0 when made, else -1
// with errno: EEXIST when the name exists after all; any other when the
// file system has no such files or the write failed, and the caller
// creates it in place.
int create_whole(const char *name, const void *rec, std::size_t n, unsigned mode = 0664);

// How make_file found or made a missing file.
enum class made_how { whole, empty, found };
// A file that was missing when opened: made whole with the n bytes of rec
// where the file system allows (how is whole, fd -1); else opened as
// another program made it meanwhile (found), or created empty in its place
// (empty) for the caller to fill; a link to a file yet to be makes that
// file, counted as found. flags: the access mode and open flags of every
// open. 0, or -1 with errno when no open succeeded.
int make_file(const char *name, const void *rec, std::size_t n, unsigned mode, int flags, int &fd, made_how &how);
