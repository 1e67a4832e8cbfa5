#ifndef PARLAN_DESKTOP_APP_SYSENV_H
#define PARLAN_DESKTOP_APP_SYSENV_H

// Where the program keeps its files on this system: the XDG data folder stands in for the
// per-user application-data folder, and first-run files come from the program's resources.

#include <QString>

namespace parlan::desktop {

/// The user's data folder ($XDG_DATA_HOME, else ~/.local/share) without a trailing separator;
/// throws std::runtime_error "Error in GetSpecialFolderLocation" when neither can be found.
QString AppDataFolder();

/// The program's own data folder: AppDataFolder() + "/freeparlan/".
QString ProgramDataFolder();

/// Writes the bytes of the program resource `name` into the file `path`, replacing it; throws
/// std::runtime_error naming the resource or the file when either fails.
void SaveResourceToFile(const QString& name, const QString& path);

}  // namespace parlan::desktop

#endif
