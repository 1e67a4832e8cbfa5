// The language information page of the "Info" tab, written from the engine's texts.

#include "desktop/pages/InfoPage.h"

#include <QByteArray>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <exception>
#include <string_view>

#include "gui/Files.h"
#include "gui/Links.h"
#include "gui/ole_bridge.h"

namespace parlan::desktop {

namespace {

const QLatin1String kLineEnd("\r\n");

const QLatin1String kPageStart(
    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"
    "<link rel=\"stylesheet\" href=\"style.css\">");

// A part the page goes on without. Any failure inside it, of the collection or of one of its
// items, empties the whole part: half a list of books reads as if it were the whole list.
template <class Build>
QString OptionalPart(Build build) {
    try {
        return build();
    } catch (const std::exception&) {
        return {};
    }
}

// The record's texts are plain names, escaped here; the engine's texts are the author's and
// may carry markup, as the engine's own HTML of the same information does.
QString Head(const TParlanLanguage& record, const ole::Object& language) {
    const QString name = record.name.toHtmlEscaped();
    QString head = kPageStart;
    head += QLatin1String("<title>") + name + QLatin1String("</title>");
    head += QLatin1String("</head><body><h1>") + name + QLatin1String("</h1>");
    head += QLatin1String("<p><b>SIL code: </b><a href=\"") + CatalogueLink(record.silcode) +
            QLatin1String("\">") + record.silcode.toHtmlEscaped() + QLatin1String("</a></p>");
    head += QLatin1String("<p><b>Classification: </b>") + record.classification.toHtmlEscaped() +
            QLatin1String("</p>");
    const QString summary = gui::getString(language, u"Summary");
    if (!summary.isEmpty())
        head += QLatin1String("<p><b>Summary: </b>") + summary + QLatin1String("</p>");
    const int population = gui::getInt(language, u"Population");
    if (population > 0) {
        head += QLatin1String("<p><b>Population: </b>") + QString::number(population) +
                QLatin1String("</p>");
    }
    return head + QLatin1String("<hr>");
}

QString Countries(const ole::Object& language) {
    const int count = gui::getInt(language.getObject(u"wherespoken"), u"count");
    if (count <= 0) return {};
    QStringList names;
    for (int i = 0; i < count; ++i) {
        names << gui::getString(language.getObject(u"wherespoken").getObject(u"item", {i}),
                                u"name");
    }
    return QLatin1String("<h2>Geographic distribution</h2>") + names.join(QLatin1String(", ")) +
           QLatin1Char('.');
}

// One list entry: every text that is not empty and every number that is not 0, each ended by a
// full stop and a blank.
QString Book(const ole::Object& book) {
    QString entry = QStringLiteral("<li>");
    const auto text = [&](std::u16string_view member) {
        const QString value = gui::getString(book, member);
        if (!value.isEmpty()) entry += value + QLatin1String(". ");
    };
    const auto number = [&](std::u16string_view member) {
        const int value = gui::getInt(book, member);
        if (value != 0) entry += QString::number(value) + QLatin1String(". ");
    };
    text(u"author");
    text(u"name");
    text(u"publisher");
    number(u"edition");
    text(u"printplace");
    number(u"printyear");
    text(u"serie");
    text(u"ISBN");
    return entry + QLatin1String("</li>");
}

QString References(const ole::Object& language) {
    const int count = gui::getInt(language.getObject(u"references"), u"count");
    if (count <= 0) return {};
    QString part = QStringLiteral("<h2>References:</h2><ul>");
    // The index goes straight to the collection property, which hands it to the item.
    for (int i = 0; i < count; ++i) part += Book(language.getObject(u"references", {i}));
    return part + QLatin1String("</ul><hr>");
}

}  // namespace

QString CatalogueLink(const QString& silcode) {
    return QLatin1String(gui::kLanguageCatalogue) + QLatin1String("/show_language.asp?code=") +
           QString::fromLatin1(QUrl::toPercentEncoding(silcode));
}

QString InfoPage(const TParlanLanguage& record) {
    std::int32_t index = record.selectedIndex;
    const ole::Object language(
        record.languages.getProperty(u"item", {ole::Arg::byRef(index)}).toDispatch());
    const QStringList parts{
        Head(record, language),
        OptionalPart([&] { return gui::getString(language, u"HTML"); }),
        OptionalPart([&] { return Countries(language); }),
        OptionalPart([&] { return References(language); }),
        QStringLiteral("</body></html>"),
    };
    return parts.join(kLineEnd);
}

QString NoInfoPage() {
    return QStringLiteral(
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"
        "<link rel=\"stylesheet\" href=\"style.css\"><title>Select word</title></head>\r\n"
        "<body><h1>No info available for this language.</h1><p><b>Related help topic:</b> "
        "<a href=\"help:2001\">How to filter language list</a></p></body></html>");
}

void WriteInfoPage(const QString& path, const QString& page) {
    gui::WriteFileAtomically(path, (page + kLineEnd).toUtf8());
}

}  // namespace parlan::desktop
