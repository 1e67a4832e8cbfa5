// The programs' file writes, through the platform's atomic replacement.

#include "gui/Files.h"

#include <QFile>
#include <QSettings>

#include <string_view>

#include "platform/files/atomic_file.h"

namespace parlan::gui {

void WriteFileAtomically(const QString& path, const QByteArray& bytes) {
    const QByteArray name = QFile::encodeName(path);
    files::writeFileAtomically(
        std::string(name.constData(), static_cast<size_t>(name.size())),
        std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

void StoreNoQtSettings() {
    // Qt's file dialogs save their state whenever one closes. Under a path that cannot be a
    // folder, Qt finds the settings file unwritable and writes nothing.
    static const QString kNowhere = QStringLiteral("/dev/null");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, kNowhere);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, kNowhere);
}

}  // namespace parlan::gui
