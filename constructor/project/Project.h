#ifndef PARLAN_CONSTRUCTOR_PROJECT_PROJECT_H
#define PARLAN_CONSTRUCTOR_PROJECT_PROJECT_H

// The project the constructor's window edits: the language information, the numbered tenses and
// the words, each word with one page per tense. The window shows it and hands every change to it,
// so what is saved never depends on what a widget happens to hold.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace parlan::constructor {

/// What the copyright edit holds until the author writes a copyright line of his own.
inline constexpr std::u16string_view kCopyrightPlaceholder =
    u"E.g. Copyright (c) YourCompany 2001-2004";
/// The one tense of a standard project.
inline constexpr std::u16string_view kAllTensesName = u"All tenses";

/// One entry of the tense list.
struct TTense {
    std::u16string name;
    std::int32_t number = 0;

    bool operator==(const TTense&) const = default;
};

/// A page line "number:html". A page read from a project source file is a view into the text
/// of that file, which the project holds in one block (TProject::KeepSourceText): a project of
/// hundreds of megabytes is that block and not hundreds of thousands of strings. A page stored
/// anew holds its own text, so only the pages an author changes are copied out of the block.
class TPageLine {
public:
    TPageLine() = default;
    // Implicit: a page is made from its text wherever one is stored.
    TPageLine(std::u16string text) : text_(std::move(text)) {}
    TPageLine(const char16_t* text) : text_(std::u16string(text)) {}
    /// A page that views text held elsewhere, which must live as long as the page: the block a
    /// project keeps.
    static TPageLine View(std::u16string_view text) {
        TPageLine line;
        line.text_ = text;
        return line;
    }

    std::u16string_view Text() const {
        if (const auto* view = std::get_if<std::u16string_view>(&text_)) return *view;
        return std::get<std::u16string>(text_);
    }
    /// Whether the page views text held elsewhere rather than holding its own.
    bool IsView() const { return std::holds_alternative<std::u16string_view>(text_); }

    bool operator==(const TPageLine& other) const { return Text() == other.Text(); }

private:
    std::variant<std::u16string, std::u16string_view> text_;
};

/// One entry of the word list; its pages are numbered lines "number:html".
struct TWord {
    std::u16string word;
    std::vector<TPageLine> pages;

    bool operator==(const TWord&) const = default;
};

/// The number a numbered line carries: the integer before its first ":"; none without one.
std::optional<std::int32_t> NumberOfLine(std::u16string_view line);

/// The text with every line break (CR LF, CR, LF, U+2028) removed. The window's widgets break
/// lines with LF where the file's pages are single lines, so all of them go, not CR LF alone.
std::u16string RemoveLineBreaks(std::u16string_view text);

/// One picture tag with its SRC value pointed at a file that exists, the value read as the
/// compiler reads it (character references decoded, a file URL as the path it names): a picture
/// that exists stays where it is (a file URL of it becomes the plain path), a picture missing
/// where it points but present beside the project file is taken from there; anything else
/// comes back unchanged. projectFolder is the folder of the project
/// file (UTF-8), empty when the project has no file yet.
std::u16string FixImageTag(std::u16string_view piece, const std::string& projectFolder);

/// The page with a CR LF after every ">" and every picture or embed tag through FixImageTag;
/// every line, the last one included, ends with CR LF.
std::u16string FixImagePaths(std::u16string_view html, const std::string& projectFolder);

/// Whether the text holds a picture or embed tag that FixImagePaths would look at.
bool HasImageTag(std::u16string_view html);

/// FixImagePaths with every line break removed again: a page as the project file holds it.
std::u16string FixImagePathsOneLine(std::u16string_view html, const std::string& projectFolder);

/// The constructor's project in memory.
class TProject {
public:
    std::u16string author;
    std::u16string email;
    std::u16string name;
    /// The language's code in the outside language catalogue.
    std::u16string code;
    std::u16string family;
    /// The copyright line; kCopyrightPlaceholder while the author has written none.
    std::u16string copyright{kCopyrightPlaceholder};
    /// Several lines, separated by CR LF.
    std::u16string summary;
    /// The description page's markup.
    std::u16string description;

    /// Starts an empty project under fileName: a standard one has the single tense "All tenses"
    /// numbered 0, chosen; an advanced one has no tenses yet.
    void NewProject(bool standard, std::string fileName);

    /// Whether the project is standard (one tense for all pages) rather than advanced.
    bool IsStandard() const { return standard_; }
    /// Marks the project standard or advanced, as reading a file decides.
    void SetStandard(bool standard) { standard_ = standard; }

    /// The project file's path (UTF-8); empty before any project exists.
    const std::string& FileName() const { return fileName_; }
    void SetFileName(std::string fileName) { fileName_ = std::move(fileName); }
    /// The folder of the project file, with its trailing "/"; empty when there is no file name.
    std::string ProjectFolder() const;

    bool Modified() const { return modified_; }
    void SetModified(bool value) { modified_ = value; }

    /// The tenses in the order they were added.
    const std::vector<TTense>& Tenses() const { return tenses_; }
    /// The smallest number from 1 upward that no tense and no page carries.
    std::int32_t NextTenseNumber() const;
    /// Adds a tense under NextTenseNumber; an empty name adds nothing and answers false.
    bool AddTense(std::u16string_view name);
    /// Adds a tense under a given number, as a project file lists it.
    void AppendTense(std::u16string name, std::int32_t number);
    /// Deletes the tense at index (nothing when out of range); the pages stored under its number
    /// stay with their words. The chosen tense moves to none.
    bool DeleteTense(int index);

    /// The words, sorted by the shared locale-aware, case-insensitive comparison.
    const std::vector<TWord>& Words() const { return words_; }
    /// Adds a word with no pages after every word that sorts equal to it and answers its index;
    /// an empty word adds nothing and answers -1. The chosen word stays the same word.
    int AddWord(std::u16string_view word);
    /// Adds a word as AddWord does, an empty one too: a file may list one.
    int InsertWord(std::u16string_view word);
    /// Adds words with their pages as a file lists them, each where InsertWord would put it
    /// (after the words that sort equal to it, equal ones in the given order), in n log n: a
    /// file in another order must not cost a shift of the list per word. The chosen word becomes
    /// none.
    void AddWords(std::vector<TWord> words);
    /// Deletes the word at index with its pages (nothing when out of range).
    bool DeleteWord(int index);
    /// Appends a page line to a word's page list as it stands.
    void AppendPage(int wordIndex, TPageLine line);
    /// Keeps the text that pages read from a file view (TPageLine::View) for as long as the
    /// project, or a copy of it, may hold one of them; NewProject lets it go.
    void KeepSourceText(std::shared_ptr<const void> text) { sourceText_ = std::move(text); }

    /// The chosen word: an index into Words(), or -1.
    int SelectedWord() const { return selectedWord_; }
    void SelectWord(int index);
    /// The tense chooser's index into Tenses(), or -1.
    int SelectedTense() const { return selectedTense_; }
    void SelectTense(int index);

    /// Stores the page of the chosen word and tense as "number:html", replacing the page of that
    /// number or appending one; nothing without a chosen word and tense.
    void StoreCurrentPage(std::u16string_view html);
    /// The page of the chosen word and tense through FixImagePaths, the new-page template when
    /// the word has none, empty without a chosen word and tense.
    std::u16string LoadCurrentPage() const;

private:
    std::optional<std::int32_t> ChosenNumber() const;

    // Shared, so that a copy of the project views the same block; before the pages, which go
    // first.
    std::shared_ptr<const void> sourceText_;
    std::vector<TTense> tenses_;
    std::vector<TWord> words_;
    int selectedWord_ = -1;
    int selectedTense_ = -1;
    std::string fileName_;
    bool standard_ = false;
    bool modified_ = false;
};

}  // namespace parlan::constructor

#endif
