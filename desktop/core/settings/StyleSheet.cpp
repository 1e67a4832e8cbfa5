// Writing "style.css" from the template and the settings' fonts, or from the expert's own CSS.

#include "desktop/core/settings/StyleSheet.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

#include "desktop/core/settings/FontString.h"
#include "desktop/core/settings/Settings.h"
#include "engine/common/Convert.h"
#include "gui/Files.h"

namespace parlan::desktop {

namespace {

std::runtime_error fileError(const QString& path, const QFileDevice& file) {
    return std::runtime_error(
        QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()).toStdString());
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

QString WriteStyleSheet(const QString& htmlFolder, const TParlanSettings& settings) {
    const QDir folder(htmlFolder);
    QString css;
    if (settings.fontsExpertMode) {
        css = settings.fontsCSS;
    } else {
        const QString templatePath = folder.filePath(QStringLiteral("style_template.css"));
        QFile source(templatePath);
        if (!source.open(QIODevice::ReadOnly)) throw fileError(templatePath, source);
        css = QString::fromUtf8(source.readAll());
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
