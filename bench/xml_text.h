#ifndef PARLAN_BENCH_XML_TEXT_H
#define PARLAN_BENCH_XML_TEXT_H

// Text put into the language definitions the benchmarks write.

#include <string>
#include <string_view>

namespace parlan::bench {

/// The text with the characters XML reads as markup written as references, for an element's
/// text or a double-quoted attribute.
inline std::string XmlEscaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace parlan::bench

#endif
