// Form cells: the form markers, the transliteration of forms and the HTML of one cell.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/xml/interpreter/step_table_html.h"
#include "engine/xml/interpreter/tense_html.h"
#include "interpreter_reference.h"
#include "interpreter_test_support.h"

namespace parlan::xml {
namespace {

using namespace std::string_literals;

using itest::Document;
using itest::Load;
using itest::MessageOf;
using itest::U;
using itest::U8;
using itest::Words;

const std::string kPlain = Document(Words("<tenses/><items/><code/>"));
// Input table: "sh" is the Cyrillic sha; native table: "a" is alpha, "y" is upsilon.
const std::string kTables =
    Document(Words("<tenses/><items/><code/>") +
             "<ime><e value='0448'>sh</e></ime>"
             "<imenative><e value='03B1'>a</e><e value='03C5'>y</e></imenative>");

TEST(InterpreterCells, FormMarkers) {
    struct Case {
        const char* name;
        std::u16string form;
        std::u16string kept;
        std::int32_t cls;
    };
    const Case cases[] = {
        {"no marker", u"hablo", u"hablo", kFormNormal},
        {"irregular", u"anduve*", u"anduve", kFormIrregular},
        {"orthographic change", u"+toqué", u"toqué", kFormOrto},
        {"archaic", u"amáis\u00BD", u"amáis", kFormArchaic},
        {"not in use", u"_x", u"x", kFormNotUsed},
        {"not in use wins over irregular", u"_x*", u"x", kFormNotUsed},
        {"irregular wins over orthographic change", u"+x*", u"x", kFormIrregular},
        {"archaic wins over irregular", u"*x\u00BD", u"x", kFormArchaic},
        {"not in use wins over archaic", u"\u00BDx_", u"x", kFormNotUsed},
        {"markers anywhere, repeated", u"a*b*c", u"abc", kFormIrregular},
        {"a blank after every ;", u"a;b", u"a; b", kFormNormal},
        {"the byte 0xBD of other code pages is no marker here", u"x\u2153", u"x\u2153",
         kFormNormal},
        {"255 characters", std::u16string(255, u'a'), std::u16string(255, u'a'), kFormNormal},
        {"empty", u"", u"", kFormNormal},
    };
    for (const Case& c : cases) {
        std::u16string form = c.form;
        EXPECT_EQ(FormMarkers(form), c.cls) << c.name;
        EXPECT_EQ(U8(form), U8(c.kept)) << c.name;
    }
    std::u16string tooLong(256, u'a');
    EXPECT_EQ(MessageOf([&] { FormMarkers(tooLong); }), "Range check error");
}

TEST(InterpreterCells, TransliterateForm) {
    auto verb = Load(kTables);
    TVerb current;
    current.itemTransducer = u"*(x:y)";
    verb->SetVerb(current);
    struct Case {
        const char* name;
        std::u16string form;
        bool native;
        std::int32_t cls;
        std::u16string text;
    };
    const Case cases[] = {
        {"through the input table", u"shab*", false, kFormIrregular, U("шab")},
        {"through the native table", u"ab+", true, kFormOrto, U("αb")},
        {"a native form rewritten by the item transducer", u"\\ax", true, kFormNormal, U("αυ")},
        {"an item transducer that does not match gives nothing", u"\\ab_", true, kFormNotUsed, u""},
        {"the backslash means nothing to the input table", u"\\ax", false, kFormNormal, u"\\ax"},
        {"an escape in the form", u"\\u0041sh", false, kFormNormal, U("Aш")},
    };
    for (const Case& c : cases) {
        std::int32_t cls = -1;
        std::u16string text = u"stale";
        TransliterateForm(*verb, c.form, c.native, cls, text);
        EXPECT_EQ(cls, c.cls) << c.name;
        EXPECT_EQ(U8(text), U8(c.text)) << c.name;
    }
}

// Empty tables give a form back as it is unless it holds a marker, a ";", an escape or a closing
// brace: forms of plain characters take a shorter way there. A table with an entry that never
// matches must answer every form the same, whichever way each form takes.
TEST(InterpreterCells, EmptyTablesAnswerAsTablesThatMatchNothing) {
    const std::string unmatched =
        Document(Words("<tenses/><items/><code/>") +
                 "<ime><e value='0448'>Q</e></ime><imenative><e value='03B1'>Q</e></imenative>");
    auto empty = Load(kPlain);
    auto other = Load(unmatched);
    for (auto* verb : {empty.get(), other.get()}) {
        TVerb current;
        current.itemTransducer = u"*(x:y)";
        verb->SetVerb(current);
    }
    static const char16_t* const kPieces[] = {u"ab",      u"x",  u"*",      u"+",  u"_", u"\u00BD",
                                              u";",       u"\t", u"/",      u"\\", u"}", u"{",
                                              u"\\u0041", u"é",  u"\u9A6C", u"'",  u" "};
    std::mt19937 rng(99);
    const auto number = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(rng);
    };
    for (int round = 0; round < 2000; ++round) {
        std::u16string form;
        for (int n = number(0, 8); n > 0; --n) form += kPieces[number(0, std::size(kPieces) - 1)];
        if (round % 100 == 3) form = std::u16string(255, u'a');
        if (round % 100 == 5) form = std::u16string(256, u'a');  // too long: both fail
        for (const bool native : {false, true}) {
            std::int32_t cls = -1, otherCls = -1;
            std::u16string text = u"stale", otherText = u"stale";
            const std::string error =
                MessageOf([&] { TransliterateForm(*empty, form, native, cls, text); });
            const std::string otherError =
                MessageOf([&] { TransliterateForm(*other, form, native, otherCls, otherText); });
            const std::string where = U8(form) + (native ? " (native)" : " (input)");
            ASSERT_EQ(error, otherError) << where;
            ASSERT_EQ(cls, otherCls) << where;
            ASSERT_EQ(U8(text), U8(otherText)) << where;
        }
    }
}

TEST(InterpreterCells, CellHtml) {
    struct Case {
        const char* name;
        const std::string* definition;
        std::u16string itemTransducer;
        std::u16string row;
        std::int32_t column;
        std::u16string html;
    };
    const Case cases[] = {
        {"a form", &kPlain, u"", u"yo\thablo", 1, u"<span class=normal>hablo</span>"},
        {"column 0 is a pronoun", &kPlain, u"", u"yo\thablo", 0, u"<span class=pronoun>yo</span>"},
        {"variants", &kPlain, u"", u"x\tanduve*;andé", 1,
         U("<span class=irregular>anduve</span>; <span class=normal>andé</span>")},
        {"not in use", &kPlain, u"", u"x\t_x*", 1, u"<span class=notused>x</span>"},
        {"irregular over orthographic", &kPlain, u"", u"x\t+x*", 1,
         u"<span class=irregular>x</span>"},
        {"archaic", &kPlain, u"", u"x\tamad\u00BD", 1, u"<span class=archaic>amad</span>"},
        {"a marked pronoun is a pronoun", &kPlain, u"", u"yo*\tx", 0,
         u"<span class=pronoun>yo</span>"},
        {"an empty cell", &kPlain, u"", u"yo\t", 1, u"<span class=normal></span>"},
        {"a column past the last TAB", &kPlain, u"", u"yo\tx", 3, u"<span class=normal></span>"},
        {"a negative column", &kPlain, u"", u"yo\tx", -1, u"<span class=normal></span>"},
        {"an empty row in column 0", &kPlain, u"", u"", 0, u"<span class=pronoun></span>"},
        {"two empty variants", &kPlain, u"", u"x\t;", 1,
         u"<span class=normal></span>; <span class=normal></span>"},
        {"the text goes in unescaped", &kPlain, u"", u"x\t<b>&", 1,
         u"<span class=normal><b>&</span>"},
        {"a native cell without item transducer", &kPlain, u"", u"x\t\\\\\\x*", 1,
         u"<span class=irregular></span>"},
        {"a native cell without tables", &kPlain, u"", u"x\t\\\\ab", 1,
         u"<span class=normal>ab</span>"},
        {"the input table", &kTables, u"", u"x\tshab", 1, U("<span class=normal>шab</span>")},
        {"the native table", &kTables, u"", u"x\t\\\\ab", 1, U("<span class=normal>αb</span>")},
        {"native variants through the item transducer", &kTables, u"*(x:y)",
         u"x\t\\\\\\ax*;ab;\\ab", 1,
         U("<span class=irregular>αυ</span>; <span class=normal>αb</span>; "
           "<span class=normal></span>")},
        {"255 characters", &kPlain, u"", u"x\t" + std::u16string(255, u'a'), 1,
         u"<span class=normal>" + std::u16string(255, u'a') + u"</span>"},
    };
    for (const Case& c : cases) {
        auto verb = Load(*c.definition);
        TVerb current;
        current.itemTransducer = c.itemTransducer;
        verb->SetVerb(current);
        EXPECT_EQ(U8(CellHtml(*verb, c.row, c.column)), U8(c.html)) << c.name;
    }
}

TEST(InterpreterCells, CellsOfMoreThan255CharactersFail) {
    auto verb = Load(kPlain);
    const std::u16string row = u"x\t" + std::u16string(256, u'a');
    EXPECT_EQ(MessageOf([&] { CellHtml(*verb, row, 1); }), "Range check error");
    // Only the cell counts, not the row.
    EXPECT_EQ(CellHtml(*verb, row, 0), u"<span class=pronoun>x</span>");
}

std::u16string Cell(std::u16string_view spans) {
    return u"<td><p>" + std::u16string(spans) + u"&nbsp;</p></td>";
}

std::u16string Row(std::initializer_list<std::u16string_view> spans) {
    std::u16string row = u"<tr>";
    for (const std::u16string_view cell : spans) row += Cell(cell);
    return row + u"</tr>\r\n";
}

std::u16string Table(std::initializer_list<std::u16string> rows) {
    std::u16string table = u"<table cellspacing=0 cellpadding=0>";
    for (const std::u16string& row : rows) table += row;
    return table + u"</table>";
}

TEST(InterpreterCells, TenseHtml) {
    constexpr std::u16string_view kEmpty = u"<span class=normal></span>";
    struct Case {
        const char* name;
        std::u16string text;
        std::u16string html;
    };
    const Case cases[] = {
        {"no row, no table", u"yo\thablo", u""},
        {"one row", u"yo\thablo/",
         Table({Row({u"<span class=pronoun>yo</span>", u"<span class=normal>hablo</span>"})})},
        {"rows are padded to the widest, which may come last", u"a/b\t\tc*/",
         Table(
             {Row({u"<span class=pronoun>a</span>", kEmpty, kEmpty}),
              Row({u"<span class=pronoun>b</span>", kEmpty, u"<span class=irregular>c</span>"})})},
        {"text after the last row is no row", u"a/b\tc",
         Table({Row({u"<span class=pronoun>a</span>"})})},
        {"variants and their markers", u"*\t+x;y_;z\u00BD*;/",
         Table({Row({u"<span class=pronoun></span>",
                     u"<span class=orto>x</span>; <span class=notused>y</span>; "
                     u"<span class=archaic>z</span>; <span class=normal></span>"})})},
        // Forms longer than a few characters, with characters that look special at first sight
        // (capitals, blanks, apostrophes, U+012A whose low byte is "*") or are far from ASCII.
        {"long forms, marked anywhere", u"Qu'elles*\tparlerions*;+\u012Aabcdefghijklmno\u0440/",
         Table({Row({u"<span class=pronoun>Qu'elles</span>",
                     u"<span class=irregular>parlerions</span>; "
                     u"<span class=orto>\u012Aabcdefghijklmno\u0440</span>"})})},
        {"markers after the first eight characters", u"x\tabcdefghij\u00BDk/y\tabcdefgh_/",
         Table({Row({u"<span class=pronoun>x</span>", u"<span class=archaic>abcdefghijk</span>"}),
                Row({u"<span class=pronoun>y</span>", u"<span class=notused>abcdefgh</span>"})})},
    };
    auto verb = Load(kPlain);
    for (const Case& c : cases) {
        std::u16string table;
        AppendTenseHtml(*verb, c.text, table);
        EXPECT_EQ(U8(table), U8(c.html)) << c.name;
    }
}

// A table fails as a whole when one of its cells, in whatever row, holds more than 255
// characters or 255 variants; text after the last row is no cell.
TEST(InterpreterCells, TablesFailOnCellsPastTheLimits) {
    const std::u16string a255(255, u'a');
    struct Case {
        const char* name;
        std::u16string text;
        bool fails;
    };
    const Case cases[] = {
        {"255 characters", u"x\t" + a255 + u"/", false},
        {"256 characters", u"x\t" + a255 + u"a/", true},
        {"256 characters in column 0", a255 + u"a\tx/", true},
        {"256 characters in two variants",
         u"x\t" + std::u16string(128, u'a') + u";" + std::u16string(127, u'a') + u"/", true},
        {"255 characters of markers and variants",
         u"x\t" + std::u16string(127, u'*') + u";" + std::u16string(127, u'+') + u"/", false},
        {"255 variants", u"x\t" + std::u16string(254, u';') + u"/", false},
        {"256 variants", u"x\t" + std::u16string(255, u';') + u"/", true},
        {"in a later, wider row", u"a/b\tc/d\t" + a255 + u"a/", true},
        {"a marker as the 256th character", u"x\t" + a255 + u"*/", true},
        {"a marker as the 255th character", u"x\t" + a255.substr(1) + u"*/", false},
        {"255 characters in the last row's last cell, at the text's end", a255 + u"/", false},
        {"256 characters with a native-script escape past the limit", u"x\t" + a255 + u"a\\/",
         true},
        {"after the last row", u"x/y\t" + a255 + u"a" + std::u16string(300, u';'), false},
    };
    auto verb = Load(kPlain);
    for (const Case& c : cases) {
        std::u16string table;
        const std::string error = MessageOf([&] { AppendTenseHtml(*verb, c.text, table); });
        EXPECT_EQ(error, c.fails ? "Range check error" : "(no exception)") << c.name;
        if (!c.fails) {
            EXPECT_EQ(U8(table), U8(reference::TenseHtml(*verb, c.text))) << c.name;
        }
    }
}

// The table writer keeps its room from one table to the next; a table far larger than the
// usual, and the small one after it, must come out as the reference writes them.
TEST(InterpreterCells, HugeTablesAndTheTablesAfterThem) {
    auto verb = Load(kPlain);
    std::u16string huge;
    // Rows of long cells as well, so that some variant meets the end of the room.
    for (int row = 0; row < 400; ++row)
        huge += row % 2 == 0 ? u"yo\thablo*;andé/" : u"yo\t" + std::u16string(250, u'a') + u"/";
    const std::u16string small = u"tú\thablas+/";
    for (const std::u16string& text : {huge, small, huge, small}) {
        std::u16string table;
        AppendTenseHtml(*verb, text, table);
        ASSERT_EQ(U8(table), U8(reference::TenseHtml(*verb, text)));
    }
}

// The verb object renders a whole table in one pass; it must give what asking for every cell of
// every row does, failures included, under every kind of table: none, input and native tables,
// and a post-processor.
TEST(InterpreterCells, TablesAgreeWithCellByCellRendering) {
    const std::string hangul =
        Document(Words("<tenses/><items/><code/>") +
                 "<ime processor='hangul'><e value='1100'>g</e><e value='1161'>a</e></ime>");
    static const char16_t* const kPieces[] = {
        u"ab", u"sh", u"ga", u"*", u"+", u"_", u"\u00BD", u";", u";", u"\t", u"\t", u"/", u"/",
        u"\\\\", u"\\", u"}", u"{x}", u"\\u0041", u"ay", u"é", u"<", u"&",
        // Runs longer than the blocks the writer scans at once, and characters it must look at
        // twice: capitals, blanks and apostrophes, others whose low byte is a special
        // character, and some far from ASCII.
        u"abcdefghijklmnopq", u"Nous", u"qu'il ", u"\u012A\u013B\u0109\u012F", u"\u9A6C\uFF0F"};
    std::mt19937 rng(1234);
    const auto number = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(rng);
    };
    int rendered = 0;
    for (const std::string& xml : {kPlain, kTables, hangul}) {
        auto verb = Load(xml);
        for (int round = 0; round < 400; ++round) {
            std::u16string text;
            for (int n = number(0, 24); n > 0; --n)
                text += kPieces[number(0, std::size(kPieces) - 1)];
            // Now and then a cell past the length limit, or one of too many variants, in a row
            // or after the last row, where it is no cell; or a table of many rows.
            if (round % 50 == 7) text += std::u16string(260, u'a') + u"/";
            if (round % 50 == 9) text += std::u16string(255, u';') + u"/";
            if (round % 50 == 11) text += u"/" + std::u16string(260, u'a');
            if (round % 50 == 13) text += u"/\t" + std::u16string(256, u';');
            if (round % 50 == 17) {
                for (int row = 0; row < 150; ++row) text += kPieces[number(0, 2)] + u"\t\t/"s;
            }
            // The table goes after what the output already holds.
            const std::u16string before = round % 2 == 0 ? u"" : u"<p>before</p>";
            std::u16string table = before;
            std::u16string plain;
            const std::string error = MessageOf([&] { AppendTenseHtml(*verb, text, table); });
            const std::string plainError =
                MessageOf([&] { plain = reference::TenseHtml(*verb, text); });
            ASSERT_EQ(error, plainError) << U8(text);
            // A failed table is thrown away by its caller, whatever was written of it.
            if (error == "(no exception)") {
                ASSERT_EQ(U8(table), U8(before + plain)) << U8(text);
                if (!plain.empty()) ++rendered;
            }
            for (std::int32_t column = -1; column < 4; ++column) {
                std::u16string cell, plainCell;
                const std::u16string row = text.substr(0, text.find(u'/'));
                const std::string cellError =
                    MessageOf([&] { cell = CellHtml(*verb, row, column); });
                ASSERT_EQ(cellError,
                          MessageOf([&] { plainCell = reference::CellHtml(*verb, row, column); }))
                    << U8(row);
                ASSERT_EQ(U8(cell), U8(plainCell)) << U8(row);
            }
        }
    }
    // Most generated texts must make tables, or the comparison proves little.
    EXPECT_GT(rendered, 600);
}

// A table laid out once for forms with slots must be what the writer makes of the tense text
// with the slots filled in, for every text the slots may get; where it cannot be (a slot text
// with a special character, a cell past the limits), it must say so and write nothing.
TEST(InterpreterCells, TableTemplatesAgreeWithTheWriter) {
    static const char16_t* const kTexts[] = {
        u"ab", u"e", u"ons", u"*", u"+", u"_", u"\u00BD", u";", u";", u"\t", u"\t", u"\t", u"Nous",
        u"qu'il ", u"abcdefghijklmnopq", u"\u012A\u9A6C", u"<&>",
        // Either side of the last character a template keeps in one byte.
        u"\u00E7a", u"\u00FF", u"\u0100",
        // What only the general writer places: the template must refuse the forms.
        u"\\", u"}", u"/"};
    static const char16_t* const kValues[] = {
        u"parl", u"parl", u"fin",  u"é",  u"",  u"j'", u"je", u"Qu'", u"abcdefghijklmnopqrstu",
        u"x y",  u"a;b",  u"a\tb", u"a*", u"_", u"\\", u"}",  u"a/b", u"\u00BD"};
    std::mt19937 rng(4242);
    const auto number = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(rng);
    };
    auto verb = Load(kPlain);
    int compiled = 0;
    int written = 0;
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        // A part holds a view: the long text must outlive the forms.
        static const std::u16string kLongText = u"\tlong" + std::u16string(250, u'a');
        std::vector<std::vector<TFormPart>> forms(static_cast<std::size_t>(number(0, 6)));
        for (std::vector<TFormPart>& form : forms) {
            for (int n = number(0, 6); n > 0; --n) {
                if (number(0, 2) == 0) {
                    form.push_back({{}, number(0, 3)});
                } else {
                    // The rarer characters less often, so that most forms compile.
                    const int last = number(0, 4) == 0 ? static_cast<int>(std::size(kTexts)) - 1
                                                       : static_cast<int>(std::size(kTexts)) - 4;
                    form.push_back({kTexts[number(0, last)], -1});
                }
            }
            if (round % 40 == 3) form.push_back({kLongText, -1});
        }
        // A value long enough to take some cells past 255 characters.
        const std::u16string longValue(number(0, 1) == 0 ? 120 : 40, u'v');
        std::vector<std::u16string_view> values;
        values.reserve(4);
        for (int s = 0; s < 4; ++s) {
            values.push_back(number(0, 9) == 0 ? std::u16string_view(longValue)
                                               : kValues[number(0, std::size(kValues) - 1)]);
        }
        std::u16string text;
        for (const std::vector<TFormPart>& form : forms) {
            for (const TFormPart& part : form)
                text += part.slot < 0 ? part.text : values[static_cast<std::size_t>(part.slot)];
            text += u'/';
        }
        TTableTemplate table;
        if (!table.Compile(forms)) {
            ++refused;
            continue;
        }
        ++compiled;
        const std::u16string before = round % 2 == 0 ? u"" : u"<p>before</p>";
        std::u16string html = before;
        if (!table.AppendTo(values, html)) {
            ASSERT_EQ(U8(html), U8(before)) << U8(text);
            continue;
        }
        ++written;
        std::u16string plain;
        const std::string error = MessageOf([&] { plain = reference::TenseHtml(*verb, text); });
        ASSERT_EQ(error, "(no exception)") << U8(text);
        ASSERT_EQ(U8(html), U8(before + plain)) << U8(text);
        // Too few values for the slots fill nothing.
        if (!values.empty()) {
            std::u16string none;
            const bool fewer = table.AppendTo(std::span(values.data(), values.size() - 1), none);
            if (!fewer) {
                EXPECT_TRUE(none.empty());
            }
        }
    }
    // Most forms must be laid out and most tables written, and some refused, or the comparison
    // proves little.
    EXPECT_GT(compiled, 1500);
    EXPECT_GT(written, 800);
    EXPECT_GT(refused, 100);
}

// A template keeps its text one byte a character only where every character allows it: one
// character at or past U+0100 anywhere, in a block of eight or in the rest, keeps it whole.
TEST(InterpreterCells, TableTemplatesKeepEveryCharacter) {
    struct Case {
        const char* name;
        std::size_t length;  // of the form's text before the slot
        std::size_t at;      // where the character goes in it
        char16_t c;
    };
    const Case cases[] = {
        {"one byte at the start", 40, 0, u'\u00FF'},
        {"two bytes at the start", 40, 0, u'\u0100'},
        {"two bytes in the last of a block", 40, 7, u'\u0101'},
        {"two bytes in the middle", 40, 21, u'\u9A6C'},
        {"two bytes at the end", 41, 40, u'\u012A'},
        {"two bytes in a short text", 3, 1, u'\uFFFD'},
        {"a high byte that is a tag character", 16, 9, u'\u3C3C'},
    };
    auto verb = Load(kPlain);
    for (const Case& c : cases) {
        std::u16string text(c.length, u'a');
        text[c.at] = c.c;
        const std::vector<std::vector<TFormPart>> forms = {{{text, -1}, {{}, 0}}};
        TTableTemplate table;
        ASSERT_TRUE(table.Compile(forms)) << c.name;
        const std::u16string_view root = u"parl";
        std::u16string html;
        ASSERT_TRUE(table.AppendTo(std::span(&root, 1), html)) << c.name;
        EXPECT_EQ(U8(html), U8(reference::TenseHtml(*verb, text + u"parl/"))) << c.name;
    }
}

// A template is kept with its step program, so one far larger than any real table is refused
// and its tables written through the tense text; one just below the bound is kept.
TEST(InterpreterCells, TableTemplatesHaveABound) {
    // Every cell of a row of tabs is an empty span of about fifty characters.
    const std::u16string tabs(40, u'\t');
    const std::vector<TFormPart> row = {{tabs, -1}, {{}, 0}};
    std::vector<std::vector<TFormPart>> forms(20, row);
    TTableTemplate table;
    ASSERT_TRUE(table.Compile(forms));
    std::u16string html;
    const std::u16string_view root = u"parl";
    ASSERT_TRUE(table.AppendTo(std::span(&root, 1), html));
    EXPECT_LT(html.size(), TTableTemplate::kMaxLength);
    forms.resize(200, row);
    EXPECT_FALSE(table.Compile(forms));
}

}  // namespace
}  // namespace parlan::xml
