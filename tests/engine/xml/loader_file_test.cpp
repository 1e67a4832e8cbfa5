// Document, file header, language list, language information and pictures of TXMLVerb.

#include <gtest/gtest.h>
#include <cstdlib>

#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/xml/loader/xml_verb.h"
#include "loader_test_support.h"
#include "platform/imaging/image.h"
#include "tests/support/scratch_folder.h"

namespace parlan::xml {
namespace {

using testing::Document;
using testing::Language;
using testing::Loaded;
using testing::MessageOf;
using testing::Selected;
using testing::U8;

// ---- numbers and dates ----------------------------------------------------------------------

TEST(LoaderNumbers, StrToIntAcceptsDecimalIntegersOnly) {
    // Each row pairs an input with the value StrToInt must return. An empty value means the call
    // must throw, and the message must match the row's quoted text exactly.
    struct Case {
        const char* name;
        std::u16string text;
        std::optional<std::int32_t> value;
    };
    const Case cases[] = {
        {"plain", u"12", 12},
        {"negative", u"-3", -3},
        {"plus sign", u"+4", 4},
        {"leading zeros", u"007", 7},
        {"largest", u"2147483647", 2147483647},
        {"smallest", u"-2147483648", INT32_MIN},
        {"one past largest", u"2147483648", std::nullopt},
        {"far too large", u"99999999999999999999", std::nullopt},
        {"empty", u"", std::nullopt},
        {"sign only", u"-", std::nullopt},
        {"leading blank", u" 5", std::nullopt},
        {"trailing blank", u"5 ", std::nullopt},
        {"hexadecimal", u"0x10", std::nullopt},
        {"pascal hexadecimal", u"$10", std::nullopt},
        {"exponent", u"1e3", std::nullopt},
        {"fraction", u"1.0", std::nullopt},
        {"full-width digits", u"１２", std::nullopt},
    };
    // The two bound rows show that the full int32 range is accepted at both ends, and "2147483648"
    // one past it fails like any other bad text. Blanks, signs alone, hex prefixes, exponents,
    // fractions and full-width digits are all refused rather than trimmed or converted.
    for (const auto& c : cases) {
        if (c.value) {
            EXPECT_EQ(StrToInt(c.text), *c.value) << c.name;
        } else {
            // MessageOf runs the lambda and answers the thrown message. The input goes back
            // through U8 because the message quotes the text in UTF-8.
            EXPECT_EQ(MessageOf([&] { StrToInt(c.text); }),
                      "'" + U8(c.text) + "' is not a valid integer value")
                << c.name;
        }
    }
}

TEST(LoaderNumbers, AttributeReaders) {
    // One element carries a numeric, a non-numeric, an empty and a text attribute. The row "none"
    // reads an attribute the element lacks.
    const dom::Document doc = dom::Document::parse("<r><e n='12' bad='x1' empty='' s='text'/></r>");
    const dom::Node e = doc.root().child("e");
    struct Case {
        const char* name;
        const char* attribute;
        std::optional<std::int32_t> integer;  // nothing: fails
        std::u16string text;
    };
    const Case cases[] = {
        {"absent", "none", 0, u""},
        {"number", "n", 12, u"12"},
        {"present but empty", "empty", std::nullopt, u""},
        {"not a number", "bad", std::nullopt, u"x1"},
        {"text", "s", std::nullopt, u"text"},
    };
    // GetIntAttribute answers 0 only when the attribute is absent. An attribute that is present
    // but empty or not decimal throws ConvertError. GetStrAttribute answers the raw text in every
    // row, and empty for the absent one.
    for (const auto& c : cases) {
        if (c.integer) {
            EXPECT_EQ(TXMLVerb::GetIntAttribute(e, c.attribute), *c.integer) << c.name;
        } else {
            EXPECT_THROW(TXMLVerb::GetIntAttribute(e, c.attribute), ConvertError) << c.name;
        }
        EXPECT_EQ(TXMLVerb::GetStrAttribute(e, c.attribute), c.text) << c.name;
    }
}

// The current year is passed in rather than read from the clock, so the two-part and
// two-digit-year rows give the same answer every day.
TEST(LoaderDates, DayMonthYear) {
    constexpr int kYear = 2025;
    struct Case {
        const char* name;
        std::u16string text;
        // An empty optional here means ReadDate answers no date; it does not throw.
        std::optional<double> date;
    };
    const Case cases[] = {
        {"plain", u"5.3.2004", EncodeDate(2004, 3, 5)},
        {"leading zeros", u"05.03.2004", EncodeDate(2004, 3, 5)},
        {"new year 2000 is 36526", u"1.1.2000", 36526},
        {"epoch is zero", u"30.12.1899", 0},
        {"before the epoch is negative", u"29.12.1899", -1},
        {"leap day", u"29.2.2004", EncodeDate(2004, 2, 29)},
        {"leap day of 2000", u"29.2.2000", EncodeDate(2000, 2, 29)},
        {"no leap day in 1900", u"29.2.1900", std::nullopt},
        {"no leap day in 2003", u"29.2.2003", std::nullopt},
        {"blanks around", u"  31.12.2003 ", EncodeDate(2003, 12, 31)},
        {"two parts take the current year", u"5.3", EncodeDate(kYear, 3, 5)},
        {"two-digit year in the window's later half", u"5.3.04", EncodeDate(2004, 3, 5)},
        {"two-digit year in the window's earlier half", u"5.3.99", EncodeDate(1999, 3, 5)},
        {"window starts fifty years back", u"1.1.75", EncodeDate(1975, 1, 1)},
        {"window ends forty-nine years ahead", u"1.1.74", EncodeDate(2074, 1, 1)},
        {"one-digit year", u"1.1.7", EncodeDate(2007, 1, 1)},
        {"three-digit year is taken as written", u"1.1.999", EncodeDate(999, 1, 1)},
        {"empty", u"", std::nullopt},
        {"a word", u"yesterday", std::nullopt},
        {"one part", u"2004", std::nullopt},
        {"dashes", u"5-3-2004", std::nullopt},
        {"trailing dot", u"5.3.2004.", std::nullopt},
        {"empty part", u"5..2004", std::nullopt},
        {"day zero", u"0.1.2000", std::nullopt},
        {"month thirteen", u"1.13.2000", std::nullopt},
        {"day 31 of April", u"31.4.2000", std::nullopt},
        {"five-digit year", u"1.1.10000", std::nullopt},
        {"year zero", u"1.1.0000", std::nullopt},
        {"time of day", u"5.3.2004 10:00", std::nullopt},
        {"blank inside", u"5. 3.2004", std::nullopt},
    };
    // ReadDate answers a day number with day 0 at 30.12.1899, so 1.1.2000 is 36526 and the day
    // before the epoch is -1. With kYear 2025, a one- or two-digit year lands in a window of fifty
    // years back to forty-nine ahead: "75" gives 1975 and "74" gives 2074. Three- and four-digit
    // years are taken as written, and outer blanks are trimmed.
    for (const auto& c : cases) EXPECT_EQ(ReadDate(c.text, kYear), c.date) << c.name;
}

// ---- file header and language list ----------------------------------------------------------

bool IsToday(const std::u16string& text, const std::u16string& before) {
    // The date captured before the load is accepted as well as the current one, so a case that
    // runs across midnight still passes.
    return text == before || text == TodayText();
}

// The names are expected joined by '\r' in document order. The header is compared field by field
// against the row's TFileInfo.
TEST(LoaderFile, LanguageNamesAndHeader) {
    struct Case {
        const char* name;
        std::string xml;
        std::u16string names;
        TFileInfo header;  // modified empty: today's date is expected
    };
    const Case cases[] = {
        {"root of another name loads the same",
         "<anything>" + Language("A") + Language("B") + "</anything>",
         u"A\rB",
         {}},
        {"language without info or name is skipped",
         Document(Language("A") + "<language/>" + "<language><info/></language>" + Language("") +
                  Language("B")),
         u"A\rB",
         {}},
        {"duplicates are listed twice", Document(Language("X") + Language("X")), u"X\rX", {}},
        {"other elements and comments change nothing",
         Document("<!-- c --><foo><language><info><name>Z</name></info></language></foo>" +
                  Language("A") + "<?pi?><Language><info><name>Q</name></info></Language>"),
         u"A",
         {}},
        {"mixed-case names do not count",
         Document("<File><description>d</description></File>"),
         u"",
         {}},
        {"header fields",
         Document("<file><description>Desc</description><created>1.2.2003</created>"
                  "<modified>3.4.2005</modified><other>x</other>"
                  "<creator><firstname>Ann</firstname><lastname>Lee</lastname>"
                  "<email>a@b.c</email><web>http://w</web></creator></file>"),
         u"",
         {u"1.2.2003", u"3.4.2005", u"Desc", u"Ann", u"Lee", u"a@b.c", u"http://w"}},
        {"a later file element replaces earlier values",
         Document("<file><description>one</description><created>c</created></file>" +
                  Language("A") + "<file><description>two</description></file>"),
         u"A",
         {u"c", u"", u"two", u"", u"", u"", u""}},
        {"a creator without some fields leaves them empty",
         Document("<file><creator><lastname>Lee</lastname></creator></file>"),
         u"",
         {u"", u"", u"", u"", u"Lee", u"", u""}},
        {"names keep every character",
         Document(Language("Ελληνικά") + Language("日本語")),
         u"Ελληνικά\r日本語",
         {}},
    };
    // Each case loads a fresh verb, so nothing carries over from the previous row.
    for (const auto& c : cases) {
        // Taken before the load, for IsToday's midnight allowance.
        const std::u16string before = TodayText();
        std::unique_ptr<TXMLVerb> verb;
        // A load that throws becomes a failure for that row only, and the loop moves on so the
        // other rows still report.
        try {
            verb = Loaded(c.xml);
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.name << ": " << e.what();
            continue;
        }
        // Duplicates appear twice, and languages without an info name are left out, as the rows
        // above expect.
        EXPECT_EQ(verb->GetLanguageNames(), c.names) << c.name;
        const TFileInfo& h = verb->FileInfo();
        EXPECT_EQ(h.created, c.header.created) << c.name;
        EXPECT_EQ(h.description, c.header.description) << c.name;
        EXPECT_EQ(h.firstname, c.header.firstname) << c.name;
        EXPECT_EQ(h.lastname, c.header.lastname) << c.name;
        EXPECT_EQ(h.email, c.header.email) << c.name;
        EXPECT_EQ(h.web, c.header.web) << c.name;
        // An empty expected modified means the document has no modified element, so the loader is
        // expected to fill in today's text.
        if (c.header.modified.empty()) {
            EXPECT_TRUE(IsToday(h.modified, before)) << c.name << ": " << U8(h.modified);
        } else {
            EXPECT_EQ(h.modified, c.header.modified) << c.name;
        }
    }
}

// TodayText must write day and month without padding zeros, and must parse back to the same date.
TEST(LoaderFile, TodayIsWrittenWithoutLeadingZeros) {
    const std::u16string today = TodayText();
    ASSERT_FALSE(today.empty());
    // The first character is the day's first digit, and the one after the first dot is the
    // month's, so neither may be '0'.
    EXPECT_NE(today[0], u'0');
    const std::size_t dot = today.find(u'.');
    ASSERT_NE(dot, std::u16string::npos);
    EXPECT_NE(today[dot + 1], u'0');
    // It reads back as today's date.
    EXPECT_EQ(ReadDate(today, CurrentYear()), Today());
}

// Writes a file into the scratch folder and answers its path as the loader takes it.
std::u16string WriteInto(const test::ScratchFolder& folder, const std::string& name,
                         const std::string& content) {
    // The path returned by write is turned into the UTF-16 form that LoadFile takes.
    return text::toUtf16(folder.write(name, content).string());
}

// Each row first loads a valid file and selects A. It then makes one load that must fail, and
// checks that the names, the header and the selection all still come from the first file.
TEST(LoaderFile, FailedLoadChangesNothing) {
    test::ScratchFolder dir("parlan-loader");
    const std::u16string good = WriteInto(
        dir, "good.xml",
        Document("<file><description>kept</description></file>" +
                 Language("A", "<code>eng</code>", "<words><verbs published='yes'/></words>")));
    struct Case {
        const char* name;
        const char* file;
        std::optional<std::string> content;  // nothing: the file does not exist
        std::string fragment;
    };
    const Case cases[] = {
        {"missing file", "missing.xml", std::nullopt, "missing.xml"},
        {"syntax error", "bad.xml", "<languages><language></languages>",
         "bad.xml\" is not a well-formed language file (line 1: "},
        {"not xml at all", "garbage.xml", "\x01\x02garbage",
         "garbage.xml\" is not a well-formed language file (line 1: "},
        {"empty file", "empty.xml", "", "empty.xml"},
    };
    // The folder part of the good path, up to and including its last '/'. The missing-file row
    // builds its path from it without creating the file.
    const std::string folder = U8(good).substr(0, U8(good).rfind('/') + 1);
    for (const auto& c : cases) {
        // A new verb per row, so one row's failed load cannot affect the next.
        TXMLVerb verb;
        verb.LoadFile(good);
        verb.LoadLanguage(u"A", u"");
        const std::u16string path =
            c.content ? WriteInto(dir, c.file, *c.content) : text::toUtf16(folder + c.file);
        // The failing load must throw, and the message must name the file or carry the
        // well-formedness text.
        const std::string message = MessageOf([&] { verb.LoadFile(path); });
        EXPECT_NE(message.find(c.fragment), std::string::npos) << c.name << ": " << message;
        EXPECT_EQ(verb.GetLanguageNames(), u"A") << c.name;
        EXPECT_EQ(verb.FileInfo().description, u"kept") << c.name;
        // The selection still works on the document that stayed.
        verb.LoadLanguage(u"A", u"");
        EXPECT_EQ(verb.Info().code, u"eng") << c.name;
    }
}

// LoadXml replaces the document but not the selected language node. That node still reads the old
// document until LoadLanguage is called again.
TEST(LoaderFile, ReloadKeepsSelectionUntilTheNextLanguageChoice) {
    TXMLVerb verb;
    verb.LoadXml(Document(Language("A", "<code>aaa</code>")));
    verb.LoadLanguage(u"A", u"");
    // The second document has only B, yet nothing is reselected here.
    verb.LoadXml(Document(Language("B", "<code>bbb</code>")));
    // The old language node keeps its document alive; selecting again switches over.
    ASSERT_TRUE(verb.LanguageNode());
    EXPECT_EQ(verb.LanguageNode().child("info").child("code").text(), u"aaa");
    verb.LoadLanguage(u"B", u"");
    EXPECT_EQ(verb.Info().code, u"bbb");
}

// ---- language selection and presence flags ---------------------------------------------------

TEST(LoaderLanguage, SelectionPicksTheLastOfTheName) {
    // Two languages share the name X. The selection takes the later one, so the code read is
    // "two".
    auto verb =
        Loaded(Document(Language("X", "<code>one</code>") + Language("Y", "<code>y</code>") +
                        Language("X", "<code>two</code>")));
    verb->LoadLanguage(u"X", u"");
    EXPECT_EQ(verb->Info().code, u"two");
    verb->LoadLanguage(u"Y", u"");
    EXPECT_EQ(verb->Info().code, u"y");
    // Just after a language is selected, with no part of speech loaded, TenseId reports -1.
    EXPECT_EQ(verb->TenseId(), -1);
}

// Names are kept in UTF-16, so a name outside any 8-bit code page is found again.
TEST(LoaderLanguage, NamesOutsideAnyCodePageAreSelectable) {
    auto verb = Loaded(Document(Language("日本語", "<code>jpn</code>") +
                                Language("Ελληνικά", "<code>ell</code>")));
    verb->LoadLanguage(u"日本語", u"");
    EXPECT_EQ(verb->Info().code, u"jpn");
    verb->LoadLanguage(u"Ελληνικά", u"");
    EXPECT_EQ(verb->Info().code, u"ell");
}

TEST(LoaderLanguage, UnknownOrEmptyNameLeavesInformationAsItWas) {
    // Matching is exact: an unknown name, an empty one, a different case and a trailing blank all
    // fail to match "A".
    for (const std::u16string name : {u"nope", u"", u"a", u"A "}) {
        auto verb = Loaded(Document(Language("A", "<code>abc</code>") + Language("X")));
        verb->LoadLanguage(u"A", u"");
        ASSERT_EQ(verb->Info().code, u"abc");
        verb->LoadLanguage(name, u"");
        // A failed selection clears LanguageNode but leaves Info holding the previous language's
        // code and codeNumber.
        EXPECT_FALSE(verb->LanguageNode()) << U8(name);
        EXPECT_EQ(verb->Info().code, u"abc") << U8(name);
        EXPECT_EQ(verb->Info().codeNumber, 786) << U8(name);
    }
}

// Each row lists the flags that must be set; every other flag in `all` must be clear.
TEST(LoaderLanguage, PresenceFlags) {
    struct Case {
        const char* name;
        std::string info;
        std::string rest;
        // Pointers to the bool members of TLanguageInfo, so rows can name flags without a switch.
        std::vector<bool TLanguageInfo::*> set;
    };
    const Case cases[] = {
        {"nothing optional", "", "", {}},
        {"all of info",
         "<wherespoken/><speakers/><picture/><books/><parser><version/></parser><extrainfo/>",
         "",
         {&TLanguageInfo::HasWherespoken, &TLanguageInfo::HasSpeakers, &TLanguageInfo::HasPicture,
          &TLanguageInfo::HasBooks, &TLanguageInfo::HasParser, &TLanguageInfo::HasExtrainfo}},
        {"names are exact", "<Picture/><SPEAKERS/>", "<Words><verbs/></Words><IME/>", {}},
        {"words with a part of speech", "", "<words><verbs/></words>", {&TLanguageInfo::HasWords}},
        {"groups alone count as words",
         "",
         "<words><groups/></words>",
         {&TLanguageInfo::HasWords, &TLanguageInfo::HasGroups}},
        {"empty words", "", "<words/>", {}},
        {"words holding only a comment", "", "<words><!-- none --></words>", {}},
        {"language-level tables",
         "",
         "<preprocess/><ime/><imenative/>",
         {&TLanguageInfo::HasPreprocess, &TLanguageInfo::HasIme, &TLanguageInfo::HasImenative}},
    };
    // Every flag is checked in every row; the index in a failure message refers to this order.
    const std::vector<bool TLanguageInfo::*> all = {
        &TLanguageInfo::HasWherespoken, &TLanguageInfo::HasSpeakers, &TLanguageInfo::HasPicture,
        &TLanguageInfo::HasBooks,       &TLanguageInfo::HasParser,   &TLanguageInfo::HasExtrainfo,
        &TLanguageInfo::HasWords,       &TLanguageInfo::HasGroups,   &TLanguageInfo::HasPreprocess,
        &TLanguageInfo::HasIme,         &TLanguageInfo::HasImenative};
    for (const auto& c : cases) {
        std::unique_ptr<TXMLVerb> verb;
        try {
            // A selection that throws fails only its own row.
            verb = Selected(c.info, c.rest);
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.name << ": " << e.what();
            continue;
        }
        for (std::size_t i = 0; i < all.size(); ++i) {
            // True exactly when the row lists this flag.
            const bool expected = std::find(c.set.begin(), c.set.end(), all[i]) != c.set.end();
            EXPECT_EQ(verb->Info().*all[i], expected) << c.name << ", flag " << i;
        }
    }
}

TEST(LoaderLanguage, ALanguageWithoutWordsClearsTheDictionary) {
    // A has one item under published verbs, B has no words element, and C has an empty verbs
    // element.
    auto verb = Loaded(Document(
        Language("A", "",
                 "<words><verbs published='yes'><tenses/><items><i type='1'>go</i></items><code/>"
                 "</verbs></words>") +
        Language("B") + Language("C", "", "<words><verbs/></words>")));
    verb->LoadLanguage(u"A", u"");
    verb->SelectPartOfSpeech(u"verbs");
    ASSERT_EQ(verb->Items().size(), 1u);
    verb->LoadLanguage(u"C", u"");  // has words: the items stay until a part of speech loads
    EXPECT_EQ(verb->Items().size(), 1u);
    // Selecting a language without words empties the items and the published list. PartOfSpeech
    // still reports "verbs".
    verb->LoadLanguage(u"B", u"");
    EXPECT_TRUE(verb->Items().empty());
    EXPECT_EQ(verb->PartOfSpeech(), u"verbs");
    EXPECT_EQ(verb->Info().PublishedPartsOfSpeech, u"");
}

// ---- language information -------------------------------------------------------------------

TEST(LoaderInfo, Fields) {
    // Captured before loading, so the no-dates row can accept either side of midnight.
    const double today = Today();
    struct Case {
        const char* name;
        std::string file;  // children of the file element
        std::string info;
        // Each check receives the loaded information and the row name for its messages.
        std::function<void(const TLanguageInfo&, const char*)> check;
    };
    const Case cases[] = {
        {"texts", "",
         "<code>eng</code><family>Germanic</family><status percentage='75'>ok</status>",
         [](const TLanguageInfo& i, const char* n) {
             EXPECT_EQ(i.name, u"L") << n;
             EXPECT_EQ(i.code, u"eng") << n;
             EXPECT_EQ(i.codeNumber, 4030) << n;
             EXPECT_EQ(i.family, u"Germanic") << n;
             EXPECT_EQ(i.status, u"ok") << n;
             EXPECT_DOUBLE_EQ(i.statusPercentage, 0.75) << n;
         }},
        {"percentage with a fraction either way", "",
         "<status percentage='7.5'>a</status><status percentage='12,5'>b</status>",
         [](const TLanguageInfo& i, const char* n) {
             EXPECT_DOUBLE_EQ(i.statusPercentage, 0.125) << n;
             EXPECT_EQ(i.status, u"b") << n;
         }},
        {"two-letter code", "", "<code>ab</code>",
         [](const TLanguageInfo& i, const char* n) {
             EXPECT_EQ(i.code, u"ab") << n;
             // A two-letter code keeps its text but gets codeNumber -1.
             EXPECT_EQ(i.codeNumber, -1) << n;
         }},
        {"created in info, modified from the file", "<modified>1.2.2004</modified>",
         "<created>31.12.2003</created>",
         [](const TLanguageInfo& i, const char* n) {
             EXPECT_EQ(i.created, EncodeDate(2003, 12, 31)) << n;
             EXPECT_EQ(i.modified, EncodeDate(2004, 2, 1)) << n;
         }},
        {"no dates anywhere", "", "",
         [today](const TLanguageInfo& i, const char* n) {
             EXPECT_EQ(i.created, 0) << n;
             EXPECT_TRUE(i.modified == today || i.modified == Today()) << n;
         }},
        {"invalid dates fall back to created", "<modified>x</modified><created>2.2.2002</created>",
         "<modified>yesterday</modified>",
         [](const TLanguageInfo& i, const char* n) {
             EXPECT_EQ(i.created, EncodeDate(2002, 2, 2)) << n;
             EXPECT_EQ(i.modified, EncodeDate(2002, 2, 2)) << n;
         }},
        {"a later valid date replaces, an invalid one keeps", "",
         "<created>1.1.2001</created><created>2.2.2002</created><created>bad</created>",
         [](const TLanguageInfo& i, const char* n) {
             EXPECT_EQ(i.created, EncodeDate(2002, 2, 2)) << n;
         }},
        {"wherespoken lines", "", "<wherespoken><c>Spain</c><!-- x --><c>Mexico</c></wherespoken>",
         [](const TLanguageInfo& i, const char* n) {
             // The texts of the wherespoken children are joined by "\r\n", and comments between
             // them are skipped.
             EXPECT_EQ(i.wherespoken, u"Spain\r\nMexico") << n;
         }},
        {"extrainfo lines", "",
         "<extrainfo><e name='Summary'>Short</e><e>no heading</e><e "
         "name='Two'>a\nb</e></extrainfo>",
         [](const TLanguageInfo& i, const char* n) {
             // Each entry holds the name attribute (empty if absent) and the element's text, with
             // its line break kept.
             const std::vector<TExtraInfoEntry> entries = {
                 {u"Summary", u"Short"}, {u"", u"no heading"}, {u"Two", u"a\nb"}};
             EXPECT_EQ(i.extrainfo, entries) << n;
         }},
        {"speakers replace, typed apart", "",
         "<speakers><s>1000</s><s type='native'>500</s><s>2000</s><s type=''></s></speakers>",
         [](const TLanguageInfo& i, const char* n) {
             EXPECT_EQ(i.speakers, 2000) << n;
             EXPECT_EQ(i.typedSpeakers, 0) << n;
         }},
        {"books", "",
         "<books><b author='A'>Title</b><b author='X' publisher='P' edition='2' printplace='Pl'"
         " printyear='1999' serie='S' id='7'>T2</b></books>",
         [](const TLanguageInfo& i, const char* n) {
             ASSERT_EQ(i.books.size(), 2u) << n;
             // Each book is one string of eight tab-separated fields: author, title, publisher,
             // edition, printplace, printyear, serie and id. A missing attribute leaves its field
             // empty.
             EXPECT_EQ(i.books[0], u"A\tTitle\t\t\t\t\t\t") << n;
             EXPECT_EQ(i.books[1], u"X\tT2\tP\t2\tPl\t1999\tS\t7") << n;
         }},
        {"parser version", "",
         "<parser><version><major>2</major><minor>3</minor><sub>4</sub></version></parser>",
         [](const TLanguageInfo& i, const char* n) {
             // Major, minor and sub are read as numbers from their elements, and text stays empty.
             EXPECT_EQ(i.parserVersion.major, 2) << n;
             EXPECT_EQ(i.parserVersion.minor, 3) << n;
             EXPECT_EQ(i.parserVersion.sub, 4) << n;
             EXPECT_EQ(i.parserVersion.text, u"") << n;
         }},
    };
    for (const auto& c : cases) {
        try {
            // Each row's file children go into a file element ahead of the language L.
            auto verb = Loaded(Document("<file>" + c.file + "</file>" + Language("L", c.info)));
            verb->LoadLanguage(u"L", u"");
            c.check(verb->Info(), c.name);
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.name << ": " << e.what();
        }
    }
}

// No member reports these fields: one that does not parse is passed over, keeping what the
// field held, and the rest of the language is read.
TEST(LoaderInfo, UnreportedFieldsThatDoNotParseArePassedOver) {
    struct Case {
        const char* name;
        std::string info;
        std::function<void(const TLanguageInfo&, const char*)> check;
    };
    // Each row's check reads fields that the Good language filled in first, so "kept" means Good's
    // value survived.
    const std::vector<Case> cases = {
        {"status without percentage", "<status>x</status>",
         [](const TLanguageInfo& i, const char* n) {
             EXPECT_EQ(i.status, u"x") << n;
             EXPECT_EQ(i.statusPercentage, 0) << n;
         }},
        {"status percentage not a number", "<status percentage='most'>x</status>",
         [](const TLanguageInfo& i, const char* n) { EXPECT_EQ(i.statusPercentage, 0) << n; }},
        {"speakers not a number", "<speakers><s>many</s><s>12</s><s type='t'>1 000</s></speakers>",
         [](const TLanguageInfo& i, const char* n) {
             EXPECT_EQ(i.speakers, 12) << n;
             EXPECT_EQ(i.typedSpeakers, 7) << n;
         }},
        {"parser without version", "<parser/>",
         [](const TLanguageInfo& i, const char* n) { EXPECT_EQ(i.parserVersion.major, 3) << n; }},
        {"parser part not a number",
         "<parser><version><major>1</major><minor>x</minor><sub>2</sub></version></parser>",
         [](const TLanguageInfo& i, const char* n) {
             EXPECT_EQ(i.parserVersion.major, 1) << n;
             EXPECT_EQ(i.parserVersion.minor, 4) << n;
             EXPECT_EQ(i.parserVersion.sub, 2) << n;
         }},
    };
    for (const auto& c : cases) {
        // Good sets speakers, parser version and verbs. L adds a new book and nouns, which show
        // that the steps after the bad field still ran.
        auto verb = Loaded(Document(
            Language("Good",
                     "<speakers><s type='t'>7</s></speakers><parser><version><major>3</major>"
                     "<minor>4</minor><sub>5</sub></version></parser>",
                     "<words><verbs published='yes'/></words>") +
            Language("L", c.info + "<books><b>new</b></books>",
                     "<words><nouns published='yes'/></words>")));
        verb->LoadLanguage(u"Good", u"");
        try {
            verb->LoadLanguage(u"L", u"");
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.name << ": " << e.what();
            continue;
        }
        c.check(verb->Info(), c.name);
        // L's book replaced Good's, and the published list is now L's nouns, in the form name,
        // tab, 1, tab, "\r\n".
        ASSERT_EQ(verb->Info().books.size(), 1u) << c.name;
        EXPECT_EQ(verb->Info().books[0], u"\tnew\t\t\t\t\t\t") << c.name;
        EXPECT_EQ(verb->Info().PublishedPartsOfSpeech, u"nouns\t1\t\r\n") << c.name;
    }
}

// A bad picture makes LoadLanguage throw partway through. The later steps must not run, so L's
// book and nouns never arrive.
TEST(LoaderInfo, MalformedDataFailsTheSelection) {
    struct Case {
        const char* name;
        std::string info;
        std::string message;  // the whole message, or its start for the image reader's
        bool booksRead;       // books come before the parser version
    };
    const Case cases[] = {
        {"flag that is no image", "<picture><p type='flag' format='gif'>00112233</p></picture>",
         "Invalid GIF image: ", false},
    };
    for (const auto& c : cases) {
        // Good provides a kept book and verbs, against which a partial load would show.
        auto verb = Loaded(Document(Language("Good", "<books><b>kept</b></books>",
                                             "<words><verbs published='yes'/></words>") +
                                    Language("L", c.info + "<books><b>new</b></books>",
                                             "<words><nouns published='yes'/></words>")));
        verb->LoadLanguage(u"Good", u"");
        const std::string message = MessageOf([&] { verb->LoadLanguage(u"L", u""); });
        // Only the start is compared, because the image reader adds its own detail after it.
        EXPECT_EQ(message.substr(0, c.message.size()), c.message) << c.name << ": " << message;
        // The steps after the failure did not run: parts of speech are the old ones.
        ASSERT_EQ(verb->Info().books.size(), 1u) << c.name;
        // With booksRead false, the book must still be Good's.
        EXPECT_EQ(verb->Info().books[0], c.booksRead ? u"\tnew\t\t\t\t\t\t" : u"\tkept\t\t\t\t\t\t")
            << c.name;
        EXPECT_EQ(verb->Info().PublishedPartsOfSpeech, u"verbs\t1\t\r\n") << c.name;
    }
}

// ---- pictures -------------------------------------------------------------------------------

std::string Hex(const std::vector<std::uint8_t>& bytes, bool upper = false) {
    // Each byte becomes two digits, high nibble first: 0x4A gives "4a", or "4A" with upper set.
    static const char* lower = "0123456789abcdef";
    static const char* upperDigits = "0123456789ABCDEF";
    const char* digits = upper ? upperDigits : lower;
    std::string out;
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::vector<std::uint8_t> BmpOf(int width, int height, std::uint32_t colour) {
    imaging::Bitmap b;
    b.width = width;
    b.height = height;
    // The width is widened to size_t before multiplying, and every pixel gets the same colour.
    b.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), colour);
    // The answer is the encoded BMP bytes, which Hex then writes out as the element's text.
    return imaging::encodeBmp(b);
}

// A 1 x 1 GIF whose one pixel is white.
const std::string kGifHex =
    "47494638396101000100800000000000ffffff2c00000000010001000002024c01003b";

TEST(LoaderPicture, NumberingCountAndSelection) {
    // The three pictures differ in width (20, 1 and 2), so the width of the loaded picture tells
    // which one a key found. b is written in upper-case hex.
    const std::string flag = Hex(BmpOf(20, 14, 0xFFFF0000));
    const std::string a = Hex(BmpOf(1, 1, 0xFF00FF00));
    const std::string b = Hex(BmpOf(2, 1, 0xFF0000FF), true);
    struct Case {
        const char* name;
        std::string pictures;
        std::u16string key;
        std::int32_t count;
        std::u16string kind;  // empty with width 0: nothing found
        int width;
    };
    // Numeric keys count pictures in order and skip flags, wherever a flag stands. pictureCount is
    // the number of children, less one when a flag is among them, so two flags still count one. A
    // key equal to a type attribute finds it, and of several matches the last stays.
    const Case cases[] = {
        {"flag first: key 0", "<p type='flag'>" + flag + "</p><p>" + a + "</p><p>" + b + "</p>",
         u"0", 2, u"", 1},
        {"flag first: key 1", "<p type='flag'>" + flag + "</p><p>" + a + "</p><p>" + b + "</p>",
         u"1", 2, u"", 2},
        {"flag first: the flag", "<p type='flag'>" + flag + "</p><p>" + a + "</p><p>" + b + "</p>",
         u"flag", 2, u"flag", 20},
        {"flag in the middle is never a number",
         "<p type='x'>" + a + "</p><p type='flag'>" + flag + "</p><p>" + b + "</p>", u"1", 2, u"",
         2},
        {"no flag", "<p>" + a + "</p><p>" + b + "</p>", u"flag", 2, u"", 0},
        {"key equal to a type", "<p type='map'>" + b + "</p><p>" + a + "</p>", u"map", 2, u"map",
         2},
        {"of several matches the last stays",
         "<p type='map'>" + a + "</p><p type='map'>" + b + "</p>", u"map", 2, u"map", 2},
        {"a key beyond the pictures", "<p>" + a + "</p>", u"5", 1, u"", 0},
        {"the empty key finds nothing", "<p>" + a + "</p>", u"", 1, u"", 0},
        {"comments are not pictures", "<!-- c --><p>" + a + "</p><?pi?>", u"0", 1, u"", 1},
        {"odd last digit is ignored", "<p>" + a + "F</p>", u"0", 1, u"", 1},
        {"two flags count one", "<p type='flag'>" + flag + "</p><p type='flag'>" + flag + "</p>",
         u"flag", 1, u"flag", 20},
    };
    // Selected wraps the pictures in a selected language. LoadPicture then fills Image for the
    // key.
    for (const auto& c : cases) {
        try {
            auto verb = Selected("<picture>" + c.pictures + "</picture>");
            verb->LoadPicture(c.key);
            EXPECT_EQ(verb->Info().pictureCount, c.count) << c.name;
            EXPECT_EQ(verb->Image().picture.width, c.width) << c.name;
            // Data is empty exactly when nothing was found, which the rows mark with width 0.
            EXPECT_EQ(verb->Image().data.empty(), c.width == 0) << c.name;
            // Kind is compared only on a hit, because a miss keeps the previous fields.
            if (c.width != 0) {
                EXPECT_EQ(verb->Image().kind, c.kind) << c.name;
            }
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.name << ": " << e.what();
        }
    }
}

// The pictures loaded together, for the language's page, are those loaded one number at a time.
TEST(LoaderPicture, NumberedPicturesAreThoseLoadedOneByOne) {
    // Each picture is identified by its description "w<width>" and a bitmap of that width whose
    // colour also varies with the width.
    const auto picture = [](int width, const std::string& attributes) {
        return "<p description='w" + std::to_string(width) + "'" + attributes + ">" +
               Hex(BmpOf(width, 1, 0xFF000000u + static_cast<std::uint32_t>(width))) + "</p>";
    };
    const std::string flag = "<p type='flag'>" + Hex(BmpOf(20, 14, 0xFFFF0000)) + "</p>";
    struct Case {
        const char* name;
        std::string pictures;
    };
    const Case cases[] = {
        {"plain pictures", picture(1, "") + picture(2, "") + picture(3, "")},
        {"a flag in the middle", picture(1, "") + flag + picture(2, "")},
        {"two flags: one number has no picture", flag + picture(1, "") + flag + picture(2, "")},
        {"a later child typed with a number replaces it",
         picture(1, "") + picture(2, "") + picture(3, " type='0'")},
        {"an earlier child typed with a number is replaced by the numbered one",
         picture(1, " type='1'") + picture(2, "") + picture(3, "")},
        {"types that are no number's decimal text",
         picture(1, " type='01'") + picture(2, " type='+0'") + picture(3, " type='-0'") +
             picture(4, " type='1 '")},
        {"a type past the pictures", picture(1, " type='7'") + picture(2, " type='2000000000'")},
        {"a picture without data",
         picture(1, "") + "<p type='x' description='empty'/>" + picture(3, "")},
        {"no pictures", ""},
    };
    for (const Case& c : cases) {
        auto verb = Selected("<picture>" + c.pictures + "</picture>");
        // A snapshot of everything LoadPicture sets. The defaulted == compares it field by field.
        struct Loaded {
            std::int32_t count;
            std::u16string kind, description, data, format;
            int width;
            bool operator==(const Loaded&) const = default;
        };
        const auto loaded = [&] {
            const TImageType& image = verb->Image();
            return Loaded{
                verb->Info().pictureCount, image.kind, image.description, image.data, image.format,
                image.picture.width};
        };
        std::vector<Loaded> expected;
        // The expected sequence comes from loading each number on its own, with IntToStr giving
        // the key.
        for (std::int32_t n = 0; n < verb->Info().pictureCount; ++n) {
            verb->LoadPicture(IntToStr(n));
            expected.push_back(loaded());
        }
        // Loading the flag moves the image off the last numbered picture, so every state the
        // callback sees must come from LoadNumberedPictures itself.
        verb->LoadPicture(u"flag");
        std::vector<Loaded> together;
        std::vector<std::int32_t> numbers;
        // The callback runs once per number, after that number's picture is loaded. The numbers
        // must run 0, 1, 2 and so on with no gaps.
        verb->LoadNumberedPictures([&](std::int32_t n) {
            numbers.push_back(n);
            together.push_back(loaded());
        });
        EXPECT_TRUE(together == expected) << c.name;
        for (std::size_t n = 0; n < numbers.size(); ++n)
            EXPECT_EQ(numbers[n], static_cast<std::int32_t>(n)) << c.name;
    }
}

TEST(LoaderPicture, FormatsAndDecoding) {
    // A 3 x 2 bitmap of one colour, so the first pixel and the width prove the data was decoded.
    const std::string bmp = Hex(BmpOf(3, 2, 0xFF102030));
    struct Case {
        const char* name;
        std::string element;
        std::u16string format;  // as stored after the load
        int width;
        std::uint32_t firstPixel;
        std::string error;  // non-empty: the load fails with a message holding this
    };
    // The format is stored in lower case, even when decoding fails. An unknown format falls back
    // to the bitmap reader. "jpg" and "jpeg" both go to the JPEG reader, which rejects these
    // bytes.
    const Case cases[] = {
        {"bitmap without format", "<p description='Cap'>" + bmp + "</p>", u"", 3, 0xFF102030, ""},
        {"bitmap with an unknown format", "<p format='PNG'>" + bmp + "</p>", u"png", 3, 0xFF102030,
         ""},
        {"gif in capitals", "<p format='GIF'>" + kGifHex + "</p>", u"gif", 1, 0xFFFFFFFF, ""},
        {"gif in upper-case hex",
         "<p format='gif'>" +
             [] {
                 // The same GIF bytes in upper-case hex digits must decode identically.
                 std::string s = kGifHex;
                 for (char& ch : s) ch = static_cast<char>(std::toupper(ch));
                 return s;
             }() +
             "</p>",
         u"gif", 1, 0xFFFFFFFF, ""},
        {"jpg is read as jpeg", "<p format='Jpg'>" + bmp + "</p>", u"jpg", 0, 0,
         "Invalid JPEG image"},
        {"jpeg is read as jpeg", "<p format='jpeg'>" + kGifHex + "</p>", u"jpeg", 0, 0,
         "Invalid JPEG image"},
        {"gif data that is a bitmap", "<p format='gif'>" + bmp + "</p>", u"gif", 0, 0,
         "Invalid GIF image"},
        {"a blank is layout", "<p>" + bmp.substr(0, 10) + " " + bmp.substr(10) + "</p>", u"", 3,
         0xFF102030, ""},
        {"non-hex characters count as zero", "<p>zz" + bmp.substr(2) + "</p>", u"", 0, 0,
         "does not start with \"BM\""},
        {"line breaks and indentation inside the data",
         "<p>\n    " + bmp.substr(0, 30) + "\n\t" + bmp.substr(30) + "\n  </p>", u"", 3, 0xFF102030,
         ""},
    };
    for (const auto& c : cases) {
        auto verb = Selected("<picture>" + c.element + "</picture>");
        // MessageOf answers "(no exception)" when the call returns normally.
        const std::string message = MessageOf([&] { verb->LoadPicture(u"0"); });
        if (c.error.empty()) {
            EXPECT_EQ(message, "(no exception)") << c.name;
        } else {
            EXPECT_NE(message.find(c.error), std::string::npos) << c.name << ": " << message;
        }
        // The format, width and first pixel are checked whether or not the load threw.
        EXPECT_EQ(verb->Image().format, c.format) << c.name;
        EXPECT_EQ(verb->Image().picture.width, c.width) << c.name;
        if (c.width > 0) {
            EXPECT_EQ(verb->Image().picture.pixels[0], c.firstPixel) << c.name;
        }
    }
    // Description and kind are copied from the p element's attributes.
    auto verb = Selected("<picture><p description='Cap' type='t'>" + bmp + "</p></picture>");
    verb->LoadPicture(u"0");
    EXPECT_EQ(verb->Image().description, u"Cap");
    EXPECT_EQ(verb->Image().kind, u"t");
    // A key that finds nothing empties data and picture but keeps the other fields.
    verb->LoadPicture(u"7");
    EXPECT_TRUE(verb->Image().data.empty());
    EXPECT_TRUE(verb->Image().picture.empty());
    EXPECT_EQ(verb->Image().description, u"Cap");
    EXPECT_EQ(verb->Image().kind, u"t");
}

TEST(LoaderPicture, FlagIsLoadedWithTheLanguage) {
    const std::string flag = Hex(BmpOf(20, 14, 0xFFFF0000));
    // A has a flag and one plain picture, and B has no picture element.
    auto verb = Loaded(Document(
        Language("A", "<picture><p type='flag'>" + flag + "</p><p>" + flag + "</p></picture>") +
        Language("B")));
    verb->LoadLanguage(u"A", u"");
    // Selecting a language loads its flag into Image straight away, without a LoadPicture call.
    EXPECT_EQ(verb->Image().picture.width, 20);
    EXPECT_EQ(verb->Info().pictureCount, 1);
    verb->LoadLanguage(u"B", u"");
    // Selecting a language without pictures empties the picture and sets pictureCount to 0.
    EXPECT_TRUE(verb->Image().picture.empty());
    EXPECT_EQ(verb->Info().pictureCount, 0);
    // Without a selected language the information is not read, only the picture is cleared,
    // and LoadPicture does nothing at all.
    verb->LoadLanguage(u"A", u"");
    verb->LoadLanguage(u"none", u"");
    EXPECT_TRUE(verb->Image().picture.empty());
    EXPECT_EQ(verb->Info().pictureCount, 1);
    verb->LoadPicture(u"0");
    EXPECT_TRUE(verb->Image().picture.empty());
    // The raw hex text of A's flag stays in data as UTF-16 even though the decoded picture is
    // cleared.
    EXPECT_EQ(verb->Image().data, text::toUtf16(flag));
}

TEST(LoaderPicture, HexToBytes) {
    struct Case {
        const char* name;
        std::u16string hex;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", u"", {}},
        {"one byte", u"4a", {0x4A}},
        {"either case", u"fFA0", {0xFF, 0xA0}},
        {"odd last digit dropped", u"01F", {0x01}},
        {"single digit", u"F", {}},
        {"non-hex counts zero in place", u"G1zz1g", {0x01, 0x00, 0x10}},
        {"blanks and line breaks are layout", u" 4 a\r\n\tb0\n", {0x4A, 0xB0}},
    };
    // HexToBytes drops blanks and line breaks first, then pairs the remaining digits. A non-hex
    // character counts as zero in its place, and an odd last digit is dropped. So "G1zz1g" pairs
    // into G1, zz and 1g, giving 0x01, 0x00 and 0x10.
    for (const auto& c : cases) EXPECT_EQ(TXMLVerb::HexToBytes(c.hex), c.bytes) << c.name;
}

}  // namespace
}  // namespace parlan::xml
