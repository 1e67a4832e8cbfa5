// The user's page templates in the data folder: listing, adding and deleting them.

#include "desktop/pages/CustomTemplates.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "gui/Files.h"
#include "platform/files/atomic_file.h"
#include "platform/files/regular_file.h"
#include "platform/text/collation.h"

namespace parlan::desktop {

namespace {

const QString kExtension = QStringLiteral(".html");

std::u16string_view units(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

[[noreturn]] void templateError(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

QString tr(const char* text) {
    return QCoreApplication::translate("TCustomTemplates", text);
}

[[noreturn]] void tooLarge(const QString& path) {
    templateError(tr("The template \"%1\" is larger than %2 MB; a template is one page of HTML.")
                      .arg(path)
                      .arg(kMaxTemplateBytes >> 20));
}

// Closes the descriptor however the read ends.
struct Descriptor {
    int fd;
    ~Descriptor() { ::close(fd); }
};

// Opens the template without blocking on it: a pipe under a template's name must not hold the
// program before its type is known.
int openTemplate(const QString& path) {
    try {
        return files::openRegularFile(QFile::encodeName(path).toStdString());
    } catch (const files::NotRegularFileError&) {
        templateError(tr("The template \"%1\" is not a regular file.").arg(path));
    } catch (const files::FileError& failure) {
        templateError(tr("Cannot open the template \"%1\". %2")
                          .arg(path, QString::fromStdString(failure.reason())));
    }
}

}  // namespace

QByteArray ReadTemplateFile(const QString& path) {
    const Descriptor file{openTemplate(path)};
    struct stat status {};
    if (::fstat(file.fd, &status) != 0) {
        templateError(tr("Cannot read the template \"%1\". %2")
                          .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    if (status.st_size > kMaxTemplateBytes) tooLarge(path);
    // The size is checked again while reading: the file may grow meanwhile.
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(status.st_size));
    std::array<char, 64 * 1024> chunk{};
    for (;;) {
        const ssize_t n = ::read(file.fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            templateError(tr("Cannot read the template \"%1\". %2")
                              .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        }
        if (n == 0) return bytes;
        if (bytes.size() + n > kMaxTemplateBytes) tooLarge(path);
        bytes.append(chunk.data(), n);
    }
}

TCustomTemplates::TCustomTemplates(const QString& dataFolder)
    : folder_(QDir(dataFolder).filePath(QStringLiteral("templates")) + u'/') {}

QString TCustomTemplates::contextPrefix() const {
    return QStringLiteral("%1[%2]%3[%4]")
        .arg(progId_, extensionName_, code_, QString::number(partOfSpeech_));
}

QString TCustomTemplates::TemplateFileName(const QString& description) const {
    return contextPrefix() + description + kExtension;
}

QString TCustomTemplates::TemplateMask() const {
    return contextPrefix() + u'*' + kExtension;
}

void TCustomTemplates::SelectContext(const QString& progId, const QString& filePath,
                                     const QString& code, int partOfSpeech) {
    progId_ = progId;
    extensionName_ = QFileInfo(filePath).fileName();
    code_ = code;
    partOfSpeech_ = partOfSpeech;
    names_.clear();

    // The mask is matched by hand: its brackets are literal, where a glob would read them as
    // character classes. Names compare as the file system does, with case.
    const QString prefix = contextPrefix();
    const QDir folder(folder_);
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
        if (name.size() >= prefix.size() + kExtension.size() && name.startsWith(prefix) &&
            name.endsWith(kExtension))
            names_.append(name);
    }
    // Names the collation finds equal keep the byte order of the listing, so the selector's
    // order never depends on the directory's.
    std::stable_sort(names_.begin(), names_.end(), [](const QString& a, const QString& b) {
        return text::compareText(units(a), units(b)) < 0;
    });
}

QString TCustomTemplates::TemplatePath(int index) const {
    if (index < 0 || index >= TemplateCount()) return {};
    return folder_ + names_[index];
}

QString TCustomTemplates::TemplateDescription(int index) const {
    if (index < 0 || index >= TemplateCount()) return {};
    const QString rest = names_[index].mid(contextPrefix().size());
    if (rest.size() < kExtension.size()) return {};
    return rest.chopped(kExtension.size());
}

bool TCustomTemplates::AddTemplate(const QString& sourceFile, const QString& description,
                                   QString* why) {
    const auto refuse = [why](const QString& reason) {
        if (why) *why = reason;
        return false;
    };
    if (sourceFile.isEmpty()) return refuse(tr("No template file was chosen."));
    const QString name = TemplateFileName(description);
    // A description is part of one file name: a slash would reach into other folders.
    if (name.contains(u'/') || name.contains(QChar(u'\0')))
        return refuse(tr("A description cannot hold \"/\"."));
    try {
        const QByteArray bytes = ReadTemplateFile(sourceFile);
        if (!QDir().mkpath(folder_))
            return refuse(tr("Cannot create the folder \"%1\".").arg(folder_));
        gui::WriteFileAtomically(folder_ + name, bytes);
    } catch (const std::exception& failure) {
        return refuse(QString::fromStdString(failure.what()));
    }
    return true;
}

void TCustomTemplates::DeleteTemplate(int index) {
    const QString path = TemplatePath(index);
    if (!path.isEmpty() && QFileInfo(path).isFile()) QFile::remove(path);
}

}  // namespace parlan::desktop
