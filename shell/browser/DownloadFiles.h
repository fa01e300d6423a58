#pragma once

#include <QString>

#include <optional>
#include <sys/types.h>

// The files of a download on the disk, apart from the engine: the folder of
// its own that the data is written in, the final step that gives the data
// the chosen name, and the names that running downloads will take.

// Which file a name stood for at one moment.
struct TFileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const TFileIdentity&) const = default;
};
// What `path` names now (a symbolic link itself, not its target); nothing
// when no file has that name.
std::optional<TFileIdentity> FileIdentity(const QString& path);

// While a download runs, the path it will write is taken: no other download
// may choose it. The path is compared with the folder's symbolic links
// resolved.
bool DownloadPathTaken(const QString& path);
void TakeDownloadPath(const QString& path);
void ReleaseDownloadPath(const QString& path);

// The first of "name (1).ext", "name (2).ext", ... beside `path` that no
// file holds and no running download has taken; empty when none up to
// "(9999)" is free.
QString FreeDownloadPath(const QString& path);

// A folder of the download's own, made inside the chosen folder with a name
// that nothing held (mkdtemp): the program and the engine write only in it
// while the download runs, so that no file of the user's can be in their
// way. Removed with everything in it when the object goes.
class TDownloadFolder
{
public:
    explicit TDownloadFolder(const QString& folder);
    ~TDownloadFolder();
    TDownloadFolder(const TDownloadFolder&) = delete;
    TDownloadFolder& operator=(const TDownloadFolder&) = delete;

    // Whether the folder could be made; when not, the errno of the failure.
    bool Valid() const { return !path_.isEmpty(); }
    int Error() const { return error_; }
    QString Path() const { return path_; }
    // The name, inside the folder, of the file the data goes to.
    static QString DataName() { return QStringLiteral("download"); }
    QString DataPath() const;
    // Removes the folder and what is in it now; nothing when gone already.
    void Remove();

private:
    QString path_;
    int error_ = 0;
};

// How the final step went.
struct TPlacedDownload
{
    enum Outcome {
        Placed,          // the data has the chosen name
        PlacedElsewhere, // a file the user did not agree to replace holds
                         // the name: the data took a free name beside it
        Failed,          // the data stays where it was
    };
    Outcome outcome = Failed;
    QString path; // where the data is now, for the first two
};

// Gives the complete data at `from` the name `to`. A file at `to` is
// replaced only when it is the very file the user agreed to replace
// (`confirmed`, by device and inode); any other file there stays, and the
// data takes a free name beside it. Nothing is ever replaced between a look
// and the move: renameat2 with RENAME_NOREPLACE (or RENAME_EXCHANGE, for
// the confirmed replacement), or link and unlink where the file system
// refuses those flags.
TPlacedDownload PlaceDownload(const QString& from, const QString& to,
                              const std::optional<TFileIdentity>& confirmed);

// Tests: renameat2's flags refused, as on file systems that lack them.
void SetRenameFlagsRefused(bool refused);
