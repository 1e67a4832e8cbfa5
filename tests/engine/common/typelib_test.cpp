// The type tables must describe the vtables exactly: a late-bound call reaches a member through
// its table row, a vtable client through its slot, and both must land on the same member.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "engine/common/objectmodel/BaseConjugator.h"
#include "engine/common/objectmodel/Languages.h"
#include "engine/common/objectmodel/LexmonTypeLib.h"

namespace parlan::lexmon {
namespace {

// The vtable slot a thunk calls: each thunk is instantiated for one pointer to member, and the
// Itanium ABI stores a virtual member pointer as 1 + the slot's byte offset.
template <class I, class F>
size_t slotOf(F I::*pmf) {
    struct Repr {
        uintptr_t ptr;
        ptrdiff_t adj;
    } repr;
    static_assert(sizeof pmf == sizeof repr);
    std::memcpy(&repr, &pmf, sizeof repr);
    EXPECT_EQ(repr.ptr & 1, 1u) << "a virtual member";
    return (repr.ptr - 1) / sizeof(void*);
}

TEST(TypeLibrary, TablesFollowTheVtableOrder) {
    // Spot checks at both ends of the larger interfaces: the slot is 7 + the row.
    EXPECT_EQ(slotOf(&ILanguages::get_Count), 7u);
    EXPECT_EQ(slotOf(&ILanguages::get_Copyright), 15u);
    EXPECT_EQ(slotOf(&ILanguage::get_Name), 7u);
    EXPECT_EQ(slotOf(&ILanguage::get_HTML), 22u);
    EXPECT_EQ(slotOf(&IActiveWord::put_partofspeechid), 7u);
    EXPECT_EQ(slotOf(&IActiveWord::get_NameW), 17u);
    EXPECT_EQ(slotOf(&ITense::get_HTML), 11u);
#ifdef LEXMON_QPM
    EXPECT_EQ(slotOf(&ILanguage::get_Summary), 23u);
#else
    EXPECT_EQ(slotOf(&ILanguage::get_date), 23u);
    EXPECT_EQ(slotOf(&ILanguage::get_isRTL), 25u);
#endif
}

// A stand-in object whose vtable records which slot a call went through.
int gCalledSlot = -1;
template <int N>
HRESULT recordSlot(void*) {
    gCalledSlot = N;
    return E_FAIL;
}
template <int... N>
constexpr auto makeRecordingTable(std::integer_sequence<int, N...>) {
    return std::array<void*, sizeof...(N)>{reinterpret_cast<void*>(&recordSlot<N>)...};
}
const auto kRecordingTable = makeRecordingTable(std::make_integer_sequence<int, 40>{});

TEST(TypeLibrary, EveryRowCallsItsOwnSlot) {
    struct {
        const void* const* vtbl = kRecordingTable.data();
    } fake;
    for (const ole::InterfaceInfo* info : allInterfaces()) {
        for (size_t row = 0; row < info->members.size(); ++row) {
            const ole::MemberInfo& m = info->members[row];
            VARIANT args[ole::kMaxParams]{};
            VARIANT result{};
            gCalledSlot = -1;
            EXPECT_EQ(m.thunk(&fake, args, &result), E_FAIL);
            EXPECT_EQ(gCalledSlot, static_cast<int>(7 + row)) << info->name << "." << m.name;
        }
    }
}

TEST(TypeLibrary, EveryInterfaceIsDescribed) {
    const auto all = allInterfaces();
    ASSERT_EQ(all.size(), 22u);
    std::set<std::string> iids;
    struct Count {
        const char* name;
        size_t members;
    } counts[] = {
        {"ILanguages", 9},    {"ILanguage", 0},   {"IPartsOfSpeech", 3}, {"IPartOfSpeech", 3},
        {"ICountries", 3},    {"ICountry", 1},    {"IWords", 3},         {"IWord", 4},
        {"IActiveWord", 11},  {"IMorphology", 6}, {"IGuesses", 3},       {"IGuess", 4},
        {"IInflections", 3},  {"IInflection", 4}, {"IBooks", 3},         {"IBook", 9},
        {"ITenses", 3},       {"ITense", 5},      {"ISameTypes", 3},     {"ISameType", 2},
        {"IRelatedWords", 3}, {"IRelatedWord", 6}};
#ifdef LEXMON_QPM
    counts[1].members = 17;
#else
    counts[1].members = 19;
#endif
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_STREQ(all[i]->name, counts[i].name);
        EXPECT_EQ(all[i]->members.size(), counts[i].members) << counts[i].name;
        iids.insert(ole::formatGuid(all[i]->iid));
    }
    EXPECT_EQ(iids.size(), 22u) << "every interface has its own identifier";
}

TEST(TypeLibrary, BuildDifferences) {
    const auto& root = ILanguages::typeInfo();
    const auto* filter = ole::findMember(root, 205, ole::MemberKind::Get);
    ASSERT_NE(filter, nullptr);
    const auto& language = ILanguage::typeInfo();
#ifdef LEXMON_QPM
    EXPECT_STREQ(filter->name, "Filter");
    EXPECT_STREQ(ole::findMember(language, 216, ole::MemberKind::Get)->name, "Summary");
    EXPECT_EQ(ole::findMember(language, 218, ole::MemberKind::Get), nullptr);
    EXPECT_EQ(ListColor, 0xCC0099);
    EXPECT_STREQ(serverIdentity().progId, "Lexmon5qpm.Languages");
#else
    EXPECT_STREQ(filter->name, "filter");
    EXPECT_STREQ(ole::findMember(language, 216, ole::MemberKind::Get)->name, "date");
    EXPECT_EQ(ole::findMember(language, 216, ole::MemberKind::Get)->type, ole::ValueType::Double);
    EXPECT_STREQ(ole::findMember(language, 218, ole::MemberKind::Get)->name, "isRTL");
    EXPECT_EQ(ListColor, 0x669900);
    EXPECT_STREQ(serverIdentity().progId, "Lexmon5xml.Languages");
#endif
    const auto* copyright = ole::findMember(root, 206, ole::MemberKind::Get);
#ifdef LEXMON_QPM
    EXPECT_STREQ(copyright->helpString, "copyright<tab>name<tab>email");
#else
    EXPECT_EQ(copyright->helpString, nullptr);
#endif
    EXPECT_STREQ(language.coclassHelp, "Language Object");
    EXPECT_STREQ(root.coclassHelp, "Languages Collection Object");
    EXPECT_STREQ(language.helpString, "Dispatch interface for Language Object");
    EXPECT_STREQ(root.helpString, "Dispatch interface for Languages Collection Object");
    const auto* name = ole::findMember(IActiveWord::typeInfo(), 205, ole::MemberKind::Put);
    ASSERT_NE(name, nullptr) << "Name of the active word is read and written";
    EXPECT_EQ(name->type, ole::ValueType::String);
    const auto* col = ole::findMember(ITense::typeInfo(), 209, ole::MemberKind::Get);
    ASSERT_NE(col, nullptr);
    EXPECT_EQ(col->paramCount, 2);
    EXPECT_STREQ(col->params[1].name, "column");
}

}  // namespace
}  // namespace parlan::lexmon
