// The XML engine's object model as the desktop program meets it: small language definitions
// written into a scratch folder, the engine registered, created by ProgID and driven only through
// late-bound calls by member name. Each fixture holds just what one behaviour needs, so a
// failure points at that behaviour and not at a sample language.

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "platform/automation/client.h"
#include "platform/text/utf.h"

namespace {

namespace fs = std::filesystem;
using parlan::ole::Arg;
using parlan::ole::AutomationError;
using parlan::ole::Bstr;
using parlan::ole::createObject;
using parlan::ole::Object;
using parlan::testing::binDir;
using parlan::text::toUtf16;
using parlan::text::toUtf8;

// ---------------------------------------------------------------- fixture texts

// A 4 by 3 bitmap (BMP), a 1 by 1 GIF and a 2 by 2 grey JPEG, as the hexadecimal text that a
// language definition stores its pictures in.
const std::string kBmpHex =
    "424d5a0000000000000036000000280000000400000003000000010018000000000024000000130b0000130b0000"
    "00000000000000000000ff0000ff0000ff0000ff0000ff0000ff0000ff0000ff0000ff0000ff0000ff0000ff";
// The bytes the GIF cases expect in the html folder are fromHex of this text, compared byte for
// byte.
const std::string kGifHex =
    "47494638396101000100800000000000ffffff2c00000000010001000002024c01003b";
const std::string kJpegHex =
    "ffd8ffe000104a46494600010100000100010000ffdb004300100b0c0e0c0a100e0d0e1211101318281a18161618"
    "3123251d283a333d3c3933383740485c4e404457453738506d51575f626768673e4d71797064785c656763ffc000"
    "0b080002000201011100ffc40014000100000000000000000000000000000000ffc4001410010000000000000000"
    "0000000000000000ffda0008010100003f003fffd9";

std::string document(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<languages>" + body + "</languages>\n";
}

// info gets the name followed by `info` verbatim; `rest`, such as kWords, follows info inside the
// language element.
std::string language(const std::string& name, const std::string& info = "",
                     const std::string& rest = "") {
    return "<language><info><name>" + name + "</name>" + info + "</info>" + rest + "</language>";
}

// Two parts of speech. verbs: a heading and two tenses (3 with two rows of two cells, 4 ragged:
// one cell, then three); the words are stored out of order, cantar lists only tenses of type 1,
// odiar has a negative type. nouns: one tense and two words of its own.
const std::string kWords =
    "<words>"
    "<verbs published=\"yes\">"
    "<tenses><item>Indicative</item>"
    "<item id=\"3\" forms=\"2\" indent=\"1\" type=\"1\">Present</item>"
    "<item id=\"4\" forms=\"2\" indent=\"1\" type=\"2\">Past</item></tenses>"
    "<items><item type=\"1\">zanjar</item><item type=\"1\">amar</item>"
    "<item type=\"1\" tensemask=\"10\">cantar</item><item type=\"-2\">odiar</item></items>"
    "<code>"
    "<item type=\"1\" tense=\"3\" command=\"clear\" mask=\"10\">yo%tab%%root%</item>"
    "<item type=\"1\" tense=\"3\" command=\"clear\" mask=\"01\">tu%tab%%root%s</item>"
    "<item type=\"1\" tense=\"4\" command=\"clear\" mask=\"10\">x</item>"
    "<item type=\"1\" tense=\"4\" command=\"clear\" mask=\"01\">p%tab%q%tab%%root%</item>"
    "</code>"
    "<rules><check><item>*</item></check></rules>"
    "</verbs>"
    "<nouns published=\"yes\">"
    "<tenses><item id=\"7\" forms=\"1\">Singular</item></tenses>"
    "<items><item type=\"1\">mesa</item><item type=\"1\">casa</item></items>"
    "<code><item type=\"1\" tense=\"7\" command=\"clear\">la%tab%%root%</item></code>"
    "<rules><check><item>*</item></check></rules>"
    "</nouns>"
    "</words>";

// Every tense HTML starts with this tag, its rows follow as <tr> lines ended by CR LF, and
// </table> closes it.
const char16_t kTableTag[] = u"<table cellspacing=0 cellpadding=0>";

/// One table cell as the tense HTML writes it.
std::u16string cell(std::u16string_view span) {
    // Each cell is the span in a paragraph followed by a non-breaking space; the tests build whole
    // tables from it to compare with ITense.HTML.
    return u"<td><p>" + std::u16string(span) + u"&nbsp;</p></td>";
}

/// The message of the automation failure that f raises, prefixed by the status when that is not
/// the one a member's exception gives; "(no failure)" when f succeeds.
std::string failureOf(const std::function<void()>& f) {
    // Only AutomationError is caught; any other exception leaves the test through gtest.
    try {
        f();
    } catch (const AutomationError& e) {
        // DISP_E_EXCEPTION is the status a member's own exception comes back with; any other
        // status, such as that of an unknown member name, is prefixed with its number, so an
        // expected message alone cannot match it.
        if (e.code() != DISP_E_EXCEPTION) {
            return "status " + std::to_string(e.code()) + ": " + e.what();
        }
        return e.what();
    }
    return "(no failure)";
}

/// Today as an automation date (days since 30 December 1899), in local time.
double todayAsDate() {
    using namespace std::chrono;
    // std::time and localtime_r give today's local calendar date; the time of day is dropped, so
    // the result is a whole number of days.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const year_month_day date{year{local.tm_year + 1900},
                              month{static_cast<unsigned>(local.tm_mon + 1)},
                              day{static_cast<unsigned>(local.tm_mday)}};
    // The count of days from 30 December 1899: for 5 March 2004 that is 36526 days to 1 January
    // 2000, 1461 more to 1 January 2004, and 31 + 29 + 4 to the day, 38051, the value
    // DateIsTheNewestOfFourDates expects.
    return static_cast<double>((sys_days{date} - sys_days{1899y / December / 30}).count());
}

std::vector<uint8_t> fromHex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    // Two digits per byte, so "4c01" gives {0x4c, 0x01}; an odd last digit is dropped, and a pair
    // that is not hexadecimal makes std::stoi throw.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// A file that cannot be opened reads as an empty vector, so comparing it with expected bytes fails
// instead of throwing.
std::vector<uint8_t> readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

// Reads four bytes from `at` with the lowest first: {04 00 00 00} gives 4. The caller must make
// sure at + 3 lies inside the vector, as the size checks before each call do.
uint32_t littleEndian(const std::vector<uint8_t>& bytes, std::size_t at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// ---------------------------------------------------------------- fixture

class XmlObjectModel : public parlan::testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The engine is registered before any test creates lexmon5xml.languages; the html folder
        // then exists for every root.
        ASSERT_EQ(registerEngines(), 0);
        html_ = scratch_ / "html";
        fs::create_directories(html_);
    }

    // Written in binary, so the CR LF and blanks a case puts in the text reach the file unchanged;
    // an earlier file of that name is replaced.
    fs::path write(const std::string& name, const std::string& text) const {
        fs::path file = scratch_ / name;
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    /// A root over `xml` written as `name`, opened the way the desktop program opens a file: the
    /// html folder first, then the file, both passed by reference.
    Object open(const std::string& xml, const std::string& name = "language.xml",
                const std::u16string& htmlDir = {}) const {
        // Every open writes the file again, so two opens under one name read the text of the last.
        const fs::path file = write(name, xml);
        Object root = createObject(u"lexmon5xml.languages");
        // The Bstr values are kept in locals so that the by-reference arguments point at storage
        // that lives for the whole put.
        Bstr folder(htmlDir.empty() ? toUtf16(html_.string() + "/") : htmlDir);
        root.put(u"htmldir", Arg::byRef(folder));
        Bstr path(toUtf16(file.string()));
        root.put(u"stringdata", Arg::byRef(path));
        return root;
    }

    /// Language `index` with part of speech `partOfSpeech` loaded as the desktop program loads it
    /// before it sets a word: partofspeechid, then the count of its word list.
    static Object prepare(const Object& root, int32_t index, int32_t partOfSpeech = 0) {
        // The index goes by reference and member names are given in lower case here and in mixed
        // case elsewhere; the engine has to accept both.
        Object lang = root.getObject(u"item", {Arg::byRef(index)});
        lang.getObject(u"activeword").put(u"partofspeechid", Arg(partOfSpeech));
        // The count is read for its effect, loading the part of speech; its value is not used.
        lang.getObject(u"PartsOfSpeech")
            .getObject(u"Item", {Arg(partOfSpeech)})
            .getObject(u"Words")
            .get(u"count");
        return lang;
    }

    static Object activate(const Object& lang, std::u16string_view word) {
        Object active = lang.getObject(u"ActiveWord");
        active.put(u"Name", Arg(word));
        return active;
    }

    // The html folder inside scratch; open passes it with a trailing "/".
    fs::path html_;
};

// ---------------------------------------------------------------- languages (root)

TEST_F(XmlObjectModel, ThreeLanguagesAreListedInOrder) {
    const Object root =
        open(document(language("Alpha", "<code>alp</code>") + language("Beta", "<code>bet</code>") +
                      language("Gamma", "<code>gam</code>")));
    // ASSERT so that the loop below can rely on three items.
    ASSERT_EQ(root.get(u"count").toInt(), 3);
    std::vector<std::u16string> names;
    names.reserve(3);
    for (int32_t i = 0; i < 3; ++i) {
        names.push_back(root.getObject(u"item", {Arg::byRef(i)}).get(u"name").toString());
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Alpha", u"Beta", u"Gamma"}));

    const Object lang = root.getObject(u"Item", {Arg(int32_t{1})});
    // A failing Item raises an exception whose text names the index, for an index at the count and
    // for one below zero alike.
    EXPECT_EQ(failureOf([&] { root.get(u"Item", {Arg(int32_t{3})}); }),
              "List index out of bounds (3)");
    EXPECT_EQ(failureOf([&] { root.get(u"Item", {Arg(int32_t{-1})}); }),
              "List index out of bounds (-1)");
    // Item(1) selected Beta before the two failures, and the language object still answers Beta,
    // so a failed Item leaves the selection as it was.
    EXPECT_EQ(lang.get(u"Name").toString(), u"Beta") << "a failed Item keeps the selection";
    EXPECT_EQ(lang.get(u"id").toInt(), 1);
}

TEST_F(XmlObjectModel, GetIndexSelectsWhileItSearches) {
    const Object root =
        open(document(language("Alpha", "<code>alp</code>") + language("Beta", "<code>bet</code>") +
                      language("Gamma", "<code>gam</code>")));
    const Object lang = root.getObject(u"Item", {Arg(int32_t{0})});
    struct Case {
        const char* name;
        const char16_t* code;
        int32_t index;
        const char16_t* selected;
    };
    // The cases run in order and each expected selection follows from the one before: after "gAm"
    // selects Gamma, an unknown or empty code returns -1 and Gamma stays.
    const Case cases[] = {
        {"upper case finds a lower-case code", u"BET", 1, u"Beta"},
        {"same case", u"alp", 0, u"Alpha"},
        {"mixed case", u"gAm", 2, u"Gamma"},
        {"unknown code leaves the last language selected", u"xyz", -1, u"Gamma"},
        {"empty code", u"", -1, u"Gamma"},
    };
    for (const Case& c : cases) {
        // GetIndex compares the code case-blind and, on a match, both returns the index and makes
        // that language the one lang answers for.
        EXPECT_EQ(root.get(u"GetIndex", {Arg(c.code)}).toInt(), c.index) << c.name;
        EXPECT_EQ(toUtf8(lang.get(u"Name").toString()), toUtf8(c.selected)) << c.name;
    }
}

TEST_F(XmlObjectModel, LanguagesOfOneNameAreOneLanguage) {
    // Languages are loaded by name, and of several elements of one name the last one is taken.
    const Object root =
        open(document(language("Twin", "<code>aaa</code>") + language("Twin", "<code>bbb</code>") +
                      language("Solo", "<code>ccc</code>")));
    ASSERT_EQ(root.get(u"Count").toInt(), 3);
    // Both entries named Twin answer with the code of the second Twin element, and GetIndex below
    // finds no language for the first one's code.
    EXPECT_EQ(root.getObject(u"Item", {Arg(int32_t{0})}).get(u"silcode").toString(), u"bbb");
    EXPECT_EQ(root.getObject(u"Item", {Arg(int32_t{1})}).get(u"silcode").toString(), u"bbb");
    EXPECT_EQ(root.get(u"GetIndex", {Arg(u"aaa")}).toInt(), -1);
}

TEST_F(XmlObjectModel, TwoLanguageObjectsAnswerForTheLastSelection) {
    const Object root = open(document(language("Alpha", "<code>alp</code><family>First</family>") +
                                      language("Beta", "<code>bet</code><family>Second</family>")));
    // Both objects come from one root; each Item call changes the root's selection, so after
    // Item(1) both report Beta.
    const Object first = root.getObject(u"Item", {Arg(int32_t{0})});
    const Object second = root.getObject(u"Item", {Arg(int32_t{1})});
    for (const Object* lang : {&first, &second}) {
        EXPECT_EQ(lang->get(u"Name").toString(), u"Beta");
        EXPECT_EQ(lang->get(u"silcode").toString(), u"bet");
        EXPECT_EQ(lang->get(u"family").toString(), u"Second");
        EXPECT_EQ(lang->get(u"id").toInt(), 1);
    }
    // GetIndex alone changes the selection; second, fetched as item 1, then answers for Alpha.
    root.get(u"GetIndex", {Arg(u"ALP")});
    EXPECT_EQ(second.get(u"Name").toString(), u"Alpha") << "GetIndex selected language 0";
}

struct SummaryCase {
    const char* name;
    std::string extrainfo;  ///< the children of info/extrainfo; empty for no extrainfo element
    const char16_t* summary;
    // The expected HTML page of the language; empty when the language has no extrainfo at all.
    const char16_t* html;
};

TEST_F(XmlObjectModel, SummaryAndInformationPage) {
    const std::string note = "<item name=\"Notes\">N</item>";
    // Read together the cases give the rule: summary is the first non-empty Summary item, else the
    // first Comments item, else File "<name>": <description>; the page lists every item but
    // Summary, in file order, each under a heading of its name, then <hr>.
    const SummaryCase cases[] = {
        {"Comments first, then Summary",
         "<item name=\"Comments\">C</item><item name=\"Summary\">S</item>", u"S",
         u"<h2>Additional information</h2>\r\n<h3>Comments</h3><p>C</p><hr>"},
        {"Summary first, then Comments",
         "<item name=\"Summary\">S</item><item name=\"Comments\">C</item>", u"S",
         u"<h2>Additional information</h2>\r\n<h3>Comments</h3><p>C</p><hr>"},
        {"only Comments: the first one",
         "<item name=\"Comments\">C1</item>" + note + "<item name=\"Comments\">C2</item>", u"C1",
         u"<h2>Additional information</h2>\r\n<h3>Comments</h3><p>C1</p>\r\n<h3>Notes</h3><p>N</p>"
         u"\r\n<h3>Comments</h3><p>C2</p><hr>"},
        {"an empty Summary lets a later Comments in",
         "<item name=\"Summary\"></item><item name=\"Comments\">C</item>", u"C",
         u"<h2>Additional information</h2>\r\n<h3>Comments</h3><p>C</p><hr>"},
        {"headings compare exactly", "<item name=\"summary\">s</item>",
         u"File \"summary.xml\": Tiny grammar",
         u"<h2>Additional information</h2>\r\n<h3>summary</h3><p>s</p><hr>"},
        {"neither: the file and its description", note, u"File \"summary.xml\": Tiny grammar",
         u"<h2>Additional information</h2>\r\n<h3>Notes</h3><p>N</p><hr>"},
        {"no extra information at all", "", u"File \"summary.xml\": Tiny grammar", u""},
    };
    for (const SummaryCase& c : cases) {
        // No extrainfo element at all when the case's text is empty, which gives an empty page.
        const std::string info =
            c.extrainfo.empty() ? "" : "<extrainfo>" + c.extrainfo + "</extrainfo>";
        // The file is named summary.xml because a summary without Summary or Comments names the
        // file; the description comes from the file header.
        const Object root = open(document("<file><description>Tiny grammar</description></file>" +
                                          language("Alpha", info)),
                                 "summary.xml");
        const Object lang = root.getObject(u"Item", {Arg(int32_t{0})});
        EXPECT_EQ(toUtf8(lang.get(u"summary").toString()), toUtf8(c.summary)) << c.name;
        EXPECT_EQ(toUtf8(lang.get(u"HTML").toString()), toUtf8(c.html)) << c.name;
    }
}

// Editors re-indent a definition: an entry's text is the whole text of its element, the blank
// lines around it are layout, and the line breaks within it stay in that one entry.
TEST_F(XmlObjectModel, ExtraInformationWrittenOverSeveralLines) {
    // A text loses the blank lines before and after it but keeps blanks inside a line, as " S\tT "
    // shows; a text of blank lines only is empty and lets the next Comments be the summary.
    const SummaryCase cases[] = {
        {"a text over two lines", "<item name=\"History\">Old\nand new</item>",
         u"File \"lines.xml\": Tiny grammar",
         u"<h2>Additional information</h2>\r\n<h3>History</h3><p>Old\nand new</p><hr>"},
        {"a Summary on lines of its own", "\n  <item name=\"Summary\">\nShort text\n</item>\n",
         u"Short text", u"<h2>Additional information</h2><hr>"},
        {"indented, with blank lines around",
         "<item name=\"Comments\">\n\n      First line\n      second line\n  \n    </item>",
         u"      First line\n      second line",
         u"<h2>Additional information</h2>\r\n<h3>Comments</h3><p>      First line\n      second "
         u"line</p><hr>"},
        {"blanks within one line stay", "<item name=\"Summary\"> S\tT </item>", u" S\tT ",
         u"<h2>Additional information</h2><hr>"},
        {"only blank lines: an empty text",
         "<item name=\"Summary\">\n   \n</item><item name=\"Comments\">C</item>", u"C",
         u"<h2>Additional information</h2>\r\n<h3>Comments</h3><p>C</p><hr>"},
    };
    for (const SummaryCase& c : cases) {
        const Object root =
            open(document("<file><description>Tiny grammar</description></file>" +
                          language("Alpha", "<extrainfo>" + c.extrainfo + "</extrainfo>")),
                 "lines.xml");
        const Object lang = root.getObject(u"Item", {Arg(int32_t{0})});
        EXPECT_EQ(toUtf8(lang.get(u"summary").toString()), toUtf8(c.summary)) << c.name;
        EXPECT_EQ(toUtf8(lang.get(u"HTML").toString()), toUtf8(c.html)) << c.name;
    }
}

// Name, status and its percentage, the speaker numbers and the parser version are reported by no
// member: one of them that does not parse costs the language nothing.
TEST_F(XmlObjectModel, UnreportedInformationThatDoesNotParseIsPassedOver) {
    const struct {
        const char* name;
        std::string info;
    } cases[] = {
        {"status without a percentage", "<status>complete</status>"},
        {"status percentage that is no number", "<status percentage=\"most\">x</status>"},
        {"speakers that are no number", "<speakers><s>many</s><s type=\"l2\">1 000</s></speakers>"},
        {"parser without a version", "<parser/>"},
        {"parser version part that is no number",
         "<parser><version><major>1</major><minor>x</minor></version></parser>"},
    };
    for (const auto& c : cases) {
        const Object root = open(document(
            language("Alpha", "<code>alp</code>" + c.info + "<books><b author=\"A\">T</b></books>",
                     kWords)));
        // The try turns an exception from any member into a failure that names the case, so the
        // remaining cases still run.
        try {
            const Object lang = root.getObject(u"Item", {Arg(int32_t{0})});
            EXPECT_EQ(lang.get(u"Name").toString(), u"Alpha") << c.name;
            EXPECT_EQ(lang.get(u"silcode").toString(), u"alp") << c.name;
            // Books come after those fields, parts of speech after everything.
            EXPECT_EQ(lang.getObject(u"References").get(u"Count").toInt(), 1) << c.name;
            EXPECT_EQ(lang.getObject(u"PartsOfSpeech").get(u"Count").toInt(), 2) << c.name;
        } catch (const AutomationError& e) {
            ADD_FAILURE() << c.name << ": " << e.what();
        }
    }
}

TEST_F(XmlObjectModel, ElementWithTooManyAttributesIsRefusedNamingItsLine) {
    std::string attributes;
    // 257 attributes on one element, one more than the limit the message names.
    for (int i = 0; i < 257; ++i) attributes += " a" + std::to_string(i) + "=\"1\"";
    const std::string xml = "<?xml version=\"1.0\"?>\n<languages>\n<language" + attributes +
                            "><info><name>Alpha</name></info></language>\n</languages>\n";
    const std::string path = (scratch_ / "wide.xml").string();
    EXPECT_EQ(failureOf([&] { open(xml, "wide.xml"); }),
              path + ":3: An element has more attributes than the limit of 256");
}

TEST_F(XmlObjectModel, CopyrightNamesTheAuthor) {
    struct Case {
        const char* name;
        std::string file;
        const char16_t* copyright;
    };
    // The answer has four TAB-separated fields: an empty first one, the name, the e-mail and the
    // web address; the name is first and last name joined by one blank whenever either exists, so
    // "First" alone gives "First " and no names give "".
    const Case cases[] = {
        {"first and last name",
         "<file><creator><firstname>Ana</firstname><lastname>Lopez</lastname><email>a@x</email>"
         "<web>w.x</web></creator></file>",
         u"\tAna Lopez\ta@x\tw.x"},
        {"first name only keeps the blank",
         "<file><creator><firstname>First</firstname></creator></file>", u"\tFirst \t\t"},
        {"last name only", "<file><creator><lastname>Last</lastname></creator></file>",
         u"\t Last\t\t"},
        {"no names: an empty field, not a blank",
         "<file><creator><email>me@x</email></creator></file>", u"\t\tme@x\t"},
        {"no file header", "", u"\t\t\t"},
    };
    for (const Case& c : cases) {
        const Object root = open(document(c.file + language("Alpha")));
        EXPECT_EQ(toUtf8(root.get(u"Copyright").toString()), toUtf8(c.copyright)) << c.name;
    }
}

// ---------------------------------------------------------------- pictures

struct PictureCase {
    const char* name;
    std::string pictures;                      ///< the children of info/picture
    bool trailingSlash;                        ///< whether htmldir ends with "/"
    const char16_t* html;                      ///< the language's HTML
    std::map<std::string, std::string> files;  ///< files written, relative to the scratch folder
    std::vector<std::string> folders;  ///< folders made first, where a careless join would write
};

TEST_F(XmlObjectModel, PicturesAreWrittenIntoTheHtmlFolder) {
    // A flag item takes no picture number: in the first case the GIF after it is xmlverb0 and the
    // JPEG xmlverb1.
    const std::string flag = "<item type=\"flag\">" + kBmpHex + "</item>";
    const std::string dot = "<item format=\"gif\" description=\"Dot\">" + kGifHex + "</item>";
    // Pictures are numbered by their place among the non-flag items and written as
    // xmlverb<number>.<format in lower case>; a skipped picture keeps its number, so the dot that
    // follows "/../../up" becomes xmlverb1.gif.
    const PictureCase cases[] = {
        {"gif and jpg beside a flag",
         flag + dot + "<item format=\"jpg\" description=\"Grey\">" + kJpegHex + "</item>",
         true,
         u"<h2>Images</h2><p><img src=\"xmlverb0.gif\"><br>Dot</p>"
         u"<p><img src=\"xmlverb1.jpg\"><br>Grey</p><hr>",
         {{"html/xmlverb0.gif", kGifHex}, {"html/xmlverb1.jpg", kJpegHex}},
         {}},
        {"format in upper case",
         "<item format=\"GIF\" description=\"Dot\">" + kGifHex + "</item>",
         true,
         u"<h2>Images</h2><p><img src=\"xmlverb0.gif\"><br>Dot</p><hr>",
         {{"html/xmlverb0.gif", kGifHex}},
         {}},
        // A format that names a path would put the file elsewhere than the html folder (with
        // the folders made here, "/../../up" would land beside it): such pictures are left
        // out, and the others keep their numbers.
        {"formats that name a path are skipped",
         "<item format=\"/../../up\" description=\"Up\">" + kBmpHex + "</item>" + dot +
             "<item format=\"a/b\" description=\"Down\">" + kBmpHex + "</item>" +
             "<item format=\"../x\" description=\"Back\">" + kBmpHex + "</item>",
         true,
         u"<h2>Images</h2><p><img src=\"xmlverb1.gif\"><br>Dot</p><hr>",
         {{"html/xmlverb1.gif", kGifHex}},
         {"html/xmlverb0.", "html/xmlverb2.a", "html/xmlverb3..."}},
        {"htmldir without a trailing slash gets one",
         dot,
         false,
         u"<h2>Images</h2><p><img src=\"xmlverb0.gif\"><br>Dot</p><hr>",
         {{"html/xmlverb0.gif", kGifHex}},
         {}},
        {"a flag alone is no picture", flag, true, u"", {}, {}},
    };
    for (const PictureCase& c : cases) {
        const fs::path file = write(
            "pictures.xml", document(language("Alpha", "<picture>" + c.pictures + "</picture>")));
        // The folders are made before the root opens the file, so a format that names a path would
        // find them in place and could write through them.
        for (const std::string& made : c.folders) fs::create_directories(scratch_ / made);
        std::string folder = html_.string();
        if (c.trailingSlash) folder += "/";
        std::u16string html;
        {
            Object root = createObject(u"lexmon5xml.languages");
            root.put(u"htmldir", Arg(toUtf16(folder)));
            root.put(u"stringdata", Arg(toUtf16(file.string())));
            html = root.getObject(u"Item", {Arg(int32_t{0})}).get(u"HTML").toString();
        }
        EXPECT_EQ(toUtf8(html), toUtf8(c.html)) << c.name;

        std::set<std::string> written;
        // Lists every regular file under scratch except the definition itself and the registry
        // folder, whose subtree is skipped; the set must equal the expected pictures, so a file
        // written anywhere else fails the case.
        for (auto it = fs::recursive_directory_iterator(scratch_);
             it != fs::recursive_directory_iterator(); ++it) {
            if (it->path() == scratch_ / "registry") {
                it.disable_recursion_pending();
                continue;
            }
            if (!it->is_regular_file() || it->path() == file) continue;
            written.insert(fs::relative(it->path(), scratch_).string());
        }
        std::set<std::string> expected;
        for (const auto& [name, hex] : c.files) {
            expected.insert(name);
            EXPECT_EQ(readBytes(scratch_ / name), fromHex(hex)) << c.name << ": " << name;
        }
        EXPECT_EQ(written, expected) << c.name << ": files written";
        // Each case removes what it wrote and the folders it made, so the next case starts from an
        // empty html folder and its file set is its own.
        for (const std::string& name : written) fs::remove(scratch_ / name);
        for (const std::string& made : c.folders) fs::remove_all(scratch_ / made);
    }
}

/// hex cut into lines of `width` digits, each line after the first led by `separator`.
std::string wrapped(const std::string& hex, std::size_t width, const std::string& separator) {
    // Example: wrapped("abcdef", 4, "-") gives "abcd-ef". width must be above zero; with 0 the
    // position never moves and the loop never ends.
    std::string text;
    for (std::size_t at = 0; at < hex.size(); at += width) {
        if (at > 0) text += separator;
        text += hex.substr(at, width);
    }
    return text;
}

// Editors re-indent a definition and wrap the long hex of its pictures over lines.
TEST_F(XmlObjectModel, PictureHexWrappedOverLines) {
    const struct {
        const char* name;
        std::string separator;
    } cases[] = {
        {"lines indented by blanks", "\n        "},
        {"lines indented by tabs, CR LF", "\r\n\t\t"},
        {"blanks within a line", " "},
    };
    for (const auto& c : cases) {
        // The flag hex is cut every 40 digits and the GIF hex every 16, with the case's separator
        // between the pieces and more indentation around the items.
        const Object root = open(document(language(
            "Alpha", "<picture>\n  <item type=\"flag\">\n    " + wrapped(kBmpHex, 40, c.separator) +
                         "\n  </item>\n  <item format=\"gif\" description=\"Dot\">" +
                         wrapped(kGifHex, 16, c.separator) + "</item>\n</picture>")));
        try {
            const Object lang = root.getObject(u"Item", {Arg(int32_t{0})});
            // flagimage answers a file path; the flag read back from it must have a full header,
            // checked by its size, and the width at offset 18.
            const std::vector<uint8_t> flag = readBytes(toUtf8(lang.get(u"flagimage").toString()));
            ASSERT_GE(flag.size(), 26u) << c.name;
            EXPECT_EQ(littleEndian(flag, 18), 4u) << c.name << ": flag width";
            EXPECT_EQ(toUtf8(lang.get(u"HTML").toString()),
                      "<h2>Images</h2><p><img src=\"xmlverb0.gif\"><br>Dot</p><hr>")
                << c.name;
            EXPECT_EQ(readBytes(html_ / "xmlverb0.gif"), fromHex(kGifHex)) << c.name;
        } catch (const AutomationError& e) {
            ADD_FAILURE() << c.name << ": " << e.what();
        }
    }
}

// The page asks for its pictures on every read, and the desktop program reads it on every open
// of a file: a picture already in the folder as it is gets no write (and so no sync to disk).
TEST_F(XmlObjectModel, PicturesAlreadyInTheFolderAreLeftAsTheyAre) {
    const fs::path picture = html_ / "xmlverb0.gif";
    const fs::path elsewhere = scratch_ / "elsewhere.gif";
    const std::vector<uint8_t> dot = fromHex(kGifHex);
    // Writes the bytes in binary, replacing any file at that path.
    const auto put = [](const fs::path& file, const std::vector<uint8_t>& bytes) {
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    };
    // The last byte is swapped for another value, so the file has the GIF's length but not all of
    // its bytes.
    const std::vector<uint8_t> sameSize = fromHex(kGifHex.substr(0, kGifHex.size() - 2) + "3c");
    // The picture's bytes followed by one zero byte more.
    const std::vector<uint8_t> longer = fromHex(kGifHex + "00");
    const struct {
        const char* name;
        std::function<void()> before;
        bool kept;  ///< the file before is the file after
    } cases[] = {
        {"no file yet", [] {}, false},
        {"the same bytes", [&] { put(picture, dot); }, true},
        {"other bytes of the same size", [&] { put(picture, sameSize); }, false},
        {"the same bytes and more", [&] { put(picture, longer); }, false},
        {"a link to the same bytes",
         [&] {
             // The picture path becomes a link to a file with the same bytes; afterwards the path
             // must hold a regular file and the target must still hold those bytes.
             put(elsewhere, dot);
             fs::create_symlink(elsewhere, picture);
         },
         false},
    };
    const std::string xml =
        document(language("Alpha", "<picture><item format=\"gif\" description=\"Dot\">" + kGifHex +
                                       "</item></picture>"));
    // lstat looks at the path itself, so a link is seen as the link and not its target; the inode
    // and the modification second together change when the file is replaced, or rewritten after
    // its time was set back.
    const auto stamp = [&] {
        struct stat st {};
        EXPECT_EQ(::lstat(picture.c_str(), &st), 0);
        return std::pair(st.st_ino, st.st_mtim.tv_sec);
    };
    // 400 days back: a file given this time shows any later write as a new modification second,
    // even within the second of the set-up.
    const fs::file_time_type past = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    for (const auto& c : cases) {
        // Each case starts with neither file, then its before step makes the ones it needs.
        fs::remove(picture);
        fs::remove(elsewhere);
        c.before();
        if (fs::exists(picture)) fs::last_write_time(picture, past);
        // With no picture yet, before is a pair of zeros, which no stamp of a written file equals,
        // so that case reports not kept.
        const auto before =
            fs::exists(fs::symlink_status(picture)) ? stamp() : std::pair(ino_t{}, time_t{});
        const Object root = open(xml);
        const Object lang = root.getObject(u"Item", {Arg(int32_t{0})});
        EXPECT_EQ(toUtf8(lang.get(u"HTML").toString()),
                  "<h2>Images</h2><p><img src=\"xmlverb0.gif\"><br>Dot</p><hr>")
            << c.name;
        // Even where a link stood, the path must now be a regular file with the picture's bytes.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(picture))) << c.name;
        EXPECT_EQ(readBytes(picture), dot) << c.name;
        const auto first = stamp();
        EXPECT_EQ(first == before, c.kept) << c.name;
        if (fs::exists(elsewhere)) {
            EXPECT_EQ(readBytes(elsewhere), dot) << c.name << ": link target";
        }

        // Later reads, by this root and by the next one made for the same file, write nothing.
        fs::last_write_time(picture, past);
        // The time was set back again just before, so any write by the reads below would move the
        // stamp.
        const auto written = stamp();
        lang.get(u"HTML");
        open(xml).getObject(u"Item", {Arg(int32_t{0})}).get(u"HTML");
        EXPECT_EQ(stamp(), written) << c.name << ": a later read wrote the picture again";
    }
}

// ---------------------------------------------------------------- language object

TEST_F(XmlObjectModel, FlagImagesAreBitmapFilesInTheHtmlFolder) {
    const Object root = open(document(
        language("Alpha", "<picture><item type=\"flag\">" + kBmpHex + "</item></picture>")));
    const Object lang = root.getObject(u"Item", {Arg(int32_t{0})});
    const std::u16string first = lang.get(u"flagimage").toString();
    const std::u16string second = lang.get(u"flagimage").toString();
    EXPECT_NE(first, second) << "each read writes a file of its own";
    for (const std::u16string& path : {first, second}) {
        const fs::path file(toUtf8(path));
        SCOPED_TRACE(file.string());
        // The file lies directly in the html folder given as htmldir.
        EXPECT_EQ(file.parent_path(), html_);
        const std::string name = file.filename().string();
        ASSERT_TRUE(name.starts_with("parlan5") && name.ends_with(".$$$"));
        // Cuts "parlan5" (7 characters) off the front and ".$$$" (4) off the end: "parlan512.$$$"
        // has 13 characters, so substr(7, 2) gives "12".
        const int number = std::stoi(name.substr(7, name.size() - 11));
        EXPECT_GE(number, 0);
        EXPECT_LE(number, 1233);
        const std::vector<uint8_t> bytes = readBytes(file);
        ASSERT_GE(bytes.size(), 26u);
        EXPECT_EQ(bytes[0], 'B');
        EXPECT_EQ(bytes[1], 'M');
        // The size field at offset 2 must equal the file's length, so the file holds the whole
        // bitmap.
        EXPECT_EQ(littleEndian(bytes, 2), bytes.size()) << "file size in the header";
        EXPECT_EQ(littleEndian(bytes, 18), 4u) << "width";
        // The height is compared as an absolute value, so either sign of the stored height passes.
        EXPECT_EQ(std::abs(static_cast<int32_t>(littleEndian(bytes, 22))), 3) << "height";
    }
}

TEST_F(XmlObjectModel, FlagImageWithoutAFlagWritesNothing) {
    const Object root = open(document(language("Alpha")));
    const Object lang = root.getObject(u"Item", {Arg(int32_t{0})});
    EXPECT_EQ(lang.get(u"flagimage").toString(), u"");
    // No flag means no file of any kind in the html folder.
    EXPECT_TRUE(fs::is_empty(html_));
}

TEST_F(XmlObjectModel, FlagImageCreatesTheDataFolderWhenNoFolderExists) {
    // The engine data folder beside the library; the test may remove it only if it made it.
    const fs::path data = binDir() / "Lexmon5xml";
    // Recorded before the root opens, since reading flagimage may make the folder.
    const bool existed = fs::exists(data);
    const fs::path missing = scratch_ / "missing";
    const Object root =
        open(document(language("Alpha")), "language.xml", toUtf16(missing.string() + "/"));
    const Object lang = root.getObject(u"Item", {Arg(int32_t{0})});
    EXPECT_EQ(lang.get(u"flagimage").toString(), u"");
    // The html folder given does not exist and must stay that way, while flagimage still answers.
    EXPECT_FALSE(fs::exists(missing)) << "the html folder is not created";
    if (existed) {
        // If the folder was there before, its creation cannot be seen; the checks above still
        // count.
        GTEST_SKIP() << data.string() << " existed before the test: its creation was not seen";
    }
    EXPECT_TRUE(fs::is_directory(data));
    EXPECT_TRUE(fs::is_empty(data)) << "no flag, no file";
    // fs::remove takes only an empty directory, which the check before asked for.
    fs::remove(data);
}

struct DateCase {
    const char* name;
    std::string file;  ///< the children of the file header; no header when empty
    std::string info;  ///< date elements of the language's info
    double date;       ///< the expected date; 0 stands for today
};

TEST_F(XmlObjectModel, DateIsTheNewestOfFourDates) {
    const std::string languageDates = "<created>1.1.2000</created><modified>2.2.2001</modified>";
    // Dates are read as day.month.year, with or without leading zeros; other spellings are passed
    // over, and the newest of header created, header modified, language created and language
    // modified wins. 2.2.2001 is 36892 days to 1 January 2001 plus 32, 36924; 7.7.2007 is 39270.
    const DateCase cases[] = {
        {"header modified later than the language dates", "<modified>5.3.2004</modified>",
         languageDates, 38051.0},
        {"leading zeros", "<modified>05.03.2004</modified>", languageDates, 38051.0},
        {"header date in another format is skipped", "<modified>2004-03-05</modified>",
         languageDates, 36924.0},
        {"header created is the newest", "<created>6.3.2004</created><modified>5.3.2004</modified>",
         languageDates, 38052.0},
        {"language created after modified", "<modified>1.1.2000</modified>",
         "<created>7.7.2007</created><modified>2.2.2001</modified>", 39270.0},
        {"no dates anywhere: the day of loading", "", "", 0},
    };
    for (const DateCase& c : cases) {
        const std::string header = c.file.empty() ? "" : "<file>" + c.file + "</file>";
        // before and after bracket the open, so the case of today passes even when midnight falls
        // between them.
        const double before = todayAsDate();
        const Object root = open(document(header + language("Alpha", c.info)));
        const double date = root.getObject(u"Item", {Arg(int32_t{0})}).get(u"date").toDouble();
        const double after = todayAsDate();
        if (c.date == 0) {
            EXPECT_GE(date, before) << c.name;
            EXPECT_LE(date, after) << c.name;
        } else {
            EXPECT_EQ(date, c.date) << c.name;
        }
    }
}

TEST_F(XmlObjectModel, ConstantLanguageMembers) {
    const Object root = open(document(language("Alpha", "<speakers><item>5000</item></speakers>")));
    const Object lang = root.getObject(u"Item", {Arg(int32_t{0})});
    EXPECT_FALSE(lang.get(u"isRTL").toBool());
    // A speakers element with a number still leaves population at 0.
    EXPECT_EQ(lang.get(u"population").toInt(), 0) << "speakers are not reported";
    EXPECT_EQ(lang.get(u"NLSlangid").toInt(), 0);
    EXPECT_EQ(lang.get(u"NLSsortid").toInt(), 0);
    EXPECT_EQ(lang.get(u"NLSsublangid").toInt(), 0);
    EXPECT_TRUE(lang.get(u"issorted").toBool());
}

// ---------------------------------------------------------------- collections and items

TEST_F(XmlObjectModel, PartsOfSpeechAndWords) {
    const Object root = open(document(language("Alpha", "", kWords)));
    const Object lang = prepare(root, 0);
    const Object parts = lang.getObject(u"PartsOfSpeech");
    ASSERT_EQ(parts.get(u"Count").toInt(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        // Each part of speech reports its index as its id.
        EXPECT_EQ(parts.getObject(u"Item", {Arg(i)}).get(u"id").toInt(), i);
    }
    EXPECT_EQ(parts.getObject(u"Item", {Arg(int32_t{1})}).get(u"Name").toString(), u"nouns");
    // An index past the two parts of speech gives an item with an empty name, not a failure.
    EXPECT_EQ(parts.getObject(u"Item", {Arg(int32_t{2})}).get(u"Name").toString(), u"");

    const Object words = parts.getObject(u"Item", {Arg(int32_t{0})}).getObject(u"Words");
    // The words come back sorted, amar, cantar, odiar, zanjar, though kWords stores them as
    // zanjar, amar, cantar, odiar.
    ASSERT_EQ(words.get(u"Count").toInt(), 4);
    struct Case {
        const char* name;
        int32_t index;
        const char16_t* word;
        int32_t ty;
        bool isCommon;
    };
    // odiar's stored type -2 is reported as ty 2 with IsCommon false; every other word is common.
    const Case cases[] = {
        {"first word in dictionary order", 0, u"amar", 1, true},
        {"word with a tense mask", 1, u"cantar", 1, true},
        {"negative type: its absolute value, not common", 2, u"odiar", 2, false},
        {"last word", 3, u"zanjar", 1, true},
    };
    for (const Case& c : cases) {
        const Object word = words.getObject(u"Item", {Arg(c.index)});
        EXPECT_EQ(toUtf8(word.get(u"Name").toString()), toUtf8(c.word)) << c.name;
        EXPECT_EQ(toUtf8(word.get(u"NameW").toString()), toUtf8(c.word)) << c.name;
        EXPECT_EQ(word.get(u"ty").toInt(), c.ty) << c.name;
        EXPECT_EQ(word.get(u"IsCommon").toBool(), c.isCommon) << c.name;
    }
    // Item(Count) still gives an object, and its names are empty.
    const Object beyond = words.getObject(u"Item", {Arg(int32_t{4})});
    EXPECT_EQ(beyond.get(u"Name").toString(), u"") << "Item(Count) is made, its name empty";
    EXPECT_EQ(beyond.get(u"NameW").toString(), u"");
}

TEST_F(XmlObjectModel, PartOfSpeechSelection) {
    const Object root = open(document(language("Alpha", "", kWords)));
    const Object lang = prepare(root, 0);
    const Object parts = lang.getObject(u"PartsOfSpeech");
    const Object nouns = parts.getObject(u"Item", {Arg(int32_t{1})}).getObject(u"Words");
    const Object active = lang.getObject(u"ActiveWord");

    // partofspeechid only names the part of speech: the verbs stay loaded.
    active.put(u"partofspeechid", Arg(int32_t{1}));
    EXPECT_EQ(nouns.getObject(u"Item", {Arg(int32_t{0})}).get(u"Name").toString(), u"amar");
    active.put(u"Name", Arg(u"amar"));
    EXPECT_EQ(active.get(u"typeid").toInt(), 1) << "looked up in the loaded verbs";

    // The word count loads the part of speech.
    EXPECT_EQ(nouns.get(u"Count").toInt(), 2);
    // Once loaded, the nouns come sorted too: casa before mesa.
    EXPECT_EQ(nouns.getObject(u"Item", {Arg(int32_t{0})}).get(u"Name").toString(), u"casa");
    active.put(u"Name", Arg(u"mesa"));
    EXPECT_EQ(active.get(u"typeid").toInt(), 1);
    // TensesRaw gives one CR LF line per tense-list line, fields split by TAB: the indent, the
    // name, then a count that is 1 for a tense and 0 for a heading in these tests, and for a tense
    // its ids.
    EXPECT_EQ(active.get(u"TensesRaw").toString(), u"0\tSingular\t1\t7|\r\n");

    // Reading a verb through its own collection switches the engine back to the verbs.
    const Object verbs = parts.getObject(u"Item", {Arg(int32_t{0})}).getObject(u"Words");
    EXPECT_EQ(verbs.getObject(u"Item", {Arg(int32_t{3})}).get(u"Name").toString(), u"zanjar");
    active.put(u"Name", Arg(u"zanjar"));
    // zanjar, with no tense mask, lists the heading and both verb tenses.
    EXPECT_EQ(active.getObject(u"TenseNames").get(u"Count").toInt(), 3);
}

// A part of speech whose load fails lists no words and selects none: nothing that another
// part of speech or language loaded before it answers for it. The word count, which loads it,
// fails each time with the file, the line and the element named; the good part of speech loads
// again afterwards as before.
TEST_F(XmlObjectModel, APartOfSpeechThatFailsToLoadIsEmpty) {
    // Changes the first place `from` occurs; the text must contain it, since std::string::replace
    // throws for a position of npos.
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    std::string withoutTenses = replaced(kWords, "<verbs", "\n<verbs");
    const std::size_t tenses = withoutTenses.find("<tenses>");
    // "</tenses>" is 9 characters long, so the erase runs from "<tenses>" to the end of its
    // closing tag.
    withoutTenses.erase(tenses, withoutTenses.find("</tenses>") + 9 - tenses);
    struct Case {
        const char* name;
        std::string alpha;  ///< the words of language 0
        std::string beta;   ///< the words of language 1; none when empty
        int32_t language;   ///< the part of speech that fails
        int32_t partOfSpeech;
        const char16_t* word;  ///< a word the failing part of speech would list or accept
        std::string message;   ///< after the file and the line
    };
    // Four cases put the fault in Beta's verbs, which Alpha shares nothing with; the last one puts
    // it in Alpha's nouns, so the failing part of speech sits beside a good one of the same
    // language.
    const Case cases[] = {
        {"a tense's forms that is no number", kWords,
         replaced(kWords, "<item id=\"4\" forms=\"2\"", "\n<item id=\"4\" forms=\"x\""), 1, 0,
         u"amar", "part of speech \"verbs\", element \"item\": 'x' is not a valid integer value"},
        {"no tenses", kWords, withoutTenses, 1, 0, u"amar",
         "part of speech \"verbs\", element \"verbs\": Node \"tenses\" not found"},
        {"an item's type that is no number", kWords,
         replaced(kWords, "<item type=\"1\">zanjar", "\n<item type=\"q\">zanjar"), 1, 0, u"amar",
         "part of speech \"verbs\", element \"item\": 'q' is not a valid integer value"},
        {"a step without a type", kWords,
         replaced(kWords, "<item type=\"1\" tense=\"4\" command=\"clear\" mask=\"10\">",
                  "\n<item tense=\"4\" command=\"clear\" mask=\"10\">"),
         1, 0, u"amar",
         "part of speech \"verbs\", element \"item\": '' is not a valid integer value"},
        {"a noun's type that is no number, in the same language",
         replaced(kWords, "<item type=\"1\">mesa", "\n<item type=\"q\">mesa"), "", 0, 1, u"casa",
         "part of speech \"nouns\", element \"item\": 'q' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        std::string languages = language("Alpha", "", c.alpha);
        if (!c.beta.empty()) languages += language("Beta", "", c.beta);
        const Object root = open(document(languages));
        // A good part of speech is loaded and a word set first, so state left from it would show
        // in the failing one.
        Object active = activate(prepare(root, 0), u"amar");
        ASSERT_EQ(active.get(u"typeid").toInt(), 1) << c.name;

        const Object lang = root.getObject(u"Item", {Arg(c.language)});
        // partofspeechid names the failing part of speech before its count tries to load it.
        lang.getObject(u"ActiveWord").put(u"partofspeechid", Arg(c.partOfSpeech));
        const Object words = lang.getObject(u"PartsOfSpeech")
                                 .getObject(u"Item", {Arg(c.partOfSpeech)})
                                 .getObject(u"Words");
        const std::string expected = (scratch_ / "language.xml").string() + ":3: " + c.message;
        // Asked twice: a failed load is not taken as loaded, and the second count fails with the
        // same message.
        EXPECT_EQ(failureOf([&] { words.get(u"Count"); }), expected) << c.name;
        EXPECT_EQ(failureOf([&] { words.get(u"Count"); }), expected) << c.name << ", again";
        // The word list is empty: Item(0) has no name and type 0.
        const Object first = words.getObject(u"Item", {Arg(int32_t{0})});
        EXPECT_EQ(first.get(u"Name").toString(), u"") << c.name;
        EXPECT_EQ(first.get(u"ty").toInt(), 0) << c.name;
        active = activate(lang, c.word);
        // typeid -1, no word selected, as before any word is set; answers from the part of speech
        // loaded before must not show.
        EXPECT_EQ(active.get(u"typeid").toInt(), -1) << c.name;
        EXPECT_EQ(active.get(u"TensesRaw").toString(), u"") << c.name;
        EXPECT_EQ(active.getObject(u"TenseNames").get(u"Count").toInt(), 0) << c.name;

        // Selecting Alpha's verbs again loads them as before the failure.
        active = activate(prepare(root, 0), u"amar");
        EXPECT_EQ(active.get(u"typeid").toInt(), 1) << c.name << ": the good one again";
        EXPECT_EQ(active.getObject(u"TenseNames").get(u"Count").toInt(), 3) << c.name;
    }
}

// An index whose position past the first word lies beyond 32 bits is past the end like any
// other: its name is empty and its type is that of the first position past the words.
TEST_F(XmlObjectModel, AWordIndexAtTheTopOfTheRangeIsPastTheEnd) {
    const Object root = open(document(language("Alpha", "", kWords)));
    const Object words = prepare(root, 0)
                             .getObject(u"PartsOfSpeech")
                             .getObject(u"Item", {Arg(int32_t{0})})
                             .getObject(u"Words");
    ASSERT_EQ(words.get(u"Count").toInt(), 4);
    const Object past = words.getObject(u"Item", {Arg(int32_t{4})});
    const Object top = words.getObject(u"Item", {Arg(int32_t{2147483647})});
    EXPECT_EQ(top.get(u"Name").toString(), u"");
    EXPECT_EQ(top.get(u"NameW").toString(), u"");
    EXPECT_EQ(top.get(u"ty").toInt(), past.get(u"ty").toInt());
    EXPECT_EQ(top.get(u"IsCommon").toBool(), past.get(u"IsCommon").toBool());
}

// Reading the type or commonness of another word while a word is active leaves the active
// word's dictionary entry alone: its tenses read afterwards are still its own.
TEST_F(XmlObjectModel, AnotherWordsTypeLeavesTheActiveWordAlone) {
    const std::string words =
        "<words><verbs published=\"yes\">"
        "<tenses><item id=\"3\" forms=\"1\">Present</item><item id=\"4\" forms=\"1\">Past</item>"
        "</tenses>"
        "<items><item type=\"1\">hablar</item><item type=\"2\">comer</item></items>"
        "<code>"
        "<item type=\"1\" tense=\"3\" command=\"clear\">%root%o</item>"
        "<item type=\"1\" tense=\"4\" command=\"clear\">%root%e</item>"
        "<item type=\"2\" tense=\"3\" command=\"clear\">%root%i</item>"
        "<item type=\"2\" tense=\"4\" command=\"clear\">%root%u</item>"
        "</code><rules><check><item>*</item></check></rules></verbs></words>";
    // The index goes straight to TenseNames and then to Tenses, and each answer is taken as a
    // dispatch object.
    const auto html = [](const Object& active, int32_t entry) {
        const Object line = Object(active.get(u"TenseNames", {Arg(entry)}).toDispatch());
        return Object(line.get(u"Tenses", {Arg(int32_t{0})}).toDispatch()).get(u"HTML").toString();
    };
    struct Case {
        const char* name;
        std::function<int32_t(const Object& word)> read;
        int32_t answer;  ///< what comer answers
    };
    const Case cases[] = {
        {"ty", [](const Object& word) { return word.get(u"ty").toInt(); }, 2},
        {"IsCommon", [](const Object& word) { return word.get(u"IsCommon").toBool() ? 1 : 0; }, 1},
    };
    for (const Case& c : cases) {
        const Object root = open(document(language("Alpha", "", words)));
        const Object lang = prepare(root, 0);
        // Under the check rule "*" the whole word is the root, so hablar's Past reads hablare.
        const std::u16string past = html(activate(lang, u"hablar"), 1);
        ASSERT_NE(past.find(u"hablare"), std::u16string::npos) << c.name << ": " << toUtf8(past);

        // Setting comer and then hablar again makes the active word's entry be looked up anew
        // before the other word's member is read.
        activate(lang, u"comer");
        const Object active = activate(lang, u"hablar");
        EXPECT_NE(html(active, 0).find(u"hablaro"), std::u16string::npos) << c.name;
        // The word list is sorted, so Item(0) is comer.
        const Object comer = lang.getObject(u"PartsOfSpeech")
                                 .getObject(u"Item", {Arg(int32_t{0})})
                                 .getObject(u"Words")
                                 .getObject(u"Item", {Arg(int32_t{0})});
        ASSERT_EQ(comer.get(u"Name").toString(), u"comer") << c.name;
        EXPECT_EQ(c.read(comer), c.answer) << c.name;
        // hablar's Past, read after comer's ty or IsCommon, must still be hablar's.
        EXPECT_EQ(toUtf8(html(active, 1)), toUtf8(past)) << c.name;
        EXPECT_EQ(active.get(u"typeid").toInt(), 1) << c.name;
    }
}

// Words equal but for case: the case-blind order puts "mar" between the two entries of "Mar",
// and the lookup still takes each entry of a word by its number, exactly as written.
TEST_F(XmlObjectModel, CaseVariantsBetweenTheEntriesOfAWord) {
    const std::string words =
        "<words><verbs published=\"yes\"><tenses/>"
        "<items><item type=\"2\">Mar</item><item type=\"6\">Mar</item><item type=\"5\">mar</item>"
        "</items><code/><rules><check><item>*</item></check></rules></verbs></words>";
    const Object root = open(document(language("Alpha", "", words)));
    const Object lang = prepare(root, 0);
    struct Case {
        const char* name;
        const char16_t* word;
        int32_t typeId;
    };
    // A word is "n@text": n counts from 1 the entries spelled exactly as text, a negative n takes
    // the last, and a number past the entries gives typeid 0; a word without a number takes the
    // first entry.
    const Case cases[] = {
        {"the first entry, as no one is asked", u"Mar", 2},
        {"entry 1", u"1@Mar", 2},
        {"entry 2, after the variant", u"2@Mar", 6},
        {"no entry 3", u"3@Mar", 0},
        {"a negative number takes the last entry", u"-1@Mar", 6},
        {"the variant", u"mar", 5},
        {"the variant has one entry", u"2@mar", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(activate(lang, c.word).get(u"typeid").toInt(), c.typeId) << c.name;
    }
}

TEST_F(XmlObjectModel, BooksOfALanguage) {
    const std::string books =
        "<books>"
        "<item author=\"a\" publisher=\"c\" edition=\"d\" printplace=\"e\" printyear=\"f\" "
        "serie=\"g\" id=\"h\">b</item>"
        "<item author=\"Nebrija\" printyear=\"1492\">Gramatica</item>"
        "</books>";
    const Object root = open(
        document(language("Alpha", books) +
                 language("Beta", "<books><item edition=\"\" printyear=\"x\">t</item></books>")));
    // Alpha's books collection is taken while Alpha is selected, before Item(1) selects Beta.
    const Object alpha = root.getObject(u"Item", {Arg(int32_t{0})}).getObject(u"References");
    ASSERT_EQ(alpha.get(u"Count").toInt(), 2);
    // The collection holds a copy of the text: it keeps answering for Alpha.
    const Object beta = root.getObject(u"Item", {Arg(int32_t{1})}).getObject(u"References");
    ASSERT_EQ(beta.get(u"Count").toInt(), 1);

    struct Case {
        const char* name;
        const Object* books;
        int32_t index;
        const char16_t*
            texts[7];         ///< Author, Name, Publisher, Printplace, Booklanguage, Serie, ISBN
        std::string edition;  ///< the number, or the failure message
        std::string printYear;
    };
    // Edition and PrintYear come back as numbers, or as the failure of a text that is no number;
    // an absent attribute gives 0 for both, an empty edition too. Booklanguage reads 0 for each
    // listed book and empty past the end.
    const Case cases[] = {
        {"eight fields a to h: a zero book language before g",
         &alpha,
         0,
         {u"a", u"b", u"c", u"e", u"0", u"g", u"h"},
         "'d' is not a valid integer value",
         "'f' is not a valid integer value"},
        {"absent fields are empty, an absent edition is 0",
         &alpha,
         1,
         {u"Nebrija", u"Gramatica", u"", u"", u"0", u"", u""},
         "0",
         "1492"},
        {"index beyond the books", &alpha, 7, {u"", u"", u"", u"", u"", u"", u""}, "0", "0"},
        {"an empty edition is 0, letters in the year fail",
         &beta,
         0,
         {u"", u"t", u"", u"", u"0", u"", u""},
         "0",
         "'x' is not a valid integer value"},
    };
    const char16_t* members[7] = {u"Author",       u"Name",  u"Publisher", u"Printplace",
                                  u"Booklanguage", u"Serie", u"ISBN"};
    // Reads a number member and returns it as text, or the failure message when reading it raises
    // one.
    auto number = [](const Object& book, const char16_t* member) {
        std::string answer;
        const std::string failure =
            failureOf([&] { answer = std::to_string(book.get(member).toInt()); });
        return failure == "(no failure)" ? answer : failure;
    };
    for (const Case& c : cases) {
        const Object book = c.books->getObject(u"Item", {Arg(c.index)});
        for (int m = 0; m < 7; ++m) {
            EXPECT_EQ(toUtf8(book.get(members[m]).toString()), toUtf8(c.texts[m]))
                << c.name << ": " << toUtf8(members[m]);
        }
        EXPECT_EQ(number(book, u"Edition"), c.edition) << c.name;
        EXPECT_EQ(number(book, u"PrintYear"), c.printYear) << c.name;
    }
}

TEST_F(XmlObjectModel, CountriesWhereALanguageIsSpoken) {
    const Object root = open(document(
        language("Alpha", "<wherespoken><item>Spain</item><item>Mexico</item></wherespoken>") +
        language("Beta")));
    const Object places = root.getObject(u"Item", {Arg(int32_t{0})}).getObject(u"Wherespoken");
    ASSERT_EQ(places.get(u"Count").toInt(), 2);
    EXPECT_EQ(places.getObject(u"Item", {Arg(int32_t{0})}).get(u"Name").toString(), u"Spain");
    EXPECT_EQ(places.getObject(u"Item", {Arg(int32_t{1})}).get(u"Name").toString(), u"Mexico");
    // Item itself succeeds for an index outside the list; reading the item's Name then fails,
    // naming the index.
    for (int32_t index : {2, -1}) {
        const Object country = places.getObject(u"Item", {Arg(index)});
        EXPECT_EQ(failureOf([&] { country.get(u"Name"); }),
                  "List index out of bounds (" + std::to_string(index) + ")");
    }
    // Selecting Beta, which lists no countries, makes this collection count 0, unlike References,
    // which kept answering for Alpha.
    root.getObject(u"Item", {Arg(int32_t{1})});
    EXPECT_EQ(places.get(u"Count").toInt(), 0) << "the collection reads the selected language";
}

// A file may list very many languages, parts of speech, countries or books; opening it, the
// desktop program reads each entry by its index through the collection, as here. Each entry
// costs about the same however long the list: at these lengths a read that went through the
// whole list again for every entry would keep the test from ending.
TEST_F(XmlObjectModel, EveryEntryOfALongListIsReadByItsIndex) {
    constexpr int32_t kEntries = 100000;
    // Entry i is before + i + after with i from 0, so the entries are named prefix0, prefix1 and
    // on.
    const auto repeated = [](const std::string& before, const std::string& after) {
        std::string text;
        for (int32_t i = 0; i < kEntries; ++i) text += before + std::to_string(i) + after;
        return text;
    };
    const auto nameOfItem = [](const Object& collection, int32_t i) {
        return toUtf8(collection.getObject(u"Item", {Arg(i)}).get(u"Name").toString());
    };
    struct Case {
        const char* name;
        std::string xml;
        // The entries as the desktop program reads them: their number, then entry i's name.
        std::function<int32_t(const Object& root)> count;
        std::function<std::string(const Object& root, int32_t i)> entry;
        std::string prefix;  // entry i is named prefix + i
    };
    // Each kind is written as 100000 elements whose text, or for parts of speech whose element
    // name, is the prefix and the index: L0, p0, C0, B0 and on.
    const Case cases[] = {
        {"languages", document(repeated("<language><info><name>L", "</name></info></language>")),
         [](const Object& root) { return root.get(u"Count").toInt(); },
         [](const Object& root, int32_t i) {
             return toUtf8(root.getObject(u"item", {Arg::byRef(i)}).get(u"name").toString());
         },
         "L"},
        {"parts of speech",
         document(language("Alpha", "",
                           "<words>" + repeated("<p", " published=\"yes\"/>") + "</words>")),
         [](const Object& root) {
             return root.getObject(u"Item", {Arg(int32_t{0})})
                 .getObject(u"PartsOfSpeech")
                 .get(u"Count")
                 .toInt();
         },
         [&](const Object& root, int32_t i) {
             return nameOfItem(
                 root.getObject(u"Item", {Arg(int32_t{0})}).getObject(u"PartsOfSpeech"), i);
         },
         "p"},
        {"countries",
         document(language("Alpha", "<wherespoken>" + repeated("<c>C", "</c>") + "</wherespoken>")),
         [](const Object& root) {
             return root.getObject(u"Item", {Arg(int32_t{0})})
                 .getObject(u"wherespoken")
                 .get(u"count")
                 .toInt();
         },
         [&](const Object& root, int32_t i) {
             return nameOfItem(root.getObject(u"Item", {Arg(int32_t{0})}).getObject(u"wherespoken"),
                               i);
         },
         "C"},
        {"books", document(language("Alpha", "<books>" + repeated("<b>B", "</b>") + "</books>")),
         [](const Object& root) {
             return root.getObject(u"Item", {Arg(int32_t{0})})
                 .getObject(u"references")
                 .get(u"count")
                 .toInt();
         },
         [](const Object& root, int32_t i) {
             // The index goes to the collection property, which hands it to its item.
             return toUtf8(root.getObject(u"Item", {Arg(int32_t{0})})
                               .getObject(u"references", {Arg(i)})
                               .get(u"Name")
                               .toString());
         },
         "B"},
    };
    for (const Case& c : cases) {
        const Object root = open(c.xml);
        ASSERT_EQ(c.count(root), kEntries) << c.name;
        int32_t wrong = 0;
        std::string firstWrong;
        for (int32_t i = 0; i < kEntries; ++i) {
            const std::string name = c.entry(root, i);
            // wrong++ == 0 holds only for the first mismatch, so firstWrong keeps the first while
            // wrong counts them all.
            if (name != c.prefix + std::to_string(i) && wrong++ == 0)
                firstWrong = std::to_string(i) + ": " + name;
        }
        EXPECT_EQ(wrong, 0) << c.name << ", first " << firstWrong;
    }
}

TEST_F(XmlObjectModel, SameTypesAndRelatedWordsAreEmpty) {
    const Object root = open(document(language("Alpha", "", kWords)));
    const Object active = activate(prepare(root, 0), u"amar");
    ASSERT_EQ(active.get(u"typeid").toInt(), 1);
    const Object same = active.getObject(u"SameType");
    const Object related = active.getObject(u"RelatedWord");
    EXPECT_EQ(same.get(u"Count").toInt(), 0);
    EXPECT_EQ(related.get(u"Count").toInt(), 0);
    // Item(0) of an empty collection still gives an object, with empty fields.
    const Object sameItem = same.getObject(u"Item", {Arg(int32_t{0})});
    EXPECT_EQ(sameItem.get(u"Name").toString(), u"");
    EXPECT_EQ(sameItem.get(u"NameW").toString(), u"");
    const Object relatedItem = related.getObject(u"Item", {Arg(int32_t{0})});
    EXPECT_EQ(relatedItem.get(u"WordType").toInt(), 0);
    EXPECT_EQ(relatedItem.get(u"Name").toString(), u"");
    EXPECT_EQ(relatedItem.get(u"TargetLanguage").toString(), u"");
    EXPECT_EQ(active.get(u"extrainfo").toString(), u"");
}

// ---------------------------------------------------------------- active word and tenses

TEST_F(XmlObjectModel, ActiveWordBeforeAnyWord) {
    const Object root = open(document(language("Alpha", "", kWords)));
    const Object active = prepare(root, 0).getObject(u"ActiveWord");
    // typeid -1 and empty answers until a Name is set.
    EXPECT_EQ(active.get(u"typeid").toInt(), -1);
    EXPECT_EQ(active.get(u"TensesRaw").toString(), u"");
    EXPECT_EQ(active.getObject(u"TenseNames").get(u"Count").toInt(), 0);
    EXPECT_EQ(active.get(u"Name").toString(), u"");
}

TEST_F(XmlObjectModel, FoundWordListsHeadingAndTenses) {
    const Object root = open(document(language("Alpha", "", kWords)));
    const Object active = activate(prepare(root, 0), u"amar");
    EXPECT_EQ(active.get(u"typeid").toInt(), 1);
    EXPECT_TRUE(active.get(u"VerbExists").toBool());
    EXPECT_EQ(active.get(u"Name").toString(), u"amar");
    EXPECT_EQ(active.get(u"NameW").toString(), u"amar");
    // The heading has no indent attribute and reports 0; the tenses, with indent 1, report 1.
    EXPECT_EQ(toUtf8(active.get(u"TensesRaw").toString()),
              "0\tIndicative\t0\r\n1\tPresent\t1\t3|\r\n1\tPast\t1\t4|\r\n");

    const Object names = active.getObject(u"TenseNames");
    ASSERT_EQ(names.get(u"Count").toInt(), 3);
    struct Case {
        const char* name;
        int32_t index;
        int32_t indent;
        const char16_t* entry;
        const char16_t* inflections;
        int32_t tenses;
    };
    // Past the end the line reports indent -1 and a Tenses count of -1 instead of failing.
    const Case cases[] = {
        {"heading", 0, 0, u"Indicative", u"", 0},
        {"first tense", 1, 1, u"Present", u"3|", 1},
        {"second tense", 2, 1, u"Past", u"4|", 1},
        {"beyond the list: an empty line", 3, -1, u"", u"", -1},
    };
    for (const Case& c : cases) {
        const Object entry = names.getObject(u"Item", {Arg(c.index)});
        EXPECT_EQ(entry.get(u"indent").toInt(), c.indent) << c.name;
        EXPECT_EQ(toUtf8(entry.get(u"Name").toString()), toUtf8(c.entry)) << c.name;
        EXPECT_EQ(toUtf8(entry.get(u"Inflections").toString()), toUtf8(c.inflections)) << c.name;
        EXPECT_EQ(entry.getObject(u"Tenses").get(u"Count").toInt(), c.tenses) << c.name;
    }

    // An index given to TenseNames reaches the collection's Item, and one given to Tenses its
    // Item in turn.
    const Object present = Object(active.get(u"TenseNames", {Arg(int32_t{1})}).toDispatch());
    EXPECT_EQ(present.get(u"Name").toString(), u"Present");
    const Object tense = Object(present.get(u"Tenses", {Arg(int32_t{0})}).toDispatch());
    // Under the check rule "*" %root% is the whole word: yo amar and tu amars; column 0 gets the
    // pronoun class, column 1 normal.
    const std::u16string table = std::u16string(kTableTag) + u"<tr>" +
                                 cell(u"<span class=pronoun>yo</span>") +
                                 cell(u"<span class=normal>amar</span>") + u"</tr>\r\n<tr>" +
                                 cell(u"<span class=pronoun>tu</span>") +
                                 cell(u"<span class=normal>amars</span>") + u"</tr>\r\n</table>";
    EXPECT_EQ(toUtf8(tense.get(u"HTML").toString()), toUtf8(table));

    // A tense line has one tense and a heading none; asking past them fails with the message of an
    // empty text read as an integer.
    EXPECT_EQ(failureOf([&] { present.getObject(u"Tenses").get(u"Item", {Arg(int32_t{1})}); }),
              "'' is not a valid integer value")
        << "a tense entry has one tense";
    const Object heading = names.getObject(u"Item", {Arg(int32_t{0})});
    EXPECT_EQ(failureOf([&] { heading.getObject(u"Tenses").get(u"Item", {Arg(int32_t{0})}); }),
              "'' is not a valid integer value")
        << "a heading has none";
}

struct TenseCase {
    const char* name;
    int32_t entry;  ///< index in the tense list of amar
    int32_t rows;
    int32_t columns;
    std::vector<std::vector<std::u16string>> cells;  ///< Col(row, column), rows from 1
    std::u16string html;
};

TEST_F(XmlObjectModel, TenseRowsCellsAndTables) {
    const Object root = open(document(language("Alpha", "", kWords)));
    const Object active = activate(prepare(root, 0), u"amar");
    const std::u16string empty = u"<span class=normal></span>";
    // Tense 4's steps give one cell for the first row and three for the second; ColCount is the
    // widest row, and the cells a row lacks read as empty text and still get the normal class.
    const TenseCase cases[] = {
        {"two rows of two cells",
         1,
         2,
         2,
         {{u"yo", u"amar"}, {u"tu", u"amars"}},
         std::u16string(kTableTag) + u"<tr>" + cell(u"<span class=pronoun>yo</span>") +
             cell(u"<span class=normal>amar</span>") + u"</tr>\r\n<tr>" +
             cell(u"<span class=pronoun>tu</span>") + cell(u"<span class=normal>amars</span>") +
             u"</tr>\r\n</table>"},
        {"ragged rows are padded to the widest",
         2,
         2,
         3,
         {{u"x", u"", u""}, {u"p", u"q", u"amar"}},
         std::u16string(kTableTag) + u"<tr>" + cell(u"<span class=pronoun>x</span>") + cell(empty) +
             cell(empty) + u"</tr>\r\n<tr>" + cell(u"<span class=pronoun>p</span>") +
             cell(u"<span class=normal>q</span>") + cell(u"<span class=normal>amar</span>") +
             u"</tr>\r\n</table>"},
    };
    for (const TenseCase& c : cases) {
        const Object tense = active.getObject(u"TenseNames")
                                 .getObject(u"Item", {Arg(c.entry)})
                                 .getObject(u"Tenses")
                                 .getObject(u"Item", {Arg(int32_t{0})});
        EXPECT_EQ(tense.get(u"Count").toInt(), c.rows) << c.name;
        EXPECT_EQ(tense.get(u"ColCount").toInt(), c.columns) << c.name;
        for (int32_t row = 1; row <= c.rows; ++row) {
            for (int32_t column = 0; column < c.columns; ++column) {
                const std::u16string& want =
                    c.cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column)];
                EXPECT_EQ(toUtf8(tense.get(u"Col", {Arg(row), Arg(column)}).toString()),
                          toUtf8(want))
                    << c.name << ", row " << row << ", column " << column;
                // Column 0 always gets the pronoun class, every other column normal, for these
                // regular forms.
                const std::u16string span = column == 0
                                                ? u"<span class=pronoun>" + want + u"</span>"
                                                : u"<span class=normal>" + want + u"</span>";
                EXPECT_EQ(toUtf8(tense.get(u"ColHTML", {Arg(row), Arg(column)}).toString()),
                          toUtf8(span))
                    << c.name << ", row " << row << ", column " << column;
            }
        }
        // A row past the last reads as empty text instead of failing.
        EXPECT_EQ(tense.get(u"Col", {Arg(c.rows + 1), Arg(int32_t{0})}).toString(), u"")
            << c.name << ": a row past the last";
        EXPECT_EQ(toUtf8(tense.get(u"HTML").toString()), toUtf8(c.html)) << c.name;
    }
}

// A tense whose steps fail answers with the failure every time it is asked, not with the text of
// the tense asked before it, and the tenses around it are unharmed.
TEST_F(XmlObjectModel, ATenseThatFailsIsNotAnsweredFromTheLastTense) {
    const std::string words =
        "<words><verbs published=\"yes\">"
        "<tenses><item id=\"3\" forms=\"1\">Present</item>"
        "<item id=\"4\" forms=\"1\">Broken</item></tenses>"
        "<items><item type=\"1\">amar</item></items>"
        "<code><item type=\"1\" tense=\"3\" command=\"clear\">yo%tab%%root%o</item>"
        "<item type=\"1\" tense=\"4\" command=\"clear\">%root[x]%</item></code>"
        "<rules><check><item replace=\"1\">*{ar:}</item></check></rules>"
        "</verbs></words>";
    // The check rule leaves "am" as the root, as the Present form amo shows; the Broken tense's
    // step fails when it runs.
    const Object root = open(document(language("Alpha", "", words)));
    const Object active = activate(prepare(root, 0), u"amar");
    const auto tense = [&](int32_t entry) {
        return active.getObject(u"TenseNames")
            .getObject(u"Item", {Arg(entry)})
            .getObject(u"Tenses")
            .getObject(u"Item", {Arg(int32_t{0})});
    };
    const std::u16string present = std::u16string(kTableTag) + u"<tr>" +
                                   cell(u"<span class=pronoun>yo</span>") +
                                   cell(u"<span class=normal>amo</span>") + u"</tr>\r\n</table>";
    EXPECT_EQ(toUtf8(tense(0).get(u"HTML").toString()), toUtf8(present));
    // Two attempts: the failure must repeat instead of the second read answering with a text kept
    // from before.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        EXPECT_EQ(failureOf([&] { tense(1).get(u"HTML"); }), "'x' is not a valid integer value")
            << "attempt " << attempt;
    }
    EXPECT_EQ(toUtf8(tense(0).get(u"HTML").toString()), toUtf8(present));
}

TEST_F(XmlObjectModel, WordsTheDictionaryLacks) {
    const Object root = open(document(language("Alpha", "", kWords)));
    const Object lang = prepare(root, 0);
    struct Case {
        const char* name;
        const char16_t* word;
        bool verbExists;
    };
    const Case cases[] = {
        {"not in the word list", u"beber", false},
        {"in the word list in another case", u"AMAR", true},
    };
    for (const Case& c : cases) {
        // A found word first, so that a stale tense list would show.
        activate(lang, u"amar");
        const Object active = activate(lang, c.word);
        EXPECT_EQ(active.get(u"typeid").toInt(), 0) << c.name;
        EXPECT_EQ(active.getObject(u"TenseNames").get(u"Count").toInt(), 0) << c.name;
        EXPECT_EQ(active.get(u"TensesRaw").toString(), u"") << c.name;
        EXPECT_EQ(active.get(u"VerbExists").toBool(), c.verbExists) << c.name;
        // Name echoes the text as it was set, not a dictionary spelling.
        EXPECT_EQ(toUtf8(active.get(u"Name").toString()), toUtf8(c.word)) << c.name;
    }
}

TEST_F(XmlObjectModel, InflectionKeepsItsLineAcrossWords) {
    const Object root = open(document(language("Alpha", "", kWords)));
    const Object lang = prepare(root, 0);
    const Object active = activate(lang, u"amar");
    const Object past = active.getObject(u"TenseNames").getObject(u"Item", {Arg(int32_t{2})});

    // cantar's tense mask lets only tenses of type 1 in: Past is gone from its list.
    active.put(u"Name", Arg(u"cantar"));
    EXPECT_EQ(active.getObject(u"TenseNames").get(u"Count").toInt(), 2);
    EXPECT_EQ(past.get(u"Name").toString(), u"Past");
    EXPECT_EQ(past.get(u"indent").toInt(), 1);
    EXPECT_EQ(past.get(u"Inflections").toString(), u"4|");
    // Its tenses, though, conjugate the current word.
    const Object tense = past.getObject(u"Tenses").getObject(u"Item", {Arg(int32_t{0})});
    // Col(2,2) is the third cell of Past's second row, the %root% of "p%tab%q%tab%%root%", now
    // cantar.
    EXPECT_EQ(tense.get(u"Col", {Arg(int32_t{2}), Arg(int32_t{2})}).toString(), u"cantar");
}

// Each change of mask makes a new tense list. A line kept by an inflection object stays as it was
// while later lists put other lines at its position.
TEST_F(XmlObjectModel, KeptLineOutlivesTheListsMadeAfterIt) {
    std::string words = kWords;
    const std::string cantar = "<item type=\"1\" tensemask=\"10\">cantar</item>";
    ASSERT_NE(words.find(cantar), std::string::npos);
    // tomar, with mask 01, is added next to cantar, so the two words get lists of different lines.
    words.replace(words.find(cantar), cantar.size(),
                  cantar + "<item type=\"1\" tensemask=\"01\">tomar</item>");
    const Object root = open(document(language("Alpha", "", words)));
    const Object lang = prepare(root, 0);
    const Object active = activate(lang, u"cantar");
    const Object present = active.getObject(u"TenseNames").getObject(u"Item", {Arg(int32_t{1})});
    ASSERT_EQ(present.get(u"Name").toString(), u"Present");

    // The kept Present line is read after each word, tomar twice, and must stay Present with ids
    // 3| though the line at its position changes.
    for (const char16_t* word : {u"tomar", u"cantar", u"tomar", u"amar"}) {
        active.put(u"Name", Arg(word));
        const std::string row = parlan::text::toUtf8(word);
        if (std::u16string_view(word) == u"tomar") {
            EXPECT_EQ(active.getObject(u"TenseNames")
                          .getObject(u"Item", {Arg(int32_t{1})})
                          .get(u"Name")
                          .toString(),
                      u"Past")
                << row << ": the new list has another line there";
        }
        EXPECT_EQ(present.get(u"Name").toString(), u"Present") << row;
        EXPECT_EQ(present.get(u"indent").toInt(), 1) << row;
        EXPECT_EQ(present.get(u"Inflections").toString(), u"3|") << row;
        EXPECT_EQ(present.getObject(u"Tenses").get(u"Count").toInt(), 1) << row;
    }
}

// Words of one mask share their tense list; going back and forth between words of two masks must
// give each its own list every time.
TEST_F(XmlObjectModel, TenseListFollowsTheMaskOfEachWord) {
    const Object root = open(document(language("Alpha", "", kWords)));
    const Object lang = prepare(root, 0);
    // Each line as name/indent/ids, so two lists compare as plain string vectors.
    const auto lines = [](const Object& active) {
        std::vector<std::string> out;
        const Object names = active.getObject(u"TenseNames");
        for (int32_t i = 0; i < names.get(u"Count").toInt(); ++i) {
            const Object line = names.getObject(u"Item", {Arg(i)});
            out.push_back(toUtf8(line.get(u"Name").toString()) + "/" +
                          std::to_string(line.get(u"indent").toInt()) + "/" +
                          toUtf8(line.get(u"Inflections").toString()));
        }
        return out;
    };
    const std::vector<std::string> amar = lines(activate(lang, u"amar"));
    const std::vector<std::string> cantar = lines(activate(lang, u"cantar"));
    ASSERT_EQ(amar.size(), 3u);
    ASSERT_EQ(cantar.size(), 2u);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(lines(activate(lang, u"amar")), amar) << round;
        // zanjar has no mask, like amar, and must get the same list.
        EXPECT_EQ(lines(activate(lang, u"zanjar")), amar) << round;
        EXPECT_EQ(lines(activate(lang, u"cantar")), cantar) << round;
    }
}

// Two dialects that share a word, each with a tense list of its own, and nouns in the first.
// Setting the same word text again after the language or the part of speech changed looks it
// up in the data now selected; only a repeat on an unchanged selection may be skipped.
TEST_F(XmlObjectModel, SameWordAfterTheSelectionChanged) {
    std::string dialect = kWords;
    // ">Present<" is 9 characters; the swap gives Beta its own name for tense 3.
    dialect.replace(dialect.find(">Present<"), 9, ">Presente<");
    const Object root =
        open(document(language("Alpha", "", kWords) + language("Beta", "", dialect)));
    const std::u16string verbs = u"0\tIndicative\t0\r\n1\tPresent\t1\t3|\r\n1\tPast\t1\t4|\r\n";
    const std::u16string dialectVerbs =
        u"0\tIndicative\t0\r\n1\tPresente\t1\t3|\r\n1\tPast\t1\t4|\r\n";
    const std::u16string nouns = u"0\tSingular\t1\t7|\r\n";
    struct Step {
        const char* name;
        int32_t language;
        int32_t partOfSpeech;
        const char16_t* word;
        int32_t typeId;
        std::u16string tensesRaw;
        int32_t tenseNames;
    };
    // Steps run in order and each depends on the selection the one before left: repeating amar
    // after a change of language or part of speech must look it up again.
    const Step steps[] = {
        {"first selection", 0, 0, u"amar", 1, verbs, 3},
        {"the other dialect", 1, 0, u"amar", 1, dialectVerbs, 3},
        {"back to the first dialect", 0, 0, u"amar", 1, verbs, 3},
        {"another part of speech, which lacks the word", 0, 1, u"amar", 0, u"", 0},
        {"the same selection again", 0, 1, u"amar", 0, u"", 0},
        {"a word of that part of speech", 0, 1, u"casa", 1, nouns, 1},
        {"back to the verbs, which lack it", 0, 0, u"casa", 0, u"", 0},
        {"a verb again", 0, 0, u"amar", 1, verbs, 3},
    };
    for (const Step& step : steps) {
        const Object active = activate(prepare(root, step.language, step.partOfSpeech), step.word);
        EXPECT_EQ(active.get(u"typeid").toInt(), step.typeId) << step.name;
        EXPECT_EQ(toUtf8(active.get(u"TensesRaw").toString()), toUtf8(step.tensesRaw)) << step.name;
        EXPECT_EQ(active.getObject(u"TenseNames").get(u"Count").toInt(), step.tenseNames)
            << step.name;
    }

    // A language change forgets the lookup until a word is set again.
    const Object active = activate(prepare(root, 0), u"amar");
    // prepare on language 1 changes the selection; active then reports no word until a Name is
    // set.
    prepare(root, 1);
    EXPECT_EQ(active.get(u"typeid").toInt(), -1);
    EXPECT_EQ(active.getObject(u"TenseNames").get(u"Count").toInt(), 0);
}

TEST_F(XmlObjectModel, TwoRootsKeepTheirOwnState) {
    const fs::path other =
        write("other.xml",
              document(language(
                  "Omega", "<code>ome</code>",
                  "<words><verbs published=\"yes\"><tenses><item id=\"1\" forms=\"1\">Now</item>"
                  "</tenses><items><item type=\"1\">ir</item></items><code>"
                  "<item type=\"1\" tense=\"1\" command=\"clear\">%root%e</item></code>"
                  "<rules><check><item>*</item></check></rules></verbs></words>")));
    const Object first = open(document(language("Alpha", "<code>alp</code>", kWords) +
                                       language("Beta", "<code>bet</code>", kWords)));
    // The second root is opened with plain arguments instead of by reference, over a file of its
    // own.
    const Object second = createObject(u"lexmon5xml.languages");
    second.put(u"htmldir", Arg(toUtf16(html_.string() + "/")));
    second.put(u"stringdata", Arg(toUtf16(other.string())));

    const Object beta = prepare(first, 1);
    const Object omega = prepare(second, 0);
    const Object firstWord = activate(beta, u"amar");
    const Object secondWord = activate(omega, u"ir");

    EXPECT_EQ(first.get(u"Count").toInt(), 2);
    EXPECT_EQ(second.get(u"Count").toInt(), 1);
    EXPECT_EQ(beta.get(u"Name").toString(), u"Beta");
    EXPECT_EQ(omega.get(u"Name").toString(), u"Omega");
    EXPECT_EQ(firstWord.get(u"Name").toString(), u"amar");
    EXPECT_EQ(secondWord.get(u"Name").toString(), u"ir");
    EXPECT_EQ(firstWord.getObject(u"TenseNames").get(u"Count").toInt(), 3);
    EXPECT_EQ(secondWord.getObject(u"TenseNames").get(u"Count").toInt(), 1);
    // Now has one step with a single cell, so Col(1, 0) holds the form: the root ir followed by e.
    const Object now = Object(secondWord.get(u"TenseNames", {Arg(int32_t{0})}).toDispatch());
    EXPECT_EQ(Object(now.get(u"Tenses", {Arg(int32_t{0})}).toDispatch())
                  .get(u"Col", {Arg(int32_t{1}), Arg(int32_t{0})})
                  .toString(),
              u"ire");
    // A search on the second root finds no alp, which belongs to the first root, and must leave
    // the first root's selection alone.
    EXPECT_EQ(second.get(u"GetIndex", {Arg(u"alp")}).toInt(), -1);
    EXPECT_EQ(beta.get(u"Name").toString(), u"Beta") << "the other root's search left it alone";
    EXPECT_EQ(firstWord.get(u"typeid").toInt(), 1);
}

// ---------------------------------------------------------------- morphology

TEST_F(XmlObjectModel, MorphologyIsNotImplemented) {
    const Object root = open(document(language("Alpha", "", kWords)));
    const Object lang = root.getObject(u"Item", {Arg(int32_t{0})});
    const Object first = lang.getObject(u"Morphology");
    EXPECT_FALSE(first.get(u"IsImplemented").toBool());
    EXPECT_EQ(first.get(u"Inflection").toString(), u"");
    // PartOfSpeech and Inflection can be set although IsImplemented stays false.
    first.put(u"PartOfSpeech", Arg(int32_t{1}));
    first.put(u"Inflection", Arg(u"cantamos"));
    EXPECT_FALSE(first.get(u"IsImplemented").toBool());

    // A second Morphology object reads what the first one set.
    const Object second = lang.getObject(u"Morphology");
    EXPECT_EQ(second.get(u"Inflection").toString(), u"cantamos") << "one state per root";
    EXPECT_EQ(second.get(u"NextWord").toString(), u"");
    const Object guesses = second.getObject(u"Guesses");
    EXPECT_EQ(guesses.get(u"Count").toInt(), 0);
    // Item(0) of the empty Guesses still gives an object, with empty name and info and zero
    // numbers.
    const Object guess = guesses.getObject(u"Item", {Arg(int32_t{0})});
    EXPECT_EQ(guess.get(u"Name").toString(), u"");
    EXPECT_EQ(guess.get(u"info").toString(), u"");
    EXPECT_EQ(guess.get(u"percentage").toInt(), 0);
    EXPECT_EQ(guess.get(u"PartOfSpeech").toInt(), 0);
}

}  // namespace
