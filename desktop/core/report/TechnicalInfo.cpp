// The technical report and the error-report page a user sends with a problem.

#include "desktop/core/report/TechnicalInfo.h"

#include <sys/utsname.h>

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <stdexcept>

#include "desktop/core/report/COMFinder.h"
#include "desktop/core/settings/StyleSheet.h"
#include "gui/Files.h"
#include "parlan_version.h"

namespace parlan::desktop {

namespace {

const char* const kCopyright = "2024 the FreeParlan developers";

// Markup-safe text for both places the report goes; "#" is written as a reference too so that
// a path or name carrying a placeholder's text can never be taken for one.
QString escapeHtml(const QString& text) {
    QString out;
    out.reserve(text.size());
    // Every other character, including CR, LF and tab, is copied unchanged, so the line breaks
    // survive for WriteErrorReport to convert afterwards.
    for (const QChar c : text) {
        switch (c.unicode()) {
            case u'&':
                out += QLatin1String("&amp;");
                break;
            case u'<':
                out += QLatin1String("&lt;");
                break;
            case u'>':
                out += QLatin1String("&gt;");
                break;
            case u'"':
                out += QLatin1String("&quot;");
                break;
            case u'#':
                out += QLatin1String("&#35;");
                break;
            default:
                out += c;
        }
    }
    return out;
}

QString readResource(const char* name) {
    QFile file(QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string("Resource not found: ") + name);
    // The resource is decoded as UTF-8; a missing resource throws instead of giving an empty page.
    return QString::fromUtf8(file.readAll());
}

}  // namespace

QString ProgramVersion() {
    return QString::fromLatin1(kVersionString);
}

QString ProgramTitle() {
    // FileVersionText always gives four parts, so parts[0] and parts[1] exist even for a version
    // such as "7" (giving "FreeParlan 7.0").
    const QStringList parts = FileVersionText(ProgramVersion()).split(u'.');
    return QStringLiteral("%1 %2.%3").arg(QLatin1String(kProductName), parts[0], parts[1]);
}

QString FileVersionText(const QString& version) {
    const QStringList given = version.split(u'.');
    QStringList numbers;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int n = i < given.size() ? given[i].toInt(&ok) : 0;
        numbers.append(QString::number(ok ? n : 0));
    }
    return numbers.join(u'.');
}

QString OSVersionText() {
    utsname name{};
    // A failing uname gives an empty string, so the report's operating-system line is then only a
    // tab.
    if (uname(&name) != 0) return QString();
    return QStringLiteral("%1 %2 %3")
        .arg(QString::fromUtf8(name.sysname), QString::fromUtf8(name.release),
             QString::fromUtf8(name.version));
}

QString TechnicalReport(const TParlanSettings& settings, const TParlanLanguage& language,
                        const ReportFacts& facts) {
    QStringList lines;
    lines << QStringLiteral("Versions:");
    lines << u'\t' + settings.installation + QLatin1String(" installation.");
    lines << QStringLiteral("\t%1 v. %2, copyright %3; ")
                 .arg(QLatin1String(kProductName), FileVersionText(facts.version),
                      QLatin1String(kCopyright));
    lines << QStringLiteral("Operating system:");
    lines << u'\t' + facts.operatingSystem;
    lines << (facts.webEngine ? QStringLiteral("\tPage producer: Qt WebEngine.")
                              : QStringLiteral("\tPage producer: <internal>."));
    lines << QStringLiteral("Additional COM object information");
    // Constructing the finder scans the registry, and its Report creates and releases each
    // matching engine's object, so building the report loads every installed engine.
    lines << TCOMFinder(QLatin1String(kEnginePattern)).Report();
    lines << QStringLiteral("Active language:");
    lines << QStringLiteral("\t%1 (%2): %3[%4] ")
                 .arg(language.silcode, language.name, language.progId, language.filePath);
    lines << QStringLiteral("Usage (count):");
    lines << u'\t' + QString::number(settings.usageCount);
    // The first-use date is derived by counting back daysSinceFirstUse days from facts.today; with
    // 10 it is the date ten days before today, written day.month.year without leading zeros.
    lines << QStringLiteral("\t%1 (%2 days)")
                 .arg(facts.today.addDays(-settings.daysSinceFirstUse).toString(u"d.M.yyyy"),
                      QString::number(settings.daysSinceFirstUse));
    // The finder's block already ends in CR LF, so joining adds another after it and leaves an
    // empty line before "Active language:".
    return lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
}

QString WriteErrorReport(const QString& file, const QString& message,
                         const QString& technicalReport) {
    QString report = technicalReport;
    // The message goes first with a full stop added; with an empty message the report starts
    // directly with "Versions:".
    if (!message.isEmpty()) report = QStringLiteral("Error message: %1.\r\n").arg(message) + report;
    report.replace(u'"', u'\'');

    // The hidden field carries the plain report; the visible paragraph the same as HTML.
    const QString asValue = escapeHtml(report);
    QString asText = asValue;
    asText.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    // Each tab becomes two non-breaking spaces so the report's indentation stays visible in the
    // paragraph.
    asText.replace(u'\t', QLatin1String("&nbsp;&nbsp;"));

    // One pass over the page, so inserted text is never searched for placeholders again.
    const QString page = readResource(kErrorReportResource);
    static const QRegularExpression placeholder(QStringLiteral("#TECHNICAL[12]"));
    QString out;
    qsizetype from = 0;
    for (auto it = placeholder.globalMatch(page); it.hasNext();) {
        const auto match = it.next();
        out += page.mid(from, match.capturedStart() - from);
        // "#TECHNICAL2" receives the escaped plain report and "#TECHNICAL1" the HTML version with
        // breaks; escapeHtml has already turned every "#" into "&#35;", so no inserted text
        // contains either placeholder.
        out += match.captured().endsWith(u'2') ? asValue : asText;
        from = match.capturedEnd();
    }
    out += page.mid(from);

    try {
        gui::WriteFileAtomically(file, NormalizeLineBreaks(out).toUtf8());
    } catch (const std::exception& e) {
        // The write error is rethrown as std::runtime_error naming the file, with the original
        // message appended.
        throw std::runtime_error(QStringLiteral("Cannot create file \"%1\". %2")
                                     .arg(file, QString::fromUtf8(e.what()))
                                     .toStdString());
    }
    return file;
}

}  // namespace parlan::desktop
