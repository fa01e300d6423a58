#pragma once

#include "QuietHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

// The test started again as the program, with a data folder and a registry
// file of its own, on the offscreen platform. The test reads the same
// registry file afterwards.
class TProgramChild
{
public:
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString registry = dir.filePath(QStringLiteral("registry.reg"));
    QProcess process;

    // Makes the data folder (and `subfolder` inside it) and turns off the
    // splash and the start page, which would only slow the program's start.
    bool Prepare(const QString& subfolder = QString())
    {
        if (!QDir().mkpath(subfolder.isEmpty() ? home : home + QLatin1Char('/') + subfolder))
            return false;
        return UseQuietHome(home, registry);
    }

    // Starts this test's own executable with `args`.
    void Start(const QStringList& args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("BREVANT_HOME"), home);
        env.insert(QStringLiteral("BREVANT_REGISTRY"), registry);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(QCoreApplication::applicationFilePath(), args);
    }
};
