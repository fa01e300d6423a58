#pragma once

#include <QString>

#include <functional>

class QObject;

// Opens a file or folder with the desktop's own program for it, as the
// platform's shell did. The launcher is "xdg-open", looked up in PATH at each
// call; without it the toolkit's desktop services try their own launchers.
// The launcher runs on its own: the caller does not wait for it, and learns
// its outcome later.
namespace DesktopLauncher {

enum class Outcome {
    Opened,        // the launcher ended with success (or the services took it)
    NoLauncher,    // nothing to open it with
    FailedToStart, // the launcher was found but could not be run
    Failed,        // the launcher ended with a failure status (exitCode)
    Crashed,       // the launcher was killed or crashed
};

struct Result
{
    Outcome outcome = Outcome::Opened;
    int exitCode = 0;
    QString launcher; // the program that ran, when one did
};

// Starts opening `path` (made absolute) and returns at once. `done` runs
// once, later, from the event loop, with the outcome; it does not run once
// `context` is gone. A launcher still running when `context` goes is ended;
// what it has started already stays.
void Open(const QString& path, QObject* context, std::function<void(const Result&)> done);

} // namespace DesktopLauncher
