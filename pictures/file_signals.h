#pragma once
// The signals that would end the process in the middle of writing a file,
// and the one hidden new file a write holds until it is renamed into place.
#include <string>
#include <string_view>

// Called once at the start of either program.  A write beyond the file size
// limit (ulimit -f) then fails with EFBIG and is reported like any other
// failed write, instead of SIGXFSZ ending the process with a part of the file
// left.  SIGINT, SIGTERM and SIGHUP, unless the process was started with them
// ignored, first remove the new file of a write in progress and then end the
// process as they would have (status 128 + the signal in a shell).
void HandleFileSignals();

// Creates a new, empty file (mode 0600) in the directory `dirFd` under a
// hidden unique name made from `target`, the last component of the file it
// will replace, and keeps it as the file a signal removes.  The name is no
// longer than `target` or 14 bytes (the shortest limit every system allows),
// so any name that can be created can be written.  `dirFd` must stay open
// until the file is renamed or removed.  Returns the descriptor and sets
// `name`, or returns -1 with errno set.  One such file at a time.
int CreateHeldFile(int dirFd, std::string_view target, std::string& name);

// Renames the held file to `target` in the same directory with `rename`
// (renameat's signature); once renamed, a signal leaves it alone.  Returns
// what `rename` returned, with its errno.
int RenameHeldFile(const std::string& target, int (*rename)(int, const char*, int, const char*));

// Removes the held file; errno is kept.
void RemoveHeldFile();
