#ifndef PARLAN_GUI_FILES_H
#define PARLAN_GUI_FILES_H

// The programs write their files the way every other part of the system does: through the
// platform's atomic replacement, so a crash or a full disk never leaves half a page behind.

#include <QByteArray>
#include <QString>

namespace parlan::gui {

/// Replaces the file at path with bytes in one step; throws files::FileError naming the file
/// and what failed.
void WriteFileAtomically(const QString& path, const QByteArray& bytes);

}  // namespace parlan::gui

#endif
