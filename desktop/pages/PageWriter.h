#ifndef PARLAN_DESKTOP_PAGES_PAGEWRITER_H
#define PARLAN_DESKTOP_PAGES_PAGEWRITER_H

// The conjugation view's pages: the active word's tense tables, its page layout and the word
// lists of the information page, written as "verb.html" for the page viewer. Everything comes
// from the engine through late-bound reads on the view's language object, spelled and passed as
// the engines' interfaces declare them, so any engine that answers those names can serve it.

#include <QString>
#include <QStringList>

#include <cstdint>

#include "desktop/core/settings/SettingsRecord.h"
#include "platform/automation/client.h"

namespace parlan::desktop {

/// Builds and writes the verb page and the two fixed pages of the conjugation view.
class TPageWriter {
public:
    /// A writer with no word; `settings` (read for the same-type limit) must outlive it.
    explicit TPageWriter(const TParlanSettings& settings);

    /// Starts a word: keeps the typed word and the language object, reads the word's extra
    /// information (empty when the engine cannot answer it).
    void SetWord(const QString& word, const ole::Object& language);
    /// The language's name for the page title.
    void SetLanguageName(const QString& name) { languageName_ = name; }
    /// The part of speech's name for the page title.
    void SetPartOfSpeechName(const QString& name) { partOfSpeechName_ = name; }

    /// Clears the translation lines; no engine answer fills them.
    void BuildTranslations();
    /// Rebuilds the synonym lines: links grouped under their meanings.
    void BuildSynonyms();
    /// Rebuilds the antonym lines: links grouped under their meanings.
    void BuildAntonyms();
    /// Rebuilds the links to the words inflected like this one, cut at the `samecount` setting.
    void BuildSameTypes();
    /// Marks the word lists built and rebuilds all four.
    void BuildWordLists();

    /// Makes the body the tables of a tense selector entry (every group for the special entries;
    /// nothing for -1).
    void SelectTenses(std::int32_t selectedIndex, std::int32_t entryCount);
    /// Makes the engine's page layout the body, one line per line of `page`.
    void AddPageLayout(const QString& page);
    /// Appends the heading and the table row of tense group `group` of the tense list.
    void AddTenseGroup(std::int32_t group);

    /// Writes the verb page to `path`; answers the text of the information box to show when the
    /// file cannot be written, empty when it was written.
    [[nodiscard]] QString WritePage(const QString& path);
    /// Writes the page that asks for a word; a file error reaches the caller.
    void WriteSelectWordPage(const QString& path);
    /// Writes the page that tells that the language has no inflections; a file error reaches
    /// the caller.
    void WriteNoInflectionsPage(const QString& path);

    /// The tag a user template writes for tense `tense` of tense-list line `group` (both from
    /// 0, heading lines counted): "<parlan:{0-0}>" for the first tense of the first line.
    static QString TenseTag(std::int32_t group, std::int32_t tense);
    /// The tag a user template writes for a word list: "synonyms", "antonyms", "translations"
    /// or "sametypes".
    static QString NamedTag(const QString& name);
    /// Fills the user template at templatePath for the word and writes it to pagePath. Each tag
    /// that the template holds in exactly its own spelling is replaced, in any letter case, by
    /// its table or word list; the template's own bytes pass unchanged but for its line breaks,
    /// which become CR LF. Without tense lines nothing is written. A template that cannot be
    /// read, a page that cannot be written and engine failures reach the caller.
    void FillTemplate(const QString& templatePath, const QString& pagePath);
    /// Every tag a template can use for the word, under the names of its tense-list lines, then
    /// the word-list tags; empty when the word has no tense lines.
    QString GetTagList() const;

    /// Entries above the tense lines in the tense selector: 2, or 3 with "Page layout".
    std::int32_t SpecialEntries() const { return specialEntries_; }
    /// Set by the conjugation view each time it fills the tense selector.
    void SetSpecialEntries(std::int32_t count) { specialEntries_ = count; }
    /// Whether the language reads right to left.
    bool RightToLeft() const { return rightToLeft_; }
    /// Set by the conjugation view from the language's reading order.
    void SetRightToLeft(bool value) { rightToLeft_ = value; }
    /// Whether the four word lists are up to date for the word.
    bool ListsBuilt() const { return listsBuilt_; }
    /// Cleared by the conjugation view for each new word, so the lists are read again once.
    void SetListsBuilt(bool value) { listsBuilt_ = value; }

    /// The word as typed.
    const QString& Word() const { return word_; }
    /// The word's extra information.
    const QString& ExtraInfo() const { return extraInfo_; }
    /// The path of the last page written.
    const QString& PageFile() const { return pageFile_; }
    /// The tense selector entry the body was built for.
    std::int32_t SelectedIndex() const { return selectedIndex_; }
    /// The lines between the page's heading and its information sections.
    const QStringList& Body() const { return body_; }
    /// Links to the words inflected in the same way.
    const QStringList& SameTypeLines() const { return sameTypeLines_; }
    /// Always empty: no engine answers translations.
    const QStringList& TranslationLines() const { return translationLines_; }
    /// Synonym links under their meanings.
    const QStringList& SynonymLines() const { return synonymLines_; }
    /// Antonym links under their meanings.
    const QStringList& AntonymLines() const { return antonymLines_; }

private:
    ole::Object activeWord() const;
    std::int32_t tenseLineCount() const;
    void buildRelatedWords(QStringList& lines, std::int32_t wordType) const;
    bool showsInformation() const;

    const TParlanSettings& settings_;
    QString languageName_;
    QString word_;
    QString partOfSpeechName_;
    QString extraInfo_;
    QStringList body_;
    QStringList sameTypeLines_;
    QStringList translationLines_;
    QStringList synonymLines_;
    QStringList antonymLines_;
    QString pageFile_;
    std::int32_t selectedIndex_ = 0;
    ole::Object language_;
    bool listsBuilt_ = false;
    std::int32_t specialEntries_ = 0;
    bool rightToLeft_ = false;
};

}  // namespace parlan::desktop

#endif
