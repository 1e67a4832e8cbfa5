// The conjugation view's pages, written as "verb.html" from the engine's late-bound reads.

#include "desktop/pages/PageWriter.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>

#include "desktop/pages/CustomTemplates.h"
#include "desktop/pages/WideToHtml.h"
#include "gui/Files.h"
#include "gui/ole_bridge.h"
#include "platform/files/atomic_file.h"
#include "platform/text/ascii.h"

namespace parlan::desktop {

namespace {

using ole::Arg;

constexpr std::int32_t kSynonym = 1;
constexpr std::int32_t kAntonym = -1;

const QString kPageHead = QStringLiteral(
    "<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"
    "<link rel=\"stylesheet\" href=\"style.css\">");

const QString kSelectWordPage =
    kPageHead +
    QStringLiteral(
        "<title>Select word</title></head>\r\n"
        "<body><p>Select the word to conjugate from the list, or write it in the box above the "
        "list.</p></body></html>");

const QString kNoInflectionsPage =
    kPageHead +
    QStringLiteral(
        "<title>Select word</title></head>\r\n"
        "<body><h1>This language doesn't support inflections.</h1><p><b>Related help topic:</b> "
        "<a href=\"help:2001\">How to filter language list</a></p></body></html>");

QString textOf(const ole::Variant& value) {
    return gui::toQString(std::u16string_view(value.toString()));
}

// A word as a link the conjugation view takes back as the word to conjugate. Names and other
// plain texts of the engine are escaped where they go into markup: a word is shown, never read
// as markup (the tenses' HTML is the one engine text that is markup).
QString wordLink(const ole::Object& item) {
    // The operands of + are evaluated in no fixed order; the engine is asked in the page's order.
    const QString name = textOf(item.get(u"Name")).toHtmlEscaped();
    const QString shown = textOf(item.get(u"NameW")).toHtmlEscaped();
    return QStringLiteral("<a href=\"") + name + QStringLiteral("\">") + shown +
           QStringLiteral("</a>");
}

// Lines the way a string list reads a text: a break is CR, LF or CR LF, and a break at the end
// starts no further line.
QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size) {
        qsizetype end = start;
        while (end < size && text[end] != u'\r' && text[end] != u'\n') ++end;
        lines.append(text.mid(start, end - start));
        if (end < size && text[end] == u'\r') ++end;
        if (end < size && text[end] == u'\n') ++end;
        start = end;
    }
    return lines;
}

void appendLine(QByteArray& page, const QByteArray& bytes) {
    page += bytes;
    page += "\r\n";
}

void appendEncoded(QByteArray& page, const QString& line) {
    appendLine(page, WideToHtml(line));
}

// The word lists a template can name, in the order their tags are filled.
constexpr const char* kListTags[] = {"synonyms", "antonyms", "translations", "sametypes"};

// A text as lines of a string list written out again: every break (CR, LF or CR LF) becomes
// CR LF and a last line without a break gets one.
QByteArray asCrLfLines(const QByteArray& text) {
    QByteArray lines;
    lines.reserve(text.size() + text.size() / 32 + 2);
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < size && text[i + 1] == '\n') ++i;
            lines += "\r\n";
        } else {
            lines += c;
        }
    }
    if (!lines.isEmpty() && !lines.endsWith("\r\n")) lines += "\r\n";
    return lines;
}

bool matchesNoCase(const QByteArray& text, qsizetype at, const QByteArray& tag) {
    if (at + tag.size() > text.size()) return false;
    for (qsizetype k = 0; k < tag.size(); ++k) {
        if (text::asciiUpper(text[at + k]) != text::asciiUpper(tag[k])) return false;
    }
    return true;
}

QByteArray upperAscii(const QByteArray& text) {
    QByteArray upper(text);
    for (char& c : upper) c = text::asciiUpper(c);
    return upper;
}

// Every tag begins so and ends with "}>"; the longest is a list's name or two numbers.
const QByteArray kTagStart = QByteArrayLiteral("<parlan:{");
constexpr qsizetype kLongestTag = 48;

// The largest page a template may make. Every tag of a template is filled with text of the
// engine; a template of many tags over long tables would otherwise make pages of any size.
constexpr qsizetype kMaxFilledPageBytes = qsizetype{64} << 20;

// The template with its tags filled, in one pass over the template's own text: what a filling
// inserts is never read for tags, so a tense whose HTML holds tags cannot make the page grow
// again and again. fillings maps each tag to fill, in upper case, to its text; tags written in
// any letter case are filled, left to right.
QByteArray fillTags(const QByteArray& text, const std::map<QByteArray, QByteArray>& fillings,
                    const QString& templatePath) {
    QByteArray out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] == '<' && matchesNoCase(text, i, kTagStart)) {
            const qsizetype end = text.indexOf("}>", i + kTagStart.size());
            if (end >= 0 && end + 2 - i <= kLongestTag) {
                const auto found = fillings.find(upperAscii(text.mid(i, end + 2 - i)));
                if (found != fillings.end()) {
                    out += found->second;
                    i = end + 2;
                    if (out.size() > kMaxFilledPageBytes) {
                        throw std::runtime_error(
                            QCoreApplication::translate(
                                "TPageWriter",
                                "The template \"%1\" makes a page larger than %2 MB.")
                                .arg(templatePath)
                                .arg(kMaxFilledPageBytes >> 20)
                                .toStdString());
                    }
                    continue;
                }
            }
        }
        out += text[i++];
    }
    return out;
}

QString listText(const QStringList& lines) {
    QString text;
    for (const QString& line : lines) text += line + QStringLiteral("\r\n");
    return text;
}

}  // namespace

TPageWriter::TPageWriter(const TParlanSettings& settings) : settings_(settings) {}

// Every read starts again from the language object: no object of the active word is kept across
// a read, so a page never shows a word the engine has since let go.
ole::Object TPageWriter::activeWord() const {
    return language_.getObject(u"Activeword");
}

void TPageWriter::SetWord(const QString& word, const ole::Object& language) {
    word_ = word;
    language_ = language;
    try {
        extraInfo_ = textOf(activeWord().get(u"extrainfo"));
    } catch (const ole::OleError&) {
        extraInfo_.clear();
    }
}

void TPageWriter::BuildTranslations() {
    translationLines_.clear();
}

void TPageWriter::BuildSynonyms() {
    buildRelatedWords(synonymLines_, kSynonym);
}

void TPageWriter::BuildAntonyms() {
    buildRelatedWords(antonymLines_, kAntonym);
}

void TPageWriter::buildRelatedWords(QStringList& lines, std::int32_t wordType) const {
    lines.clear();
    std::int32_t count = 0;
    try {
        count = activeWord().getObject(u"relatedword").get(u"count").toInt();
    } catch (const ole::OleError&) {
        return;  // an engine without related words shows no section
    }
    QString meaning;
    for (std::int32_t i = 0; i < count; ++i) {
        const auto item = [&] {
            return activeWord().getObject(u"relatedword").getObject(u"item", {Arg(i)});
        };
        if (item().get(u"WordType").toInt() != wordType) continue;
        const QString itemMeaning = textOf(item().get(u"meaningW")).toHtmlEscaped();
        if (itemMeaning != meaning) {
            meaning = itemMeaning;
            if (!lines.isEmpty()) lines.last() += u'.';
            lines.append(QStringLiteral(" <b>") + meaning + QStringLiteral("</b>: "));
        } else if (!lines.isEmpty()) {
            // A first word without a meaning has no line before it to take the comma.
            lines.last() += u',';
        }
        lines.append(wordLink(item()));
    }
}

void TPageWriter::BuildSameTypes() {
    sameTypeLines_.clear();
    std::int32_t count = 0;
    try {
        count = activeWord().getObject(u"sametype").get(u"count").toInt();
    } catch (const ole::OleError&) {
        return;
    }
    const std::int32_t limit = settings_.sameCount;
    for (std::int32_t i = 0; i < count; ++i) {
        const bool last = i == count - 1;
        sameTypeLines_.append(
            wordLink(activeWord().getObject(u"sametype").getObject(u"Item", {Arg(i)})) +
            (last ? QStringLiteral(".") : QStringLiteral(", ")));
        if (limit > 0 && i == limit - 1 && !last) {
            sameTypeLines_.append(
                QStringLiteral("<b>%1 first words shown as defined in Parlan options.</b>")
                    .arg(limit));
            return;
        }
    }
}

void TPageWriter::BuildWordLists() {
    listsBuilt_ = true;
    BuildTranslations();
    BuildSynonyms();
    BuildAntonyms();
    BuildSameTypes();
}

void TPageWriter::SelectTenses(std::int32_t selectedIndex, std::int32_t entryCount) {
    body_.clear();
    selectedIndex_ = selectedIndex;
    if (selectedIndex == -1) return;
    if (selectedIndex < specialEntries_) {
        for (std::int32_t group = 0; group < entryCount - specialEntries_; ++group) {
            AddTenseGroup(group);
        }
    } else {
        AddTenseGroup(selectedIndex - specialEntries_);
    }
}

void TPageWriter::AddPageLayout(const QString& page) {
    selectedIndex_ = 0;
    body_ = splitLines(page);
}

void TPageWriter::AddTenseGroup(std::int32_t group) {
    // The group index goes by reference and a tense index by value, the way both engines'
    // interfaces declare them; the group's members are read anew for each value.
    const auto tenseGroup = [&] {
        return activeWord().getObject(u"tensenames", {Arg::byRef(group)});
    };
    if (group > activeWord().getObject(u"tensenames").get(u"count").toInt() - 1) return;
    const std::int32_t tenseCount = tenseGroup().getObject(u"tenses").get(u"count").toInt();
    const std::int64_t level = std::int64_t{tenseGroup().get(u"indent").toInt()} + 2;
    const QString name = textOf(tenseGroup().get(u"name")).toHtmlEscaped();
    body_.append(QStringLiteral("<h%1>%2</h%1>").arg(QString::number(level), name));
    if (tenseCount <= 0) return;  // a heading line of the tense list

    const std::int32_t columns = tenseCount <= 2 ? 2 : 4;
    QString line = tenseCount > 1 ? QStringLiteral("<table width=100%>") : QString();
    for (std::int32_t i = 0; i < tenseCount; ++i) {
        const auto tense = [&] { return tenseGroup().getObject(u"tenses", {Arg(i)}); };
        line += i % columns == 0 ? QStringLiteral("<tr><td width=25% valign=top>")
                                 : QStringLiteral("<td width=25% valign=top>");
        if (tense().get(u"count").toInt() > 0) line += textOf(tense().get(u"HTML"));
        line += i % columns == columns - 1 ? QStringLiteral("</td></tr>") : QStringLiteral("</td>");
    }
    if (tenseCount > 1) {
        if (tenseCount % columns != 0) {
            for (std::int32_t k = 0; k < columns - tenseCount % columns; ++k) {
                line += QStringLiteral("<td></td>");
            }
            line += QStringLiteral("</tr>");
        }
        line += QStringLiteral("</table>");
    }
    body_.append(line);
    body_.append(QStringLiteral("<hr size=1>"));
}

// "<Complete info>" and "Page layout" carry the word's information below the tables.
bool TPageWriter::showsInformation() const {
    return (specialEntries_ == 3 && (selectedIndex_ == 0 || selectedIndex_ == 1)) ||
           (specialEntries_ == 2 && selectedIndex_ == 0);
}

QString TPageWriter::WritePage(const QString& path) {
    pageFile_ = path;
    if (!language_) {
        gui::WriteFileAtomically(path, QByteArray());
        return {};
    }
    // The page is composed whole before the file is touched, so an engine failure part way
    // leaves the previous page in place.
    QByteArray page;
    appendLine(page, rightToLeft_ ? QByteArray("<html  dir=rtl>") : QByteArray("<html>"));
    appendEncoded(page, kPageHead +
                            QStringLiteral("<title>%1: %2: %3</title>")
                                .arg(languageName_.toHtmlEscaped(),
                                     partOfSpeechName_.toHtmlEscaped(), word_.toHtmlEscaped()) +
                            QStringLiteral("</head><body>"));
    appendEncoded(page, QStringLiteral("<h1>") +
                            textOf(activeWord().get(u"nameW")).toHtmlEscaped() +
                            QStringLiteral("</h1>"));
    for (const QString& line : body_) appendEncoded(page, line);
    if (showsInformation()) {
        if (!listsBuilt_) BuildWordLists();
        if (!extraInfo_.isEmpty()) {
            appendEncoded(page, QStringLiteral("<h2>Info</h2>"));
            appendEncoded(page, extraInfo_);
        }
        const struct {
            const char* heading;
            const QStringList& lines;
        } sections[] = {
            {"<h2>Words inflected in the same way</h2>", sameTypeLines_},
            {"<h2>Translations</h2>", translationLines_},
            {"<h2>Synonyms</h2>", synonymLines_},
            {"<h2>Antonyms</h2>", antonymLines_},
        };
        for (const auto& section : sections) {
            if (section.lines.isEmpty()) continue;
            appendEncoded(page, QString::fromLatin1(section.heading));
            appendEncoded(page, QStringLiteral("<p>"));
            for (const QString& line : section.lines) appendEncoded(page, line);
            appendEncoded(page, QStringLiteral("</p>"));
            appendEncoded(page, QStringLiteral("<hr size=1>"));
        }
    }
    appendEncoded(page, QStringLiteral("</body></html>"));
    try {
        gui::WriteFileAtomically(path, page);
    } catch (const files::FileError&) {
        return QCoreApplication::translate("TPageWriter", "Can't write file %1").arg(path);
    }
    return {};
}

void TPageWriter::WriteSelectWordPage(const QString& path) {
    pageFile_ = path;
    QByteArray page;
    appendEncoded(page, QStringLiteral("<html>") + kSelectWordPage);
    gui::WriteFileAtomically(path, page);
}

void TPageWriter::WriteNoInflectionsPage(const QString& path) {
    pageFile_ = path;
    QByteArray page;
    appendEncoded(page, QStringLiteral("<html>") + kNoInflectionsPage);
    gui::WriteFileAtomically(path, page);
}

QString TPageWriter::TenseTag(std::int32_t group, std::int32_t tense) {
    return QStringLiteral("<parlan:{%1-%2}>").arg(group).arg(tense);
}

QString TPageWriter::NamedTag(const QString& name) {
    return QStringLiteral("<parlan:{%1}>").arg(name);
}

// No word yet counts as no tense lines: a template menu reached before the first conjugation
// finds nothing to fill.
std::int32_t TPageWriter::tenseLineCount() const {
    if (!language_) return 0;
    return activeWord().getObject(u"tensenames").get(u"count").toInt();
}

void TPageWriter::FillTemplate(const QString& templatePath, const QString& pagePath) {
    const std::int32_t lines = tenseLineCount();
    if (lines <= 0) return;
    const QByteArray text = asCrLfLines(ReadTemplateFile(templatePath));
    // A tag is filled only when the template writes it in exactly its own spelling; then every
    // spelling of it is filled.
    std::map<QByteArray, QByteArray> fillings;
    const auto fillTag = [&](const QString& tag, const std::function<QByteArray()>& filling) {
        const QByteArray bytes = tag.toLatin1();
        if (text.contains(bytes)) fillings.emplace(upperAscii(bytes), filling());
    };
    // Indexes go to the engine the way AddTenseGroup sends them: the line by reference, the
    // tense by value, each value read anew through the active word.
    for (std::int32_t group = 0; group < lines; ++group) {
        const auto tenseGroup = [&] {
            return activeWord().getObject(u"tensenames", {Arg::byRef(group)});
        };
        const std::int32_t tenses = tenseGroup().getObject(u"tenses").get(u"count").toInt();
        for (std::int32_t tense = 0; tense < tenses; ++tense) {
            fillTag(TenseTag(group, tense), [&] {
                return WideToHtml(
                    textOf(tenseGroup().getObject(u"tenses", {Arg(tense)}).get(u"HTML")));
            });
        }
    }
    const struct {
        const char* name;
        const QStringList& lines;
    } lists[] = {
        {kListTags[0], synonymLines_},
        {kListTags[1], antonymLines_},
        {kListTags[2], translationLines_},
        {kListTags[3], sameTypeLines_},
    };
    for (const auto& list : lists) {
        fillTag(NamedTag(QString::fromLatin1(list.name)), [&] {
            if (!listsBuilt_) BuildWordLists();
            return WideToHtml(listText(list.lines));
        });
    }
    // Breaks that the fillings bring in become CR LF like the template's own.
    const QByteArray page = asCrLfLines(fillTags(text, fillings, templatePath));
    gui::WriteFileAtomically(pagePath, page);
}

QString TPageWriter::GetTagList() const {
    const std::int32_t lines = tenseLineCount();
    if (lines <= 0) return {};
    QString tags;
    for (std::int32_t group = 0; group < lines; ++group) {
        const auto tenseGroup = [&] {
            return activeWord().getObject(u"tensenames", {Arg::byRef(group)});
        };
        tags += textOf(tenseGroup().get(u"name")) + QStringLiteral("\r\n");
        const std::int32_t tenses = tenseGroup().getObject(u"tenses").get(u"count").toInt();
        for (std::int32_t tense = 0; tense < tenses; ++tense)
            tags += TenseTag(group, tense) + QStringLiteral("\r\n");
    }
    tags += QStringLiteral("Other tags\r\n");
    for (const char* name : kListTags)
        tags += NamedTag(QString::fromLatin1(name)) + QStringLiteral("\r\n");
    return tags;
}

}  // namespace parlan::desktop
