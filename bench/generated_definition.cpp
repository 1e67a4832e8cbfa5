// Grows large benchmark definitions out of the Spanish sample, so that sizes scale while the
// rules stay real ones.

#include "bench/generated_definition.h"

#include <fstream>
#include <sstream>
#include <string>

namespace parlan::bench {

std::filesystem::path GeneratedDefinition(const std::filesystem::path& sourceDir,
                                          const std::filesystem::path& folder, int count) {
    std::filesystem::path path = folder / ("generated-" + std::to_string(count) + ".xml");
    // A file already present for this count is returned without being read, so a change to the
    // sample or to this generator reaches the benchmarks only after that file is removed.
    if (std::filesystem::exists(path)) return path;
    std::ifstream in(sourceDir / "samples/spanish.xml", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string xml = text.str();
    const size_t open = xml.find("<items>");
    // The search for the closing tag starts at the opening one, so the pair found encloses the
    // dictionary.
    const size_t close = xml.find("</items>", open);
    std::string items = "<items>\n";
    static const char* kEndings[] = {"ar", "er", "ir"};
    for (int i = 0; i < count; ++i) {
        std::string stem = "b";
        // The stem is "b" followed by the base-20 digits of i, lowest first, as letters 'b' to
        // 'u'; i = 0 gives "b" and i = 21 gives "bcc", and no two values of i share a stem.
        for (int n = i; n > 0; n /= 20) stem += static_cast<char>('b' + n % 20);
        // Types cycle 1, 2, 3 with the endings ar, er, ir, so i = 4 is type 2, "bfater".
        const int type = i % 3 + 1;
        items += "<verb type=\"" + std::to_string(type) + "\">" + stem + "at" + kEndings[type - 1] +
                 "</verb>\n";
    }
    // Only the text from "<items>" up to "</items>" is replaced; the closing tag stays after the
    // new list.
    xml.replace(open, close - open, items);
    std::ofstream(path, std::ios::binary) << xml;
    return path;
}

}  // namespace parlan::bench
