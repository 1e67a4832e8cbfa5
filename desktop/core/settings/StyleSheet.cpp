// Writing "style.css" from the template and the settings' fonts, or from the expert's own CSS.

#include "desktop/core/settings/StyleSheet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <unistd.h>

#include <stdexcept>

#include "desktop/core/settings/FontString.h"
#include "desktop/core/settings/Settings.h"
#include "gui/Files.h"
#include "platform/files/atomic_file.h"
#include "platform/files/regular_file.h"
#include "platform/text/convert.h"

namespace parlan::desktop {

namespace {

std::runtime_error fileError(const QString& path, const QFileDevice& file) {
    return std::runtime_error(
        QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()).toStdString());
}

QString tr(const char* text) {
    return QCoreApplication::translate("StyleSheet", text);
}

// The template's text, or the program's own when the file is no template to read; a missing or
// unreadable file throws as before.
QString readStyleTemplate(const QString& path, QString* problem) {
    const auto builtIn = [&](const QString& why) {
        if (problem) *problem = why;
        QFile resource(QString::fromLatin1(kStyleTemplateResource));
        if (!resource.open(QIODevice::ReadOnly)) throw fileError(path, resource);
        return QString::fromUtf8(resource.readAll());
    };
    int fd = -1;
    try {
        fd = files::openRegularFile(QFile::encodeName(path).toStdString());
    } catch (const files::NotRegularFileError&) {
        return builtIn(tr("The style sheet template \"%1\" is not a regular file; the program's "
                          "own template is used.")
                           .arg(path));
    } catch (const files::FileError& failure) {
        throw std::runtime_error(QStringLiteral("Cannot open file \"%1\". %2")
                                     .arg(path, QString::fromStdString(failure.reason()))
                                     .toStdString());
    }
    QFile source;
    if (!source.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw fileError(path, source);
    }
    // Read one byte past the limit, which tells a file that grew while it was read as well.
    const QByteArray bytes = source.read(kMaxStyleTemplateBytes + 1);
    if (bytes.size() > kMaxStyleTemplateBytes) {
        return builtIn(tr("The style sheet template \"%1\" is larger than %2 MB; the program's "
                          "own template is used.")
                           .arg(path)
                           .arg(kMaxStyleTemplateBytes >> 20));
    }
    return QString::fromUtf8(bytes);
}

}  // namespace

QString NormalizeLineBreaks(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / 16 + 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            out += QLatin1String("\r\n");
        } else {
            out += c;
        }
    }
    if (!out.isEmpty() && !out.endsWith(QLatin1String("\r\n"))) out += QLatin1String("\r\n");
    return out;
}

QString WriteStyleSheet(const QString& htmlFolder, const TParlanSettings& settings,
                        QString* templateProblem) {
    const QDir folder(htmlFolder);
    QString css;
    if (settings.fontsExpertMode) {
        css = settings.fontsCSS;
    } else {
        css = readStyleTemplate(folder.filePath(QStringLiteral("style_template.css")),
                                templateProblem);
        // Line breaks are made uniform once, on saving; doing it between the replacements
        // would give the same text.
        for (int i = 0; i < 7; ++i) {
            QString declarations;
            try {
                declarations = FontStringToCSS(settings.fonts[i]);
            } catch (const ConvertError& error) {
                // The bare conversion message does not say which of the fonts holds the value.
                throw ConvertError((FontSettingName(i) + QStringLiteral(": ") +
                                    QString::fromStdString(error.what()))
                                       .toStdString());
            }
            css.replace(QStringLiteral("%FONT%1%").arg(i + 1), declarations, Qt::CaseInsensitive);
        }
    }
    QString path = folder.filePath(QStringLiteral("style.css"));
    gui::WriteFileAtomically(path, NormalizeLineBreaks(css).toUtf8());
    return path;
}

}  // namespace parlan::desktop
