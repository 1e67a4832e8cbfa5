// ITenses.Item refuses an index without a tense id (a heading's line, an index past the ids, an
// id that is not a number) without throwing. What it answers is held here to what the
// collection's enumerator answers for the same item, which makes it through createItem and
// StrToInt's exception, as every collection's Item once did.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/common/objectmodel/ObjectModel.h"
#include "engine/common/parlan_strings.h"
#include "engine/xml/conjugator/conjugator.h"
#include "platform/automation/client.h"
#include "platform/text/convert.h"

namespace parlan::lexmon {
namespace {

using ole::ComPtr;

struct Outcome {
    HRESULT status = S_OK;
    std::u16string description;  // the error information, or the tense's Count status
    bool item = false;
};

bool operator==(const Outcome& a, const Outcome& b) {
    return a.status == b.status && a.description == b.description && a.item == b.item;
}

void PrintTo(const Outcome& o, std::ostream* out) {
    *out << "status " << std::hex << o.status << " item " << o.item << " \""
         << std::string(o.description.begin(), o.description.end()) << "\"";
}

ComPtr<Ttenses> Tenses(int32_t count, const char16_t* ids) {
    return ole::makeObject<Ttenses>(EngineRef(), count, ids);
}

// Item(index) of a collection through the vtable.
Outcome ItemOf(const ComPtr<Ttenses>& tenses, int32_t index) {
    ITense* tense = nullptr;
    Outcome o;
    o.status = tenses->get_Item(index, &tense);
    o.item = tense != nullptr;
    if (tense) tense->Release();
    if (FAILED(o.status)) o.description = ole::takeErrorDescription();
    return o;
}

Outcome ByItem(int32_t count, const char16_t* ids, int32_t index) {
    return ItemOf(Tenses(count, ids), index);
}

// Item(index) of the tenses of a kept tense-list line, as the XML build reads and shares it.
Outcome ByKeptLine(int32_t count, const char16_t* ids, int32_t index) {
    const auto line = std::make_shared<const TenseListEntry>(ParseTenseListLine(
        u"1\tname\t" + std::u16string(IntToStr(count)) + u"\t" + std::u16string(ids)));
    return ItemOf(ole::makeObject<Ttenses>(EngineRef(), line), index);
}

// The same item through the enumerator, which still makes it by createItem.
Outcome ByEnumerator(int32_t count, const char16_t* ids, int32_t index) {
    const ComPtr<Ttenses> tenses = Tenses(count, ids);
    IEnumVARIANT* items = nullptr;
    EXPECT_EQ(tenses->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&items)), S_OK);
    EXPECT_EQ(items->Skip(static_cast<ULONG>(index)), S_OK);
    VARIANT v;
    VariantInit(&v);
    ULONG fetched = 0;
    Outcome o;
    o.status = items->Next(1, &v, &fetched);
    o.item = fetched == 1;
    VariantClear(&v);
    items->Release();
    if (FAILED(o.status)) o.description = ole::takeErrorDescription();
    return o;
}

TEST(TensesItem, AnswersAsTheEnumeratorDoes) {
    struct Case {
        const char* name;
        int32_t count;
        const char16_t* ids;
        int32_t index;
        const char16_t* message;  // nullptr: the item is made
    } cases[] = {
        {"heading's line", 1, u"", 0, u"'' is not a valid integer value"},
        {"first of two", 2, u"3|5", 0, nullptr},
        {"second of two", 2, u"3|5", 1, nullptr},
        {"past the ids", 3, u"3|5", 2, u"'' is not a valid integer value"},
        {"an id that is no number", 2, u"3|x", 1, u"'x' is not a valid integer value"},
        {"negative id", 1, u"-4", 0, nullptr},
        {"id past 32 bits", 1, u"2147483648", 0, u"'2147483648' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        const Outcome item = ByItem(c.count, c.ids, c.index);
        EXPECT_EQ(item, ByEnumerator(c.count, c.ids, c.index)) << c.name;
        EXPECT_EQ(ByKeptLine(c.count, c.ids, c.index), item) << c.name << " (kept line)";
        if (c.message) {
            EXPECT_EQ(item.status, E_UNEXPECTED) << c.name;
            EXPECT_EQ(item.description, c.message) << c.name;
            EXPECT_FALSE(item.item) << c.name;
        } else {
            EXPECT_EQ(item.status, S_OK) << c.name;
            EXPECT_TRUE(item.item) << c.name;
        }
    }
}

// The ids of a kept line read once as numbers are the ids Item reads from the text one by one,
// for every index; from the first id that is no number on, the ids are read from the text.
TEST(TensesItem, IdsReadOnceAreTheIdsReadOneByOne) {
    const char16_t* const idLists[] = {u"",      u"7",    u"3|5",        u"3|5|11", u"3|5|",
                                       u"3|x",   u"3|",   u"|3",         u"3||5",   u"-4|0",
                                       u"+2|02", u" 3|4", u"2147483648", u"x"};
    for (const char16_t* ids : idLists) {
        const TenseListEntry line = ParseTenseListLine(u"0\tname\t3\t" + std::u16string(ids));
        const std::string name(ids, ids + std::char_traits<char16_t>::length(ids));
        for (int32_t i = 0; i < 8; ++i) {
            const std::optional<int32_t> plain = TryStrToInt(FieldView(i, u"|", ids));
            if (i < static_cast<int32_t>(line.tenseIdNumbers.size())) {
                ASSERT_TRUE(plain.has_value()) << "'" << name << "' field " << i;
                EXPECT_EQ(line.tenseIdNumbers[static_cast<std::size_t>(i)], *plain)
                    << "'" << name << "' field " << i;
            }
        }
        // The numbers kept are those of the fields before the first that is no number.
        std::size_t leading = 0;
        while (TryStrToInt(FieldView(static_cast<int32_t>(leading), u"|", ids)).has_value())
            ++leading;
        EXPECT_EQ(line.tenseIdNumbers.size(), leading) << "'" << name << "'";
    }
}

// A late-bound client, as a script is, gets the exception status with the message.
TEST(TensesItem, LateBoundRefusalCarriesTheMessage) {
    const ComPtr<Ttenses> tenses = Tenses(0, u"");
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_I4;
    index.lVal = 0;
    DISPPARAMS params{&index, nullptr, 1, 0};
    EXCEPINFO info{};
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(tenses->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_PROPERTYGET | DISPATCH_METHOD,
                             &params, &result, &info, nullptr),
              DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, E_UNEXPECTED);
    EXPECT_EQ(ole::bstrView(info.bstrDescription), u"'' is not a valid integer value");
    EXPECT_EQ(result.vt, VT_EMPTY);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrHelpFile);
}

}  // namespace
}  // namespace parlan::lexmon
