// The word list without the conjugation view: a source that answers from a vector and records
// what the model asked for, the real XML engine for the late-bound reads, a real list view for
// reading on demand, and the worker search against the plain walk of the list.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QListView>
#include <QSignalSpy>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "desktop/wordlist/WordListModel.h"
#include "platform/automation/client.h"
#include "platform/text/utf.h"
#include "tests/desktop/wordlist_reference.h"
#include "tests/e2e/engine_fixture.h"

namespace {

using parlan::desktop::CollationOfLcid;
using parlan::desktop::EngineWordSource;
using parlan::desktop::FindFirstNotLess;
using parlan::desktop::LanguageIdentity;
using parlan::desktop::LocaleOfLcid;
using parlan::desktop::MakeLangID;
using parlan::desktop::MakeLCID;
using parlan::desktop::SearchResult;
using parlan::desktop::TWordListModel;
using parlan::desktop::TWordRecord;
using parlan::desktop::WordSearchIndex;
using parlan::desktop::WordSource;

// Views the string's UTF-16 buffer without copying, so the view is only usable while that QString
// lives unchanged, as in the single comparisons below.
std::u16string_view view(const QString& s) {
    return {reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size())};
}

// Answers from a vector of display names; the name is the display name with a "n:" prefix, so
// a test sees which of the two fields reached it. Records every index it was asked for.
class VectorSource : public WordSource {
public:
    explicit VectorSource(std::vector<QString> names) : names_(std::move(names)) {}

    std::int32_t count() override {
        if (failCount) throw std::runtime_error("count failed");
        return static_cast<std::int32_t>(names_.size());
    }
    void read(std::int32_t index, TWordRecord& record) override {
        reads.push_back(index);
        record.index = index;
        record.name = "n:" + names_.at(static_cast<std::size_t>(index));
        // The throw comes after index and name are set but before the display name, so a failed
        // read leaves a record holding its name and an empty display name.
        if (failAfterName.count(index) != 0) throw std::runtime_error("word failed");
        record.displayName = names_.at(static_cast<std::size_t>(index));
        // These fields come from the index alone, so a test can check them: index 7 gives type 7 %
        // 7 + 1 = 1 and, being odd, common false, and index 150 gives type 4.
        record.type = index % 7 + 1;
        record.common = index % 2 == 0;
    }
    QString displayName(std::int32_t index) override {
        nameReads.push_back(index);
        if (failAfterName.count(index) != 0) throw std::runtime_error("word failed");
        return names_.at(static_cast<std::size_t>(index));
    }

    // Every index passed to read, in call order and with repeats, which tests compare with the
    // rows they expect the model to have read whole.
    std::vector<std::int32_t> reads;
    /// The words whose display name alone was asked for.
    std::vector<std::int32_t> nameReads;
    // Indexes whose read throws after setting the name, and whose displayName call throws before
    // returning anything.
    std::set<std::int32_t> failAfterName;
    // Makes count throw, so a fill that relies on the source's count fails.
    bool failCount = false;

private:
    std::vector<QString> names_;
};

std::vector<QString> numberedWords(int count) {
    std::vector<QString> words;
    words.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        words.push_back(QStringLiteral("w%1").arg(i, 6, 10, QChar('0')));
    return words;
}

std::vector<QString> displayNames(const TWordListModel& model) {
    std::vector<QString> names;
    // Goes through Record, so every row is read whole from the source as a side effect.
    for (int row = 0; row < model.rowCount(); ++row) names.push_back(model.Record(row).displayName);
    return names;
}

// Collects what the model tells the view, in order, as short tags.
struct Recorder {
    explicit Recorder(TWordListModel& model) {
        QObject::connect(&model, &TWordListModel::searchStarted,
                         [this] { events.emplace_back("start"); });
        QObject::connect(&model, &TWordListModel::searchFinished, [this](int row, bool exact) {
            events.emplace_back("done");
            results.push_back({row, exact});
        });
        QObject::connect(&model, &TWordListModel::modelReset,
                         [this] { events.emplace_back("reset"); });
    }
    // Tags from all three signals in the order they arrived, so a test can check that a search
    // ended before a reset.
    std::vector<std::string> events;
    // One entry per searchFinished, holding its row and exact flag.
    std::vector<SearchResult> results;
};

// Runs the event loop until the model reports the end of its search.
void waitForSearch(TWordListModel& model) {
    // The spy exists before Searching is checked, so a finish that arrives once the loop runs is
    // caught; with no search running the helper returns at once.
    QSignalSpy spy(&model, &TWordListModel::searchFinished);
    if (model.Searching()) {
        // Fails the test if searchFinished is not emitted within 30 seconds.
        ASSERT_TRUE(spy.wait(30000)) << "the search never finished";
    }
}

// ------------------------------------------------------------------- reading rows

TEST(WordListModel, FillingReadsNoWordAndRowsAreReadOnceWhenFirstNeeded) {
    auto source = std::make_shared<VectorSource>(numberedWords(1000));
    TWordListModel model;
    ASSERT_TRUE(model.FillWordList(source, 0));
    EXPECT_EQ(model.rowCount(), 1000);
    // Filling takes only the count; no word is read until a row is asked for.
    EXPECT_TRUE(source->reads.empty());

    const TWordRecord& record = model.Record(7);
    EXPECT_EQ(record.displayName, "w000007");
    EXPECT_EQ(record.name, "n:w000007");
    EXPECT_EQ(record.index, 7);
    EXPECT_EQ(record.type, 1);
    EXPECT_FALSE(record.common);
    EXPECT_EQ(model.data(model.index(9), Qt::DisplayRole).toString(), "w000009");
    EXPECT_EQ(model.data(model.index(9), parlan::desktop::kNameRole).toString(), "n:w000009");
    // A repeated request for row 7 is answered from the model, so reads lists 7 once, followed by
    // the 9 that the two data calls share.
    model.Record(7);
    EXPECT_EQ(source->reads, (std::vector<std::int32_t>{7, 9}));
    EXPECT_FALSE(model.IsRead(8));
}

TEST(WordListModel, GivenCountMakesThatManyRowsWithoutAskingTheSource) {
    auto source = std::make_shared<VectorSource>(numberedWords(50));
    // With a row count passed to FillWordList the source's count is never called; if it were,
    // failCount would make the fill fail.
    source->failCount = true;
    TWordListModel model;
    model.FillWordList(source, 0, 20);
    EXPECT_EQ(model.rowCount(), 20);
    EXPECT_EQ(model.Record(19).displayName, "w000019");
}

TEST(WordListModel, AListViewReadsOnlyTheRowsItPaints) {
    auto source = std::make_shared<VectorSource>(numberedWords(5000));
    TWordListModel model;
    QListView view;
    // Uniform item sizes let the view size every row from one, so only the rows it paints ask the
    // model for data.
    view.setUniformItemSizes(true);
    view.resize(200, 300);
    view.setModel(&model);
    ASSERT_TRUE(model.FillWordList(source, 0));
    view.show();
    view.grab();  // paints every visible row now
    QCoreApplication::processEvents();
    ASSERT_FALSE(source->reads.empty()) << "the view painted no row";
    // The bound is loose: it only shows that the view did not walk the 5000 rows.
    EXPECT_LT(source->reads.size(), 100U) << "the view read far more rows than it shows";
    for (std::int32_t row = 0; row < 10; ++row) EXPECT_TRUE(model.IsRead(row)) << "row " << row;
}

TEST(WordListModel, ACountThatCannotBeReadLeavesTheListEmpty) {
    TWordListModel model;
    ASSERT_TRUE(model.FillWordList(std::make_shared<VectorSource>(numberedWords(5)), 0));
    auto failing = std::make_shared<VectorSource>(numberedWords(5));
    failing->failCount = true;
    // The failed refill also drops the five rows of the earlier fill.
    EXPECT_FALSE(model.FillWordList(failing, 0));
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(WordListModel, AWordThatFailsKeepsWhatWasReadAndTheListGoesOn) {
    auto source = std::make_shared<VectorSource>(numberedWords(5));
    source->failAfterName = {2};
    TWordListModel model;
    ASSERT_TRUE(model.FillWordList(source, 0));
    EXPECT_EQ(model.Record(2).name, "n:w000002");
    // The throw left the display name empty, but the name that was set before it survives.
    EXPECT_EQ(model.Record(2).displayName, "");
    EXPECT_EQ(model.Record(3).displayName, "w000003");
    // Row 2 counts as read despite the throw, so asking again never calls the source.
    EXPECT_EQ(source->reads, (std::vector<std::int32_t>{2, 3})) << "a failed row was read again";
}

struct CheckCase {
    const char* name;
    LanguageIdentity active;
    const char* expectedName;
};

TEST(WordListModel, ALanguageThatChangedUnderTheListGivesOneErrorRow) {
    LanguageIdentity frame{"spa", "lexmon5xml.languages", "/x/spanish.xml"};
    const CheckCase cases[] = {
        {"code differs", {"kor", frame.progId, frame.filePath}, "Error: 100 part of speech (3)"},
        {"ProgID differs",
         {frame.code, "lexmon5qpm.languages", frame.filePath},
         "Error: 010 part of speech (3)"},
        {"file differs",
         {frame.code, frame.progId, "/y/spanish.xml"},
         "Error: 001 part of speech (3)"},
        {"all differ",
         {"kor", "lexmon5qpm.languages", "/y/k.qpm"},
         "Error: 111 part of speech (3)"},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = std::make_shared<VectorSource>(numberedWords(5));
        TWordListModel model;
        // The first function gives the frame language and the second the active one; each case
        // changes one or more of code, ProgID and file, and the error name shows them as three
        // digits in that order, followed by the part of speech passed to FillWordList, here 3.
        model.SetLanguageCheck([&] { return frame; }, [&] { return c.active; });
        ASSERT_TRUE(model.FillWordList(source, 3));
        // The language check runs when a row is read, not when the list is filled, so the flag is
        // still clear here.
        EXPECT_FALSE(model.WordListError());
        EXPECT_EQ(model.Record(1).name, c.expectedName);
        EXPECT_EQ(model.Record(1).displayName, "<Error>");
        EXPECT_TRUE(model.WordListError());
        // The error row was made without calling the source.
        EXPECT_TRUE(source->reads.empty()) << "the error row read a word";
        // The flag stays set and later rows are read as usual, however the languages compare.
        EXPECT_EQ(model.Record(2).displayName, "w000002");
        // Refilling with the same source gives row 1 its word back.
        ASSERT_TRUE(model.FillWordList(source, 3));
        EXPECT_EQ(model.Record(1).displayName, "w000001");
        EXPECT_TRUE(model.WordListError());
    }
}

TEST(WordListModel, TheSameLanguageReadsWordsNormally) {
    LanguageIdentity frame{"spa", "lexmon5xml.languages", "/x/spanish.xml"};
    auto source = std::make_shared<VectorSource>(numberedWords(3));
    TWordListModel model;
    model.SetLanguageCheck([&] { return frame; }, [&] { return frame; });
    ASSERT_TRUE(model.FillWordList(source, 0));
    EXPECT_EQ(model.Record(0).displayName, "w000000");
    EXPECT_FALSE(model.WordListError());
}

// ------------------------------------------------------------------- comparison and sorting

struct LcidCase {
    const char* name;
    std::uint32_t primary;
    std::uint32_t sub;
    std::uint32_t sort;
    std::uint32_t lcid;
    const char* locale;
};

TEST(WordListComparison, LocaleIdentifiersNameTheirLanguage) {
    const LcidCase cases[] = {
        {"Spanish modern", 0x0a, 3, 0, 0x0c0a, "es_ES"},
        {"Spanish of Mexico", 0x0a, 2, 0, 0x080a, "es_MX"},
        {"Spanish of a country not listed", 0x0a, 5, 0, 0x140a, "es"},
        {"Korean", 0x12, 1, 0, 0x0412, "ko_KR"},
        {"English", 0x09, 1, 0, 0x0409, "en_US"},
        {"German phone book sort", 0x07, 1, 1, 0x10407, "de_DE"},
        {"Swedish", 0x1d, 1, 0, 0x041d, "sv_SE"},
        {"Turkish", 0x1f, 1, 0, 0x041f, "tr_TR"},
        {"Chinese of the PRC", 0x04, 2, 0, 0x0804, "zh_CN"},
        {"Norwegian Nynorsk", 0x14, 2, 0, 0x0814, "nn_NO"},
        {"neutral language", 0x00, 0, 0, 0x0000, ""},
        {"user default", 0x00, 1, 0, 0x0400, ""},
        {"unknown language", 0x3f, 1, 0, 0x043f, ""},
    };
    for (const LcidCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The sub-language sits above the ten primary bits and the sort id above the sixteen
        // language bits, e.g. primary 0x0a with sub 3 gives 0x0c0a, and sort 1 on 0x0407 gives
        // 0x10407.
        EXPECT_EQ(MakeLCID(MakeLangID(c.primary, c.sub), c.sort), c.lcid);
        EXPECT_EQ(LocaleOfLcid(c.lcid), c.locale);
    }
    // LCID 0 returns the shared default collation object itself.
    EXPECT_EQ(CollationOfLcid(0).get(), &parlan::text::sharedCollation());
    EXPECT_EQ(CollationOfLcid(0x041d)->locale(), "sv_SE");
    // Collations are kept per LCID, so asking twice returns the same object.
    EXPECT_EQ(CollationOfLcid(0x041d).get(), CollationOfLcid(0x041d).get()) << "made twice";
}

struct SortCase {
    const char* name;
    std::uint32_t lcid;
    std::vector<QString> words;
    std::vector<QString> sorted;
};

TEST(WordListModel, SortingOrdersByTheLanguagesComparison) {
    const SortCase cases[] = {
        {"Spanish puts ñ after n", 0x0c0a, {"oso", "ñu", "nube"}, {"nube", "ñu", "oso"}},
        {"Swedish puts ö after z", 0x041d, {"öl", "zebra", "ost"}, {"ost", "zebra", "öl"}},
        {"German puts ö with o", 0x0407, {"zebra", "öl", "ost"}, {"öl", "ost", "zebra"}},
        {"case is ignored, equal words keep their order",
         0x0409,
         {"Beta", "alpha", "ALPHA", "beta"},
         {"alpha", "ALPHA", "Beta", "beta"}},
        {"Korean in syllable order", 0x0412, {"하다", "가다", "나다"}, {"가다", "나다", "하다"}},
    };
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison locale is process-wide, so it must be set before the model sorts.
        parlan::desktop::SetComparisonLocale(c.lcid);
        auto source = std::make_shared<VectorSource>(c.words);
        TWordListModel model;
        ASSERT_TRUE(model.FillWordList(source, 0));
        // The case where equal words keep their source order shows that the sort is stable.
        model.Sort();
        EXPECT_EQ(displayNames(model), c.sorted);
        // Each row keeps the engine's index of its word.
        for (int row = 0; row < model.rowCount(); ++row) {
            const TWordRecord& r = model.Record(row);
            // The row's index still points into the source's vector, so sorting moved rows without
            // renumbering their words.
            EXPECT_EQ(c.words.at(static_cast<std::size_t>(r.index)), r.displayName);
        }
        // The model's own row comparison must agree with the order the sort produced.
        for (int row = 1; row < model.rowCount(); ++row)
            EXPECT_LE(model.WordListCompareNodes(row - 1, row), 0)
                << "rows " << row - 1 << ", " << row;
    }
    // Restores the default comparison so later tests do not sort or search with this case's
    // language.
    parlan::desktop::SetComparisonLocale(0);
}

// ------------------------------------------------------------------- search

struct SearchCase {
    const char* name;
    QString text;
    SearchResult expected;
};

/// Searches a list of the words for each case's text: every search answers once, with the case's
/// result.
void expectSearchResults(const std::vector<QString>& words, std::span<const SearchCase> cases) {
    // One model serves every case, so each search runs after the previous one finished on the same
    // list.
    TWordListModel model;
    ASSERT_TRUE(model.FillWordList(std::make_shared<VectorSource>(words), 0));
    Recorder recorder(model);
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the result of the previous case, so exactly one finish per StartSearch is counted.
        recorder.results.clear();
        model.StartSearch(c.text);
        waitForSearch(model);
        ASSERT_EQ(recorder.results.size(), 1U);
        EXPECT_EQ(recorder.results[0], c.expected);
    }
}

TEST(WordListSearch, FindsTheFirstWordNotLessThanTheText) {
    // Spanish modern, as in the table above. For "co", abrir, amar and cantar are less and comer
    // is not, giving row 3. For "nz", ñoñear sorts after it because ñ follows n, giving row 4.
    parlan::desktop::SetComparisonLocale(0x0c0a);
    const std::vector<QString> words = {"abrir", "amar", "cantar", "comer", "ñoñear", "vivir"};
    const SearchCase cases[] = {
        {"a prefix scrolls to the first word after it", "co", {3, false}},
        {"an exact word in other case is exact", "CaNtAr", {2, true}},
        {"a word is exact", "vivir", {5, true}},
        {"a text after every word finds nothing", "zzz", {-1, false}},
        {"a text before every word finds the first", "a", {0, false}},
        {"ñ after n", "nz", {4, false}},
    };
    expectSearchResults(words, cases);
    // Restores the default comparison for the tests that follow.
    parlan::desktop::SetComparisonLocale(0);
}

TEST(WordListSearch, AnEmptyTextStartsNoSearch) {
    TWordListModel model;
    ASSERT_TRUE(model.FillWordList(std::make_shared<VectorSource>(numberedWords(10)), 0));
    Recorder recorder(model);
    // A null text is the empty case.
    model.StartSearch(QString());
    QCoreApplication::processEvents();
    // Not even searchStarted is emitted, so the view has nothing to undo.
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_FALSE(model.Searching());
}

TEST(WordListSearch, TheFirstSearchReadsEveryDisplayNameAloneOnTheMainThread) {
    auto source = std::make_shared<VectorSource>(numberedWords(300));
    TWordListModel model;
    ASSERT_TRUE(model.FillWordList(source, 0));
    model.Record(7);
    // Before StartSearch returns it reads the display names of the 300 rows, except row 7, whose
    // display name is already in the record.
    model.StartSearch("w000150");
    // Read before the worker started: the worker never calls the source. The search needs the
    // display names only; the other fields of a word cost a lookup each.
    EXPECT_EQ(source->nameReads.size(), 299U) << "row 7 was read whole already";
    EXPECT_EQ(source->reads, std::vector<std::int32_t>{7});
    waitForSearch(model);
    model.StartSearch("w000151");
    waitForSearch(model);
    // The names read for the first search are kept and reused.
    EXPECT_EQ(source->nameReads.size(), 299U) << "a second search read words again";
    // A row shown later is read whole, once.
    EXPECT_EQ(model.Record(150).type, 150 % 7 + 1);
    EXPECT_EQ(model.Record(150).name, "n:w000150");
    EXPECT_EQ(source->reads, (std::vector<std::int32_t>{7, 150}));
}

TEST(WordListSearch, PreparingReadsTheDisplayNamesWhileTheLoopIsIdle) {
    auto source = std::make_shared<VectorSource>(numberedWords(3000));
    TWordListModel model;
    ASSERT_TRUE(model.FillWordList(source, 0));
    // Only schedules the work; reading happens in later turns of the event loop.
    model.PrepareSearch();
    EXPECT_TRUE(source->nameReads.empty()) << "nothing is read before the loop runs";
    // The bound on turns keeps a preparation that never finishes from hanging the test; the
    // assertion below then reports it.
    for (int turn = 0; turn < 10000 && !model.SearchPrepared(); ++turn)
        QCoreApplication::processEvents();
    ASSERT_TRUE(model.SearchPrepared());
    EXPECT_EQ(source->nameReads.size(), 3000U);
    EXPECT_TRUE(source->reads.empty());
    Recorder recorder(model);
    model.StartSearch("w001234");
    waitForSearch(model);
    EXPECT_EQ(source->nameReads.size(), 3000U) << "the search read nothing again";
    ASSERT_EQ(recorder.results.size(), 1U);
    // Row 1234 is found exactly from the prepared names alone.
    EXPECT_EQ(recorder.results[0], (SearchResult{1234, true}));

    // A refill drops what was prepared, also half-way, and a search then reads the rest.
    ASSERT_TRUE(model.FillWordList(source, 0));
    model.PrepareSearch();
    // A single turn leaves preparation unfinished, so the search must read the remaining names
    // itself.
    QCoreApplication::processEvents();
    model.StartSearch("w002999");
    waitForSearch(model);
    ASSERT_EQ(recorder.results.size(), 2U);
    EXPECT_EQ(recorder.results[1], (SearchResult{2999, true}));
}

TEST(WordListSearch, AListNotInTheOrderOfItsDisplayNamesIsSearchedByThem) {
    // As an engine that sorts by a romanisation lists words in their own script.
    const std::vector<QString> words = {"delta", "alfa", "echo", "charlie", "bravo", "Alfa"};
    const SearchCase cases[] = {
        {"a word", "charlie", {3, true}},
        {"a word in other case, the first of equals in list order", "ALFA", {1, true}},
        {"a prefix goes to the first word it starts, in the comparison's order", "br", {4, false}},
        {"a text before every word finds the least word", "a", {1, false}},
        {"a text after every word finds nothing", "zulu", {-1, false}},
    };
    expectSearchResults(words, cases);
}

TEST(WordListSearch, AStopRequestEndsWithoutAResult) {
    const std::vector<QString> words = numberedWords(5000);
    // Builds the index directly with the default collation, without a model or a source.
    const WordSearchIndex index(CollationOfLcid(0), words);
    EXPECT_EQ(FindFirstNotLess(index, "w004999"), (SearchResult{4999, true}));
    // The third argument is asked whether to stop; answering true at once ends the search with the
    // default result, not row 4999.
    EXPECT_EQ(FindFirstNotLess(index, "w004999", [] { return true; }), SearchResult{});
}

// Random words in several scripts, with case variants, accents and shared prefixes.
std::vector<QString> generatedWords(std::mt19937& rng, int count) {
    static const std::vector<std::u16string> alphabets = {
        u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ",
        u"áéíóúñüçàèöäåøœß",
        u"абвгдежзийклмнопрстуфхцчшщыэюяАБВГДЕЖЗ",
        u"αβγδεζηθικλμνξοπρστυφχψωΑΒΓΔ",
        u"가나다라마바사아자차카타파하한국어",
        u"日本語中文字",
        u"- '.",
    };
    // Chooses among every alphabet but the last, so punctuation-only words come only from the 5%
    // branch below.
    std::uniform_int_distribution<std::size_t> script(0, alphabets.size() - 2);
    std::uniform_int_distribution<int> length(1, 8);
    std::uniform_int_distribution<int> percent(0, 99);
    std::vector<QString> words;
    for (int i = 0; i < count; ++i) {
        // About one word in five reuses an earlier word, giving shared prefixes and case twins.
        if (!words.empty() && percent(rng) < 20) {
            // A word sharing a prefix with an earlier one, sometimes in other case.
            QString base =
                words[std::uniform_int_distribution<std::size_t>(0, words.size() - 1)(rng)];
            // Keeps half the word, at least one character: seven letters keep three, one letter
            // keeps one. A lowercase ASCII letter is then appended.
            base.truncate(std::max<qsizetype>(1, base.size() / 2));
            base += QChar(u'a' + percent(rng) % 26);
            words.push_back(percent(rng) < 50 ? base.toUpper() : base);
            continue;
        }
        const std::u16string& alphabet =
            alphabets[percent(rng) < 5 ? alphabets.size() - 1 : script(rng)];
        std::u16string word;
        for (int n = length(rng); n > 0; --n)
            word +=
                alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(rng)];
        words.push_back(QString::fromStdU16String(word));
    }
    return words;
}

std::vector<QString> searchTexts(std::mt19937& rng, const std::vector<QString>& words) {
    std::vector<QString> texts;
    for (const QString& w : words) {
        texts.push_back(w);
        texts.push_back(w.toUpper());
        texts.push_back(
            w.left(1 + static_cast<qsizetype>(rng() % static_cast<unsigned>(w.size()))));
        // The word extended by one character, so the search lands on the word itself or on a later
        // one.
        texts.push_back(w + QChar(u'\uFFEE'));
    }
    texts.push_back(QStringLiteral("\uFFEE\uFFEE"));  // after every word
    texts.push_back(QStringLiteral(" "));             // before every word
    // A tab inside the text, which the comparison treats by rules of its own.
    texts.push_back(QStringLiteral("a\tb"));
    return texts;
}

TEST(WordListSearch, AgreesWithThePlainWalkOnGeneratedLists) {
    // A fixed seed makes every run search the same lists.
    std::mt19937 rng(20240611);
    // The default comparison and several languages, each with its own generated words drawn from
    // the shared generator.
    for (const std::uint32_t lcid : {0x0000U, 0x0c0aU, 0x0412U, 0x041fU, 0x041dU, 0x0419U}) {
        SCOPED_TRACE("lcid " + std::to_string(lcid));
        const auto collation = CollationOfLcid(lcid);
        std::vector<QString> words = generatedWords(rng, 300);
        const std::vector<QString> texts = searchTexts(rng, words);
        // Once in the engine's own (random) order, once sorted as the list sorts it.
        for (const bool sorted : {false, true}) {
            if (sorted) {
                // Sorts the words in place, so the second pass searches the sorted list.
                std::stable_sort(words.begin(), words.end(),
                                 [&](const QString& a, const QString& b) {
                                     return collation->compare(view(a), view(b)) < 0;
                                 });
            }
            // The index is built after any sort, from the words as they stand in this pass.
            const WordSearchIndex index(collation, words);
            // The plain walk is right on the list in the comparison's order; a list in another
            // order is searched as if it were in that order.
            std::vector<int> order(words.size());
            std::iota(order.begin(), order.end(), 0);
            // A stable sort keeps equal words in row order, so among ties the walk finds the
            // earliest row, as the indexed search must.
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
                return collation->compare(view(words[static_cast<std::size_t>(a)]),
                                          view(words[static_cast<std::size_t>(b)])) < 0;
            });
            std::vector<QString> ordered;
            ordered.reserve(order.size());
            for (const int row : order) ordered.push_back(words[static_cast<std::size_t>(row)]);
            for (const QString& text : texts) {
                SearchResult expected = parlan::test::ReferenceSearch(ordered, *collation, text);
                // Maps the position back to a row: if the walk finds position 0 and order[0] is
                // 42, the expected row is 42. The default result has no row to map.
                if (expected.row >= 0) expected.row = order[static_cast<std::size_t>(expected.row)];
                ASSERT_EQ(FindFirstNotLess(index, text), expected)
                    << (sorted ? "sorted" : "unsorted") << " list, text \"" << text.toStdString()
                    << "\", expected row " << expected.row;
            }
        }
    }
}

TEST(WordListSearch, SortKeysOrderAsTheComparisonDoes) {
    std::mt19937 rng(7);
    const auto collation = CollationOfLcid(0x0407);
    // 200 generated words plus 8 extras give 208 × 208 = 43264 ordered pairs, each word with
    // itself included.
    std::vector<QString> words = generatedWords(rng, 200);
    // Field separators and case twins, where the comparison has rules of its own.
    for (const char* extra : {"a\tb", "a\tB", "a", "A", "a\t", "\tz", "ab\ta", "AB"})
        words.push_back(QString::fromUtf8(extra));
    for (const QString& a : words) {
        for (const QString& b : words) {
            const int byCompare = collation->compare(view(a), view(b));
            // The two sort keys are compared with each other instead of comparing the texts.
            const int byKey = collation->sortKey(view(a)).compare(collation->sortKey(view(b)));
            // Only the signs must match; the magnitudes of the two comparisons may differ.
            ASSERT_EQ((byCompare > 0) - (byCompare < 0), (byKey > 0) - (byKey < 0))
                << "\"" << a.toStdString() << "\" vs \"" << b.toStdString() << "\"";
        }
    }
}

/// What the plain walk finds for `text` in `words` (in any order): the walk over the words in
/// the comparison's order, mapped back to the row.
SearchResult plainWalk(const std::vector<QString>& words, const parlan::text::Collation& collation,
                       const QString& text) {
    std::vector<int> order(words.size());
    std::iota(order.begin(), order.end(), 0);
    // A stable sort, so the first of equal words in row order is the one the walk finds.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return collation.compare(view(words[static_cast<std::size_t>(a)]),
                                 view(words[static_cast<std::size_t>(b)])) < 0;
    });
    std::vector<QString> ordered;
    ordered.reserve(order.size());
    for (const int row : order) ordered.push_back(words[static_cast<std::size_t>(row)]);
    SearchResult result = parlan::test::ReferenceSearch(ordered, collation, text);
    // Turns the position in the sorted copy back into the row of the original list.
    if (result.row >= 0) result.row = order[static_cast<std::size_t>(result.row)];
    return result;
}

struct LongListCase {
    const char* name;
    int count;
    // Starts preparation and runs one turn of the loop, so the search begins with some names
    // already read.
    bool prepared;  ///< the loop prepared part of the search before the first keystroke
};

TEST(WordListSearch, AListOfManyBlocksIsSearchedAsTheWalkSearchesIt) {
    // Long lists are keyed a block at a time beside the reading; every row of every block, the
    // last block short, counts, and a word that cannot be read is searched as empty.
    const LongListCase cases[] = {
        {"one row past a block", 1025, false},
        {"many blocks, the last one short", 5000, false},
        {"many blocks, partly prepared", 5000, true},
    };
    for (const LongListCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeded by the count, so both 5000-word cases search the same words.
        std::mt19937 rng(static_cast<unsigned>(c.count));
        std::vector<QString> words = generatedWords(rng, c.count);
        auto source = std::make_shared<VectorSource>(words);
        for (const std::int32_t row : {0, 1023, c.count - 2}) {
            // Rows 0 and 1023 and the second-to-last throw when read.
            source->failAfterName.insert(row);
            // The expected list holds an empty name wherever the source throws, matching how the
            // model searches a failed word.
            words[static_cast<std::size_t>(row)].clear();
        }
        TWordListModel model;
        ASSERT_TRUE(model.FillWordList(source, 0));
        if (c.prepared) {
            model.PrepareSearch();
            QCoreApplication::processEvents();
        }
        Recorder recorder(model);
        // One text sorts after every word and one before every word, as in the generated searches.
        std::vector<QString> texts = {QStringLiteral("\uFFEE"), QStringLiteral(" ")};
        for (const std::size_t row :
             {std::size_t{1}, std::size_t{1022}, words.size() / 2, words.size() - 1})
            texts.push_back(words[row]);
        texts.push_back(words[words.size() / 2 + 1].toUpper());
        // A one-letter prefix, which usually matches many words.
        texts.push_back(words[words.size() / 3].left(1));
        for (const QString& text : texts) {
            recorder.results.clear();
            model.StartSearch(text);
            waitForSearch(model);
            ASSERT_EQ(recorder.results.size(), 1U);
            EXPECT_EQ(recorder.results[0], plainWalk(words, *CollationOfLcid(0), text))
                << "text \"" << text.toStdString() << "\"";
        }
        // Across preparation and every search, each display name was read exactly once.
        EXPECT_EQ(source->nameReads.size(), static_cast<std::size_t>(c.count));
    }
}

TEST(WordListSearch, TheNextKeystrokeEndsTheRunningSearch) {
    // 200000 words keep the first search running when the second one starts.
    auto source = std::make_shared<VectorSource>(numberedWords(200000));
    TWordListModel model;
    ASSERT_TRUE(model.FillWordList(source, 0));
    Recorder recorder(model);
    model.StartSearch("x");  // after every word: walks the whole list
    // The running search is stopped and its done is emitted before StartSearch returns.
    model.StartSearch("w000010");
    // The first search was ended and its completion reported before the second started.
    ASSERT_EQ(recorder.events, (std::vector<std::string>{"start", "done", "start"}));
    waitForSearch(model);
    // Let any completion the ended search had queued arrive: it must not be reported again.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(recorder.events, (std::vector<std::string>{"start", "done", "start", "done"}));
    // The stopped search's result is not checked; only the second search must find row 10.
    EXPECT_EQ(recorder.results[1], (SearchResult{10, true}));
}

TEST(WordListSearch, RefillingEndsTheRunningSearchFirst) {
    auto source = std::make_shared<VectorSource>(numberedWords(200000));
    TWordListModel model;
    ASSERT_TRUE(model.FillWordList(source, 0));
    Recorder recorder(model);
    model.StartSearch("x");
    // A refill with part of speech 1, made while a search is running.
    ASSERT_TRUE(model.FillWordList(std::make_shared<VectorSource>(numberedWords(10)), 1));
    // FillWordList returned only after the search had ended.
    EXPECT_FALSE(model.Searching());
    ASSERT_GE(recorder.events.size(), 3U);
    EXPECT_EQ(recorder.events[0], "start");
    EXPECT_EQ(recorder.events[1], "done") << "the list changed under a running search";
    EXPECT_EQ(recorder.events[2], "reset");
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    const std::size_t before = recorder.events.size();
    // The stopped search was reported once, by the refill, and no late completion arrived.
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "done"), 1);
    // The new list is searched, not the old one.
    model.StartSearch("w000009");
    waitForSearch(model);
    ASSERT_EQ(recorder.events.size(), before + 2);
    EXPECT_EQ(recorder.results.back(), (SearchResult{9, true}));
    // The new list holds only w000000 to w000009, so a word from the old list must not be found.
    model.StartSearch("w000010");
    waitForSearch(model);
    EXPECT_EQ(recorder.results.back(), SearchResult{}) << "the old list's words were searched";
}

TEST(WordListSearch, SortingWhileASearchRunsEndsItFirst) {
    // 100000 words keep the search running when Sort is called.
    auto source = std::make_shared<VectorSource>(numberedWords(100000));
    TWordListModel model;
    ASSERT_TRUE(model.FillWordList(source, 0));
    Recorder recorder(model);
    model.StartSearch("x");
    model.Sort();
    ASSERT_GE(recorder.events.size(), 3U);
    // The search ended before the sort reset the model.
    EXPECT_EQ(recorder.events[1], "done");
    EXPECT_EQ(recorder.events[2], "reset");
    EXPECT_FALSE(model.Searching());
}

// ------------------------------------------------------------------- the real engine

class EngineWordList : public parlan::testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A non-zero result from registerEngines fails the setup.
        ASSERT_EQ(registerEngines(), 0);
        // The sample file is found through this environment variable; without it the fixture
        // cannot run.
        const char* dir = std::getenv("PARLAN_TEST_SOURCE_DIR");
        ASSERT_NE(dir, nullptr);
        root_ = parlan::ole::createObject(u"lexmon5xml.languages");
        // Output goes to the fixture's scratch directory; the trailing slash is kept as part of
        // the value.
        root_.put(u"htmldir", parlan::ole::Arg(parlan::text::toUtf16(scratch_.string() + "/")));
        root_.put(u"stringdata", parlan::ole::Arg(parlan::text::toUtf16(std::string(dir) +
                                                                        "/samples/spanish.xml")));
        // The first language of the loaded sample.
        language_ = root_.getObject(u"item", {0});
    }
    parlan::ole::Object root_;
    parlan::ole::Object language_;
};

TEST_F(EngineWordList, ReadsCountAndWordsLateBound) {
    const parlan::ole::Object words =
        language_.getObject(u"PartsOfSpeech").getObject(u"Item", {0}).getObject(u"Words");
    // Reads the count directly, to compare with the count the model gets through the source.
    const std::int32_t count = words.get(u"Count").toInt();
    ASSERT_GT(count, 2);
    TWordListModel model;
    // Part of speech 0 on both sides, the same one the words were fetched from above.
    ASSERT_TRUE(model.FillWordList(std::make_shared<EngineWordSource>(language_, 0), 0));
    EXPECT_EQ(model.rowCount(), count);
    const parlan::ole::Object word = words.getObject(u"Item", {2});
    const TWordRecord& record = model.Record(2);
    EXPECT_EQ(record.index, 2);
    // Name feeds the record's name and NameW its display name.
    EXPECT_EQ(record.name.toStdU16String(), word.get(u"Name").toString());
    EXPECT_EQ(record.displayName.toStdU16String(), word.get(u"NameW").toString());
    EXPECT_FALSE(record.name.isEmpty());
    EXPECT_EQ(model.index(2).data(parlan::desktop::kTypeRole).toInt(), word.get(u"ty").toInt());
    // The type role and Kind must give the engine's type for the same word.
    EXPECT_EQ(model.Kind(2).type, word.get(u"ty").toInt());
}

TEST_F(EngineWordList, TheSearchFindsTheEnginesDisplayNames) {
    // The search reads `nameW` of every word by itself; what it finds must be what the same
    // reads made by name find, also where the list claims more words than the engine has.
    const parlan::ole::Object words =
        language_.getObject(u"PartsOfSpeech").getObject(u"Item", {0}).getObject(u"Words");
    const std::int32_t count = words.get(u"Count").toInt();
    ASSERT_GT(count, 2);
    std::vector<QString> names;
    names.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        names.push_back(
            QString::fromStdU16String(words.getObject(u"Item", {i}).get(u"NameW").toString()));
    }
    for (const int extra : {0, 3}) {
        SCOPED_TRACE("rows past the end: " + std::to_string(extra));
        std::vector<QString> rows = names;
        // Rows past the engine's count are empty names, which is how the model's search sees them.
        rows.resize(names.size() + static_cast<std::size_t>(extra));
        TWordListModel model;
        // The row count is given, so the model believes it has count + extra rows.
        model.FillWordList(std::make_shared<EngineWordSource>(language_, 0), 0, count + extra);
        Recorder recorder(model);
        for (const QString& text : {names[0], names[static_cast<std::size_t>(count) / 2].toUpper(),
                                    names.back().left(2), QStringLiteral("zzzz")}) {
            recorder.results.clear();
            model.StartSearch(text);
            waitForSearch(model);
            ASSERT_EQ(recorder.results.size(), 1U);
            EXPECT_EQ(recorder.results[0], plainWalk(rows, *CollationOfLcid(0), text))
                << "text \"" << text.toStdString() << "\"";
        }
    }
}

TEST_F(EngineWordList, AnObjectWithoutPartsOfSpeechGivesNoList) {
    TWordListModel model;
    ASSERT_TRUE(model.FillWordList(std::make_shared<EngineWordSource>(language_, 0), 0));
    // The root has no "partsofspeech": the count fails late-bound and the list empties.
    EXPECT_FALSE(model.FillWordList(std::make_shared<EngineWordSource>(root_, 0), 0));
    EXPECT_EQ(model.rowCount(), 0);
}

// Row 99999 lies past the sample's words, but the count given makes it a row.
TEST_F(EngineWordList, AWordPastTheEndIsSwallowed) {
    TWordListModel model;
    model.FillWordList(std::make_shared<EngineWordSource>(language_, 0), 0, 100000);
    const TWordRecord& record = model.Record(99999);
    // Reading past the end leaves both names empty rather than failing the read.
    EXPECT_TRUE(record.name.isEmpty());
    EXPECT_TRUE(record.displayName.isEmpty());
}

}  // namespace
