#ifndef PARLAN_TESTS_DESKTOP_WORD_MODEL_H
#define PARLAN_TESTS_DESKTOP_WORD_MODEL_H

// A language object of a test's own whose active word answers the tense list, tense tables and
// word lists the test gives it, the way the page writer reads them; every call goes into a log.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/desktop/stub_dispatch.h"

namespace parlan::test {

struct TenseSpec {
    std::int32_t rows;
    std::u16string html;
};

struct GroupSpec {
    std::u16string name;
    std::int32_t indent;
    std::vector<TenseSpec> tenses;  ///< none: a heading line of the tense list
};

struct RelatedSpec {
    std::int32_t type;
    std::u16string meaning;
    std::u16string name;
    std::u16string nameW;
};

struct WordModel {
    WordModel()
        : log(std::make_shared<StubLog>()),
          language(StubObject::create("language", log)),
          active(&language->child(u"ActiveWord")) {
        active->set(u"NameW", u"hablar");
        active->set(u"extrainfo", u"");
        active->collection(u"TenseNames");
        active->collection(u"SameType");
        active->collection(u"RelatedWord");
    }

    WordModel& group(const GroupSpec& shape) {
        StubObject& item = active->collection(u"TenseNames").addItem();
        item.set(u"Name", shape.name).set(u"indent", shape.indent);
        StubObject& tenses = item.collection(u"Tenses");
        for (const TenseSpec& t : shape.tenses) {
            tenses.addItem().set(u"Count", t.rows).set(u"HTML", t.html);
        }
        return *this;
    }
    WordModel& sameType(std::u16string_view name, std::u16string_view nameW) {
        active->collection(u"SameType").addItem().set(u"Name", name).set(u"NameW", nameW);
        return *this;
    }
    WordModel& related(const RelatedSpec& shape) {
        active->collection(u"RelatedWord")
            .addItem()
            .set(u"WordType", shape.type)
            .set(u"MeaningW", shape.meaning)
            .set(u"Name", shape.name)
            .set(u"NameW", shape.nameW);
        return *this;
    }
    ole::Object object() { return language->object(); }

    std::shared_ptr<StubLog> log;
    ole::ComPtr<StubObject> language;
    StubObject* active;
};

}  // namespace parlan::test

#endif
