// The program's folders on this system and the first-run files written into them.

#include "desktop/app/SysEnv.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

#include "gui/Files.h"

namespace parlan::desktop {

QString AppDataFolder() {
    // XDG: an unset or relative XDG_DATA_HOME falls back to ~/.local/share.
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return QDir::cleanPath(xdg);
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        throw std::runtime_error("Error in GetSpecialFolderLocation");
    return QDir::cleanPath(home + QStringLiteral("/.local/share"));
}

QString ProgramDataFolder() {
    return AppDataFolder() + QStringLiteral("/freeparlan/");
}

void SaveResourceToFile(const QString& name, const QString& path) {
    QFile resource(name);
    if (!resource.open(QIODevice::ReadOnly))
        throw std::runtime_error("Resource not found: " + name.toStdString());
    gui::WriteFileAtomically(path, resource.readAll());
}

}  // namespace parlan::desktop
