// Crash-safe replacement of a whole file.
//
// The new content goes to a temporary file in the same directory, is flushed
// to disk and then renamed over the path, so that a reader, a crash or a full
// disk sees either the old file whole or the new one whole, never a part.
#ifndef ZARN_ATOMICFILE_H
#define ZARN_ATOMICFILE_H

#include <sys/stat.h>

#include <string>

namespace ZARN {

struct AtomicWriteResult {
  bool ok = false;
  // What failed and why ("write: No space left on device"), when !ok.
  std::string error;
  // The errno of the step that failed, when !ok.
  int errorNumber = 0;
  // When !ok: false if the temporary file could not even be made (the
  // directory refuses new files), true if a later step failed.
  bool created = false;
  // The status of the file now at the path, read from the written file itself
  // before it was renamed into place; valid when ok.
  struct stat written {};
};

// Replaces `path` with `content`. A file that is replaced keeps its permission
// bits, and its owner and group where the process may give them (root may);
// a new file gets 0666 less the process's umask, as an ordinary create
// would. A symbolic link at `path` is followed: its target is replaced and the
// link stays. A device or a pipe at the path is refused and left alone. On failure the
// previous file is untouched and the temporary file is gone. Never throws.
AtomicWriteResult writeFileAtomically(const std::string& path, const std::string& content);

// The mode of a file only its owner may read: a service's runtime settings,
// the job store and its copies.
constexpr mode_t kPrivateFileMode = 0600;

// The same, except for the permission bits: the file gets exactly `mode`,
// whether it is new or replaced and whatever the umask, so a replaced file
// that was looser is tightened. The temporary file is private (0600) from
// its creation on, so the content is never readable by others in between.
AtomicWriteResult writeFileAtomically(const std::string& path, const std::string& content, mode_t mode);

// Removes the temporary files that writes of `path` left behind when their
// process was killed before the rename, those whose last change is at least
// `minimumAgeSeconds` old (a younger one may belong to a write still under
// way in another process). Returns how many were removed. Never throws.
int removeStaleTemporaries(const std::string& path, long minimumAgeSeconds);

}  // namespace ZARN

#endif
