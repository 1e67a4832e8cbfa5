/*
 * Checks what a conjugator made by CreateConjugator answers before any language file is loaded. It
 * also checks how HtmlFolder combines the data folder with an override, that the verb's line
 * getters answer empty outside their lists, and that SetActiveWord keeps the word even when the
 * lookup that follows it throws.
 */
#include <gtest/gtest.h>

#include "engine/common/objectmodel/BaseConjugator.h"

namespace parlan::lexmon {
namespace {

TEST(BaseConjugator, FreshConjugatorIsNeutral) {
    // The owner keeps the conjugator alive; c is only a reference into it, so c must not outlive
    // owner.
    auto owner = CreateConjugator(u"/opt/parlan/Lexmon5xml/");
    TBaseConjugator& c = *owner;
    EXPECT_EQ(c.GetLanguageCount(), 0);
    EXPECT_EQ(c.GetLanguageIndex(), -1);
    EXPECT_EQ(c.GetLanguageId(), 0);
    EXPECT_EQ(c.verb().GetVerbIndex(), -1);
    EXPECT_EQ(c.verb().GetTenseListCount(), 0);
    EXPECT_FALSE(c.verb().GetFound());
    EXPECT_EQ(c.verb().GetTensesRaw(), u"");
    // With no language loaded, a part-of-speech id maps to itself: 7 gives 7.
    EXPECT_EQ(c.GetPartOfSpeechId(7), 7);
    EXPECT_TRUE(c.GetIsSorted());
    EXPECT_EQ(c.GetNLSlangid(), 0);
    EXPECT_EQ(c.GetNLSsublangid(), 0);
    EXPECT_EQ(c.GetNLSsortid(), 0);
    EXPECT_EQ(c.GetPopulation(), 0);
    EXPECT_EQ(c.GetDataFolder(), u"/opt/parlan/Lexmon5xml/");
    imaging::Bitmap flag;
    // Width is preset to 3 so that reading 0 afterwards proves GetFlag overwrote the bitmap rather
    // than leaving it as it was.
    flag.width = 3;
    c.GetFlag(flag);
    EXPECT_EQ(flag.width, 0) << "no bitmap by default";
}

TEST(BaseConjugator, HtmlFolder) {
    struct Case {
        const char* name;
        const char16_t* dataFolder;
        const char16_t* htmlDir;
        const char16_t* expected;
    } cases[] = {
        {"beside the library", u"/opt/parlan/Lexmon5xml/", u"", u"/opt/parlan/html/"},
        {"override kept unchanged", u"/opt/parlan/Lexmon5xml/", u"/home/u/html", u"/home/u/html"},
        {"override with separator", u"/opt/parlan/Lexmon5xml/", u"/x/", u"/x/"},
    };
    // An empty htmlDir puts html beside the data folder, so /opt/parlan/Lexmon5xml/ gives
    // /opt/parlan/html/. A non-empty one is returned exactly as given, with or without a trailing
    // slash.
    for (const auto& c : cases) {
        auto owner = CreateConjugator(c.dataFolder);
        TBaseConjugator& conjugator = *owner;
        conjugator.SetHtmlDir(c.htmlDir);
        EXPECT_EQ(conjugator.HtmlFolder(), c.expected) << c.name;
    }
}

TEST(BaseVerb, LineGettersAnswerEmptyOutsideTheList) {
    auto owner = CreateConjugator(u"/d/Lexmon5xml/");
    TBaseConjugator& c = *owner;
    // -1, 0 and 1 cover an index below, at and just past the start of the empty list.
    for (int32_t index : {-1, 0, 1}) {
        EXPECT_EQ(c.verb().GetRelatedLine(index), u"") << index;
        EXPECT_EQ(c.verb().GetSameTypeLine(index), u"") << index;
    }
    EXPECT_EQ(c.verb().GetSameTypeCount(), 0);
    EXPECT_EQ(c.verb().GetTenseCell(1, 1, 1), u"");
    EXPECT_EQ(c.verb().GetTenseColCount(1), 0);
}

TEST(BaseConjugator, ActiveWordIsStoredBeforeItIsLookedUp) {
    // Without a loaded file the verb object cannot select language 0; the word stays stored.
    auto owner = CreateConjugator(u"/d/Lexmon5xml/");
    TBaseConjugator& c = *owner;
    c.SetPartOfSpeechId(3);
    EXPECT_THROW(c.SetActiveWord(u"hablar"), std::out_of_range);
    EXPECT_EQ(c.GetActiveWord(), u"hablar");
    // The part of speech set before the failing call is not reset by it.
    EXPECT_EQ(c.GetPartOfSpeech(), 3);
    EXPECT_EQ(c.verb().GetExtraInfo(), u"") << "guarded while nothing was found";
}

}  // namespace
}  // namespace parlan::lexmon
