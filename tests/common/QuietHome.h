#pragma once

#include "platform/Registry.h"
#include "shell/data/BrowserSettings.h"

#include <QString>

// Points the program's data folder and registry file at a test's own places
// and turns off the splash and the start page, which would only slow the
// main window's start. Returns whether the settings could be written.
inline bool UseQuietHome(const QString& home, const QString& registry)
{
    qputenv("BREVANT_HOME", home.toUtf8());
    qputenv("BREVANT_REGISTRY", registry.toUtf8());
    TRegistry reg;
    if (!OpenSettingsKey(reg))
        return false;
    reg.WriteString(QStringLiteral("UseSpash"), QStringLiteral("0"));
    reg.WriteString(QStringLiteral("StartMode"), QStringLiteral("0"));
    return true;
}
