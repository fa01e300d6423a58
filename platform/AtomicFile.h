#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/types.h>

// Replaces a file atomically: the data goes to a temporary file in the same
// folder, is synced to disk and renamed over the target, and the folder is
// synced, so a crash at any moment leaves either the old file whole or the
// new one.
//
// What the user made of the file stays: a file keeps its permission bits
// (and, where the system lets us, its owner and group). A path that is a
// symbolic link keeps being one: the file at the end of the link (or of a
// chain of links, relative ones taken from the folder of the link) is
// replaced, in its own folder; a link that points nowhere creates the file
// it names. A path that is, or whose links end at, something other than a
// regular file (a folder, a device, a pipe) or a chain of links too long to
// end (a loop) is not written.
namespace AtomicFile {

// Returns false and sets *error (when given) on failure; the target is then
// unchanged. `newFileMode` is the mode of a file that did not exist yet;
// without it a new file gets what the umask the program started with leaves
// of 0666, as a file the program opened for writing would.
bool write(const QString& path, const QByteArray& data,
           std::optional<mode_t> newFileMode = std::nullopt, QString* error = nullptr);

// The mode a new file gets without a mode of its own: 0666 less the umask,
// read once when the program starts (never by changing it, which would race
// with other threads making files).
mode_t DefaultMode();

// The file a write of `path` replaces: the path itself, or the end of the
// chain of symbolic links it starts. Empty (with *error set) when there is
// no such file to write: a loop, or an end that is not a regular file.
QString Target(const QString& path, QString* error = nullptr);

} // namespace AtomicFile
