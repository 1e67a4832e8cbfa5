// The XML engine behind the object model: TConjugator opens a language definition, TMyVerb
// answers for the active word and writes the HTML table of each of its tenses.

#include "engine/xml/conjugator/conjugator.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <random>
#include <utility>

#include "engine/common/objectmodel/Languages.h"
#include "engine/common/parlan_strings.h"
#include "engine/xml/interpreter/step_interpreter.h"
#include "engine/xml/interpreter/step_table_html.h"
#include "engine/xml/interpreter/tense_html.h"
#include "engine/xml/interpreter/word_lookup.h"
#include "platform/automation/ole.h"
#include "platform/files/atomic_file.h"
#include "platform/imaging/image.h"
#include "platform/text/collation.h"
#include "platform/text/convert.h"
#include "platform/text/utf.h"

namespace parlan::lexmon {

namespace {

std::u16string tab(int32_t n, std::u16string_view line) {
    return WideField(n, u'\t', line);
}

// The process's pseudo-random sequence for flag file names; it is never seeded, so a process
// draws the same names in the same order.
int32_t nextFlagNumber() {
    static std::minstd_rand generator;
    static std::mutex guard;
    std::lock_guard lock(guard);
    return static_cast<int32_t>(std::uniform_int_distribution<int32_t>(0, 1233)(generator));
}

}  // namespace

const int32_t ListColor = 0x669900;
const std::u16string_view kFileFilter = u"Parlan XML language extension|*.xml";

std::shared_ptr<TBaseConjugator> CreateConjugator(const std::u16string& dataFolder) {
    return std::make_shared<TConjugator>(dataFolder);
}

// ---------------------------------------------------------------- verb object

TenseListEntry ParseTenseListLine(std::u16string_view line) {
    TenseListEntry entry;
    entry.indent = TryStrToInt(tab(kTenseListIndent, line)).value_or(-1);
    entry.name = tab(kTenseListName, line);
    entry.tenseCount = TryStrToInt(tab(kTenseListCount, line)).value_or(-1);
    if (entry.tenseCount >= 1) entry.tenseIds = tab(kTenseListIds, line);
    // The line is kept for every word of its tense mask, and a client asks its tenses by index
    // over and over: the ids are read as numbers once, here.
    std::u16string_view rest = entry.tenseIds;
    while (!rest.empty()) {
        const std::size_t bar = rest.find(u'|');
        const std::optional<int32_t> id = TryStrToInt(rest.substr(0, bar));
        if (!id) break;
        entry.tenseIdNumbers.push_back(*id);
        if (bar == std::u16string_view::npos) break;
        rest.remove_prefix(bar + 1);
    }
    return entry;
}

void TMyVerb::SelectWord(int32_t languageId, int32_t partOfSpeech, const std::u16string& word) {
    // Only a repeat on the selection the word was looked up in has nothing new to find; after a
    // change of language (which forgets the lookup) or of part of speech the word is looked up
    // in the data now selected.
    if (word == word_ && verbIndex_ != -1 && languageId == language_ &&
        partOfSpeech == partOfSpeech_)
        return;
    conjugator_->SelectLanguage(languageId);
    language_ = languageId;
    conjugator_->SetPartOfSpeech(partOfSpeech);
    partOfSpeech_ = partOfSpeech;
    if (document_->PartOfSpeechFailed()) {
        // Nothing of the part of speech loaded: no word of it is selected.
        verbIndex_ = -1;
        found_ = false;
    } else {
        bool found = false;
        verbIndex_ = xml::FindVerb(*document_, word, -1, found);
        found_ = found;
    }
    cacheId_ = -1;
    // The list depends only on the tense lines and the word's tense mask, which most words of a
    // part of speech share.
    if (madeTenseListValid_ && madeTensesGeneration_ == document_->TensesGeneration() &&
        madeTenseMask_ == document_->Verb().tenseMask) {
        // The list shown is nearly always the made one already: a walk over every word would
        // otherwise copy its lines once a word.
        if (!tenseListIsMade_) tenseList_ = madeTenseList_;
        tenseListIsMade_ = true;
    } else {
        tenseListIsMade_ = false;
        MakeTenseList();
        madeTenseList_ = tenseList_;
        tenseListIsMade_ = true;
        auto entries = std::make_shared<std::vector<TenseListEntry>>();
        entries->reserve(tenseList_.size());
        for (const auto& line : tenseList_) entries->push_back(ParseTenseListLine(line));
        entries_ = std::move(entries);
        madeTensesGeneration_ = document_->TensesGeneration();
        madeTenseMask_ = document_->Verb().tenseMask;
        madeTenseListValid_ = true;
    }
    relatedWords_.clear();
    extraInfo_.clear();
    word_ = word;
}

void TMyVerb::MakeTenseList() {
    tenseList_.clear();
    for (const auto& line : TextLines(document_->GetTenseNameList())) {
        size_t blanks = 0;
        while (blanks < line.size() && line[blanks] == u' ') ++blanks;
        const std::u16string rest = line.substr(blanks);
        const std::u16string indent = IntToStr(static_cast<int64_t>(blanks / 2));
        const std::u16string name = Field(0, u"(", rest);
        std::u16string id = Field(1, u"(", rest);
        RecordLine entry;
        entry.add(kTenseListIndent, indent).add(kTenseListName, name);
        if (!id.empty()) {
            std::replace(id.begin(), id.end(), u')', u'|');
            entry.add(kTenseListCount, u"1").add(kTenseListIds, id);
        } else {
            entry.add(kTenseListCount, u"0");
        }
        tenseList_.push_back(entry.take());
    }
}

const std::u16string& TMyVerb::Raw(int32_t tenseId) {
    if (tenseId != cacheId_) {
        // The text is written into the kept buffer; until it is complete no tense owns it, so a
        // conjugation that fails is tried again instead of answering with what is left.
        cacheId_ = -1;
        try {
            xml::ConjugateInto(*document_, tenseId, word_, false, cacheText_);
        } catch (...) {
            cacheText_.clear();
            throw;
        }
        cacheId_ = tenseId;
    }
    return cacheText_;
}

std::u16string TMyVerb::GetTenseRaw(int32_t tenseId) {
    return Raw(tenseId);
}

int32_t TMyVerb::GetTenseRowCount(int32_t tenseId) {
    return CountSlashes(Raw(tenseId));
}

int32_t TMyVerb::GetTenseColCount(int32_t tenseId) {
    return xml::TenseColumnCount(Raw(tenseId));
}

std::u16string TMyVerb::GetTenseCell(int32_t tenseId, int32_t row, int32_t column) {
    const std::u16string cell = Field(column, u"\t", PathItem(Raw(tenseId), row));
    int32_t cls = 0;
    std::u16string text;
    xml::TransliterateForm(*document_, cell, false, cls, text);
    return text;
}

std::u16string TMyVerb::GetTenseCellHtml(int32_t tenseId, int32_t row, int32_t column) {
    return xml::CellHtml(*document_, PathItem(Raw(tenseId), row), column);
}

namespace {

// A table of known length written straight into the string handed out; the string is freed
// unless it is taken.
class TBstrRoom final : public xml::TTextRoom {
public:
    char16_t* Room(std::size_t length) override {
        text_ = ole::Bstr();
        if (length > std::numeric_limits<UINT>::max()) throw std::bad_alloc();
        // The writer fills every character.
        text_ = ole::Bstr::attach(parlan_ole_alloc_string_to_fill(static_cast<UINT>(length)));
        if (!text_.get()) throw std::bad_alloc();
        return text_.get();
    }
    BSTR Take() { return text_.detach(); }

private:
    ole::Bstr text_;
};

}  // namespace

BSTR TMyVerb::GetTenseHtml(int32_t tenseId) {
    // Most tenses go from their steps straight into the string handed out, with no tense text to
    // make and scan again; a tense text already made is written out, and the others are made.
    if (tenseId != cacheId_) {
        TBstrRoom room;
        if (xml::WriteStepTableHtml(*document_, tenseId, room)) return room.Take();
    }
    html_.clear();
    xml::AppendTenseHtml(*document_, Raw(tenseId), html_);
    return ole::allocBstr(html_);
}

// ---------------------------------------------------------------- conjugator

TConjugator::TConjugator(const std::u16string& dataFolder)
    : TBaseConjugator(dataFolder, std::make_unique<TMyVerb>(dataFolder)),
      document_(std::make_unique<xml::TXMLVerb>()) {
    verb_->SetConjugator(this);
    static_cast<TMyVerb&>(*verb_).SetDocument(document_.get());
}

TConjugator::~TConjugator() = default;

void TConjugator::LoadLanguageFile(const std::u16string& path) {
    languages_.clear();
    languageIndex_ = -1;
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(text::toUtf8(path), error)) return;
    document_->LoadFile(path);
    const auto& names = document_->LanguageNameLines();
    for (size_t i = 0; i < names.size(); ++i)
        languages_.push_back(IntToStr(static_cast<int64_t>(i)));
}

std::u16string TConjugator::GetLanguageName() {
    // Asked once for every language a file lists: the names are split once, not per call.
    const auto& names = document_->LanguageNameLines();
    if (languageId_ < 0 || languageId_ >= static_cast<int32_t>(names.size()))
        ListIndexError(languageId_);
    return names[static_cast<size_t>(languageId_)];
}

void TConjugator::SelectLanguage(int32_t index) {
    if (index == languageIndex_) return;
    if (index < 0 || index >= GetLanguageCount()) ListIndexError(index);
    languageId_ = StrToInt(languages_[static_cast<size_t>(index)]);
    languageIndex_ = index;
    document_->LoadLanguage(GetLanguageName(), u"");
    partOfSpeech_ = -1;
    verb_->SetVerbIndex(-1);
    words_.clear();
}

int32_t TConjugator::IndexOfCode(const std::u16string& code) {
    const std::u16string wanted = AsciiUpperCase(code);
    for (int32_t i = 0; i < GetLanguageCount(); ++i) {
        SelectLanguage(i);
        if (AsciiUpperCase(document_->Info().code) == wanted) return i;
    }
    return -1;
}

std::u16string TConjugator::GetSilCode() {
    return document_->Info().code;
}
std::u16string TConjugator::GetFamily() {
    return document_->Info().family;
}

std::u16string TConjugator::GetSummary() {
    std::u16string result;
    for (const auto& entry : document_->Info().extrainfo) {
        // A Summary entry sets the summary; a Comments entry fills it only while it is empty.
        if (entry.name == u"Summary" || (entry.name == u"Comments" && result.empty()))
            result = entry.text;
    }
    if (result.empty()) {
        const std::string file =
            std::filesystem::path(text::toUtf8(document_->FileName())).filename().string();
        result = u"File \"" + text::toUtf16(file) + u"\": " + document_->FileInfo().description;
    }
    return result;
}

std::u16string TConjugator::GetCopyright() {
    const auto& info = document_->FileInfo();
    std::u16string author;
    if (!info.firstname.empty() || !info.lastname.empty())
        author = info.firstname + u" " + info.lastname;
    return u"\t" + author + u"\t" + info.email + u"\t" + info.web;
}

std::u16string TConjugator::GetReferences() {
    std::u16string text;
    for (const auto& book : document_->Info().books) {
        // The format has no book language; the object model's line reads it as 0.
        RecordLine line;
        line.add(kBookAuthor, tab(xml::kInfoBookAuthor, book))
            .add(kBookName, tab(xml::kInfoBookName, book))
            .add(kBookPublisher, tab(xml::kInfoBookPublisher, book))
            .add(kBookEdition, tab(xml::kInfoBookEdition, book))
            .add(kBookPrintplace, tab(xml::kInfoBookPrintplace, book))
            .add(kBookPrintYear, tab(xml::kInfoBookPrintyear, book))
            .add(kBookLanguage, u"0")
            .add(kBookSerie, tab(xml::kInfoBookSerie, book))
            .add(kBookIsbn, tab(xml::kInfoBookId, book));
        text += line.take() + u"\r\n";
    }
    return text;
}

std::shared_ptr<const std::vector<std::u16string>> TConjugator::GetReferenceLines() {
    if (!referenceLines_ || referencesGeneration_ != document_->InfoGeneration()) {
        referenceLines_ = TBaseConjugator::GetReferenceLines();
        referencesGeneration_ = document_->InfoGeneration();
    }
    return referenceLines_;
}

int32_t TConjugator::GetCountryCount() {
    return static_cast<int32_t>(document_->Info().wherespokenLines.size());
}

std::u16string TConjugator::GetCountry(int32_t index) {
    const auto& lines = document_->Info().wherespokenLines;
    if (index < 0 || index >= static_cast<int32_t>(lines.size())) ListIndexError(index);
    return lines[static_cast<size_t>(index)];
}

void TConjugator::GetFlag(imaging::Bitmap& bitmap) {
    document_->LoadPicture(u"flag");
    bitmap = document_->Image().picture;
}

std::u16string TConjugator::WriteFlagImage() {
    namespace fs = std::filesystem;
    imaging::Bitmap flag;
    GetFlag(flag);
    std::u16string folder = HtmlFolder();
    if (!fs::is_directory(fs::path(text::toUtf8(folder)))) {
        folder = GetDataFolder();
        const fs::path data(text::toUtf8(folder));
        if (!fs::is_directory(data)) fs::create_directories(data);
    }
    if (flag.width < 1) return {};
    // Names are drawn at random from 1,234; once the folder holds most of them a draw may never
    // find a free one, so the search gives up after a bounded number of draws.
    constexpr int kMaxDraws = 1234 * 16;
    std::u16string path;
    for (int draw = 0;; ++draw) {
        if (draw == kMaxDraws) {
            throw std::runtime_error("Cannot create a flag file in \"" + text::toUtf8(folder) +
                                     "\": every file name is taken");
        }
        path = folder + u"parlan5" + IntToStr(nextFlagNumber()) + u".$$$";
        if (!fs::exists(fs::path(text::toUtf8(path)))) break;
    }
    imaging::writeBmp(flag, text::toUtf8(path));
    return path;
}

std::u16string TConjugator::GetLanguageHtml() {
    const auto& info = document_->Info();
    std::u16string html;
    if (!info.extrainfo.empty()) {
        html += u"<h2>Additional information</h2>";
        for (const auto& entry : info.extrainfo) {
            if (entry.name == u"Summary") continue;
            html += u"\r\n<h3>" + entry.name + u"</h3><p>" + entry.text + u"</p>";
        }
        html += u"<hr>";
    }
    if (info.HasPicture && info.pictureCount >= 1) {
        html += u"<h2>Images</h2>";
        document_->LoadNumberedPictures([&](int32_t i) {
            const auto& image = document_->Image();
            if (image.data.empty()) return;
            const std::u16string name = u"xmlverb" + IntToStr(i) + u"." + image.format;
            // The format comes from the file and ends up in a file name: it must name a plain
            // file in the html folder, never a path elsewhere.
            if (image.format.find_first_of(u"/\\") != std::u16string::npos ||
                image.format.find(u"..") != std::u16string::npos ||
                image.format.find(u'\0') != std::u16string::npos) {
                return;
            }
            const std::vector<uint8_t> bytes = xml::TXMLVerb::HexToBytes(image.data);
            const std::string path = text::toUtf8(GetHtmlDir() + name);
            html += u"<p><img src=\"" + name + u"\"><br>" + image.description + u"</p>";
            // Each page asks for the pictures again; one already there as it is stays untouched.
            if (files::holdsExactly(path, bytes)) return;
            // Replaced whole, so a page being shown never meets half a picture.
            std::optional<files::AtomicFile> file;
            try {
                file.emplace(path, files::AtomicFileOptions{.keepExistingMode = false});
            } catch (const files::FileError&) {
                throw std::runtime_error("Cannot create file \"" + path + "\"");
            }
            try {
                file->write(bytes);
                file->commit();
            } catch (const files::FileError&) {
                throw std::runtime_error("Cannot write file \"" + path + "\"");
            }
        });
        html += u"<hr>";
    }
    return html;
}

double TConjugator::GetLanguageDate() {
    const auto& info = document_->Info();
    double result = info.modified;
    if (info.created > result) result = info.created;
    const int year = xml::CurrentYear();
    for (const auto* text : {&document_->FileInfo().modified, &document_->FileInfo().created}) {
        const auto date = xml::ReadDate(*text, year);
        if (date && *date > result) result = *date;
    }
    return result > 0 ? result : 0;
}

int32_t TConjugator::GetPartOfSpeechCount() {
    return static_cast<int32_t>(document_->Info().PublishedPartOfSpeechLines.size());
}

std::u16string TConjugator::GetPartOfSpeechName(int32_t index) {
    const auto& lines = document_->Info().PublishedPartOfSpeechLines;
    if (index < 0 || index >= static_cast<int32_t>(lines.size())) return {};
    return tab(0, lines[static_cast<size_t>(index)]);
}

void TConjugator::SetPartOfSpeech(int32_t partOfSpeech) {
    if (partOfSpeech == partOfSpeech_) return;
    SetPartOfSpeechId(partOfSpeech);
    try {
        document_->SelectPartOfSpeech(GetPartOfSpeechName(partOfSpeech));
    } catch (...) {
        // The part of speech is left empty: it lists no words, and the active word's lookup
        // went with the data it was made in. A reload (a word count) tries it again.
        words_ = memory::LargeVector<std::u16string>(1);
        wordsGeneration_ = document_->ItemsGeneration();
        verb_->SetVerbIndex(-1);
        throw;
    }
    // Unchanged items give the same list, which a large dictionary would take long to remake.
    if (words_.empty() || wordsGeneration_ != document_->ItemsGeneration()) {
        // The list's first entry stands for no word; the words follow it.
        memory::LargeVector<std::u16string> words(1);
        AppendTextLines(document_->GetWordList(0), words);
        words_ = std::move(words);
        wordsGeneration_ = document_->ItemsGeneration();
    }
}

int32_t TConjugator::GetWordCount(int32_t partOfSpeech) {
    partOfSpeech_ = -1;
    SetPartOfSpeech(partOfSpeech);
    return static_cast<int32_t>(words_.size()) - 1;
}

std::u16string TConjugator::GetWord(int32_t partOfSpeech, int32_t index) {
    SetPartOfSpeech(partOfSpeech);
    if (index < 0 || index >= static_cast<int32_t>(words_.size())) return {};
    return words_[static_cast<size_t>(index)];
}

int32_t TConjugator::GetWordType(int32_t partOfSpeech, int32_t index) {
    SetPartOfSpeech(partOfSpeech);
    // Asked of any word while another is active: the active word's entry, which its tenses are
    // conjugated from, stays.
    return xml::WordType(*document_, GetWord(partOfSpeech, index), index - 1);
}

std::u16string TConjugator::GetWordW(const std::u16string& word) {
    int32_t cls = 0;
    std::u16string ime, native;
    xml::TransliterateForm(*document_, word, false, cls, ime);
    xml::TransliterateForm(*document_, word, true, cls, native);
    if (!native.empty() && native != ime) return native + u" (" + ime + u")";
    return ime;
}

TenseListEntry TConjugator::GetTenseListEntry(int32_t index) {
    if (verb_->GetTensesRawLine(index))
        return (*static_cast<TMyVerb&>(*verb_).TenseListEntries())[static_cast<size_t>(index)];
    // An entry the tense list lacks reads as an empty line.
    return ParseTenseListLine({});
}

std::shared_ptr<const TenseListEntry> TConjugator::KeptTenseListEntry(int32_t index) {
    if (!verb_->GetTensesRawLine(index)) return TBaseConjugator::KeptTenseListEntry(index);
    const auto& entries = static_cast<TMyVerb&>(*verb_).TenseListEntries();
    return {entries, &(*entries)[static_cast<size_t>(index)]};
}

std::u16string TConjugator::GetActiveWordW() {
    return GetWordW(activeWord_);
}

bool TConjugator::FindWord(const std::u16string& word) {
    // The list is in the dictionary's order, which the shared comparison defines; the empty
    // placeholder sorts first.
    return std::binary_search(words_.begin(), words_.end(), word, text::TextLess{});
}

}  // namespace parlan::lexmon
