#include "gui/Files.h"

#include <QFile>

#include <string_view>

#include "platform/files/atomic_file.h"

namespace parlan::gui {

void WriteFileAtomically(const QString& path, const QByteArray& bytes) {
    const QByteArray name = QFile::encodeName(path);
    files::writeFileAtomically(
        std::string(name.constData(), static_cast<size_t>(name.size())),
        std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

}  // namespace parlan::gui
