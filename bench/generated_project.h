#ifndef PARLAN_BENCH_GENERATED_PROJECT_H
#define PARLAN_BENCH_GENERATED_PROJECT_H

// A large constructor project for the benchmarks that write, read and open one: words of several
// tenses, each page the size the editor makes for a table of six forms.

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "bench/syllable_words.h"
#include "constructor/project/Project.h"
#include "platform/text/utf.h"

namespace parlan::bench {

/// The page of a word in a tense: a table of six forms.
inline std::u16string GeneratedPage(const std::u16string& word, int tense) {
    std::u16string html =
        u"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"
        u"<link rel=\"stylesheet\" href=\"style.css\"><title></title></head><body><p "
        u"class=\"tense\">Tense " +
        text::toUtf16(std::to_string(tense)) + u"</p><table>";
    for (int person = 0; person < 6; ++person)
        html += u"<tr><td>person</td><td>" + word + u"-" + text::toUtf16(std::to_string(person)) +
                u"</td></tr>";
    return html + u"</table></body></html>";
}

/// An advanced project of words x tenses pages under fileName. The words are added in a
/// shuffled order, as an author types them.
inline constructor::TProject GeneratedProject(int words, int tenses, const std::string& fileName) {
    constructor::TProject project;
    project.NewProject(false, fileName);
    for (int t = 0; t < tenses; ++t) project.AddTense(u"tense");
    std::vector<int> order(static_cast<std::size_t>(words));
    for (int i = 0; i < words; ++i) order[static_cast<std::size_t>(i)] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (int i : order) {
        const std::u16string word = SyllableWord(i);
        const int index = project.AddWord(word);
        for (int t = 1; t <= tenses; ++t)
            project.AppendPage(index,
                               text::toUtf16(std::to_string(t)) + u":" + GeneratedPage(word, t));
    }
    return project;
}

}  // namespace parlan::bench

#endif
