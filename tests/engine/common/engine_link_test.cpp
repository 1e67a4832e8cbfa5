// An object of the object model reaches its root's conjugator only while the root lives: once the
// root is released every call fails with the same status and message, a root made later does
// not bring the objects of an earlier one back, and the objects can still be dropped on any
// thread.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/common/objectmodel/Languages.h"
#include "platform/automation/client.h"
#include "platform/automation/module.h"

namespace parlan::lexmon {
namespace {

using ole::Arg;
using ole::ComPtr;
using ole::Object;

constexpr char16_t kReleased[] = u"The Languages object of this object was released";

struct Outcome {
    HRESULT status = S_OK;
    HRESULT scode = S_OK;
    std::u16string description;
};

// A late-bound read of member `name` with optional integer argument, as a client makes it.
Outcome Read(const Object& object, const char16_t* name, const std::vector<int32_t>& args = {}) {
    std::u16string text = name;
    LPOLESTR names[1] = {text.data()};
    DISPID id = DISPID_UNKNOWN;
    EXPECT_EQ(object.get()->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    std::vector<VARIANT> values(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        VariantInit(&values[i]);
        values[i].vt = VT_I4;
        values[i].lVal = args[args.size() - 1 - i];
    }
    DISPPARAMS params{values.data(), nullptr, static_cast<UINT>(values.size()), 0};
    ole::Variant result;
    EXCEPINFO excep{};
    Outcome o;
    o.status = object.get()->Invoke(id, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                                    &params, result.out(), &excep, nullptr);
    o.scode = excep.scode;
    o.description = std::u16string(ole::bstrView(excep.bstrDescription));
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrHelpFile);
    return o;
}

Object NewRoot() {
    const auto root = ole::makeObject<TLanguages>();
    Object object(ComPtr<IDispatch>(static_cast<ILanguages*>(root.get())));
    const char* source = std::getenv("PARLAN_TEST_SOURCE_DIR");
    const std::string path = std::string(source ? source : ".") + "/samples/spanish.xml";
    object.put(u"stringdata", Arg(std::u16string(path.begin(), path.end())));
    return object;
}

// The objects of one root a client holds on a walk, each with a read of it that asks the
// conjugator. (An Item that only makes an object for a position, and a tense-list line that keeps
// its own copy, ask nothing; an object made so fails when it asks.)
struct Walk {
    Object language, words, word, active, lines, line, tenses, tense;

    explicit Walk(const Object& root) {
        language = root.getObject(u"Item", {0});
        const Object parts = language.getObject(u"PartsOfSpeech");
        words = parts.getObject(u"Item", {0}).getObject(u"Words");
        word = words.getObject(u"Item", {0});
        active = language.getObject(u"ActiveWord");
        active.put(u"Name", Arg(word.get(u"Name").toString()));
        lines = active.getObject(u"TenseNames");
        for (int32_t i = 0; i < lines.get(u"Count").toInt() && !tense; ++i) {
            line = lines.getObject(u"Item", {i});
            tenses = line.getObject(u"Tenses");
            if (tenses.get(u"Count").toInt() > 0) tense = tenses.getObject(u"Item", {0});
        }
    }

    struct Call {
        const char* name;
        const Object* object;
        const char16_t* member;
        std::vector<int32_t> args;
    };
    std::vector<Call> calls() const {
        return {
            {"Language.Name", &language, u"Name", {}},   {"Words.Count", &words, u"Count", {}},
            {"Word.Name", &word, u"Name", {}},           {"ActiveWord.Name", &active, u"Name", {}},
            {"Inflections.Count", &lines, u"Count", {}}, {"Inflections.Item", &lines, u"Item", {0}},
            {"Tense.Count", &tense, u"Count", {}},       {"Tense.HTML", &tense, u"HTML", {}},
        };
    }
};

TEST(EngineLink, EveryCallFailsCleanlyOnceTheRootIsReleased) {
    Object root = NewRoot();
    const Walk walk(root);
    ASSERT_TRUE(walk.tense) << "the sample has a word with a tense table";
    for (const auto& c : walk.calls())
        EXPECT_EQ(Read(*c.object, c.member, c.args).status, S_OK) << c.name << " with its root";

    root.reset();
    for (const auto& c : walk.calls()) {
        const Outcome o = Read(*c.object, c.member, c.args);
        EXPECT_EQ(o.status, DISP_E_EXCEPTION) << c.name;
        EXPECT_EQ(o.scode, E_UNEXPECTED) << c.name;
        EXPECT_EQ(o.description, kReleased) << c.name;
    }
}

// A root made after another was released may take over what the first held; the first one's
// objects must still find their root gone, and the new root's objects must work.
TEST(EngineLink, ALaterRootDoesNotReviveTheObjectsOfAnEarlierOne) {
    Object first = NewRoot();
    const Walk earlier(first);
    first.reset();
    std::vector<Object> later(4);
    for (Object& root : later) root = NewRoot();
    const Walk current(later.back());
    for (const auto& c : earlier.calls())
        EXPECT_EQ(Read(*c.object, c.member, c.args).description, kReleased) << c.name;
    for (const auto& c : current.calls())
        EXPECT_EQ(Read(*c.object, c.member, c.args).status, S_OK) << c.name << " of the new root";
}

// Objects made on this thread may be dropped on another, before or after their root.
TEST(EngineLink, ObjectsAreDroppedOnAnyThread) {
    ASSERT_TRUE(ole::moduleCanUnload());
    {
        Object root = NewRoot();
        auto walk = std::make_unique<Walk>(root);
        std::thread([&] { root.reset(); }).join();
        for (const auto& c : walk->calls())
            EXPECT_EQ(Read(*c.object, c.member, c.args).description, kReleased) << c.name;
        std::thread([&] { walk.reset(); }).join();
    }
    EXPECT_TRUE(ole::moduleCanUnload());
}

}  // namespace
}  // namespace parlan::lexmon
