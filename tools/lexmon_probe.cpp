// Creates each registered engine by ProgID and prints what it reports about a language extension,
// through late-bound calls only, as the desktop program will drive it.

#include <cstdio>
#include <exception>
#include <string>

#include "platform/automation/client.h"
#include "platform/text/utf.h"

namespace {

void probe(const char16_t* progId, const std::string& file) {
    using parlan::ole::Arg;
    const std::string name = parlan::text::toUtf8(progId);
    try {
        parlan::ole::Object root = parlan::ole::createObject(progId);
        root.put(u"htmldir", Arg(std::u16string(u"")));
        if (!file.empty()) root.put(u"stringdata", Arg(parlan::text::toUtf16(file)));
        const int32_t count = root.get(u"count").toInt();
        std::printf("%s: %s, %d language(s)\n", name.c_str(),
                    parlan::text::toUtf8(root.get(u"filter").toString()).c_str(), count);
        for (int32_t i = 0; i < count; ++i) {
            const auto language = root.getObject(u"item", {i});
            std::printf("  %d: %s\n", i,
                        parlan::text::toUtf8(language.get(u"name").toString()).c_str());
        }
    } catch (const std::exception& e) {
        std::printf("%s: %s\n", name.c_str(), e.what());
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string file = argc > 1 ? argv[1] : "";
    probe(u"lexmon5xml.languages", file);
    probe(u"lexmon5qpm.languages", file);
    return 0;
}
