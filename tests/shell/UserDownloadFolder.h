#pragma once

#include <QDir>
#include <QFile>
#include <QString>

// Makes `folder` the user's download folder, through a desktop settings
// folder made inside `settingsParent` (XDG_CONFIG_HOME). Returns whether
// the settings could be written.
inline bool UseUserDownloadFolder(const QString& settingsParent, const QString& folder)
{
    const QString config = settingsParent + QStringLiteral("/config");
    if (!QDir().mkpath(config) || !QDir().mkpath(folder))
        return false;
    QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
    if (!dirs.open(QIODevice::WriteOnly))
        return false;
    dirs.write("XDG_DOWNLOAD_DIR=\"" + QFile::encodeName(folder) + "\"\n");
    dirs.close();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    return true;
}
