#ifndef PARLAN_GUI_FILES_H
#define PARLAN_GUI_FILES_H

// The programs write their files the way every other part of the project does: through the
// platform's atomic replacement, so a crash or a full disk never leaves half a page behind.

#include <QByteArray>
#include <QString>

namespace parlan::gui {

/// Replaces the file at path with bytes in one step; throws files::FileError naming the file
/// and what failed.
void WriteFileAtomically(const QString& path, const QByteArray& bytes);

/// Keeps Qt's own settings (the file dialogs' history and last folder) from being written: a
/// program that stores no settings of its own leaves no settings file behind either. Settings
/// of the user's scope are then neither read nor written.
void StoreNoQtSettings();

}  // namespace parlan::gui

#endif
