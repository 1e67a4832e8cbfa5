// A client process that walks the XML engine as the desktop program does when it shows every
// tense of every word: the engine's root created by ProgID through the registry, a definition
// opened, then for each word the active word set and the HTML table of every tense of every line
// of its tense list read, a heading told by its tenses' count of 0. Every call is late-bound with
// its DISPID cached, and every string, variant and object received is freed; the tables are read
// and dropped, as a viewer that has shown them would.
//
//   walk_client [--words FILE] [--no-checksum] [--timings] DEFINITION HTMLDIR
//
// The words are those of the first part of speech of the first language, or the lines of FILE.
// It prints one line: the word count, the tense lines read, the lines that were headings (no
// table), the characters of HTML and a checksum of it ("none" with --no-checksum, for timed runs
// that are to cost what a client's walk costs), so a run that reads empty tables shows. With
// --timings it also prints, on a second line, the milliseconds of opening the definition, of the
// first Words.Count (which loads the part of speech) and of the fastest of five later ones; with
// --words an empty FILE the process then only opens and counts.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/cached_dispatch.h"
#include "platform/automation/client.h"
#include "platform/text/utf.h"

namespace {

using parlan::bench::CachedMember;
using parlan::ole::ComPtr;
using parlan::ole::Variant;

// One cached member per interface and name, as a client that looked each up once holds them.
struct Members {
    // ILanguages (the root)
    CachedMember htmldir{u"htmldir"};
    CachedMember stringdata{u"stringdata"};
    CachedMember languageCount{u"Count"};
    CachedMember language{u"Item"};
    // ILanguage
    CachedMember partsOfSpeech{u"PartsOfSpeech"};
    CachedMember activeWord{u"ActiveWord"};
    // IPartsOfSpeech, IPartOfSpeech
    CachedMember partOfSpeech{u"Item"};
    CachedMember words{u"Words"};
    // IWords, IWord
    CachedMember wordCount{u"Count"};
    CachedMember word{u"Item"};
    CachedMember wordName{u"Name"};
    // IActiveWord
    CachedMember partOfSpeechId{u"partofspeechid"};
    CachedMember activeName{u"Name"};
    CachedMember tenseNames{u"TenseNames"};
    // IInflections, IInflection
    CachedMember lineCount{u"Count"};
    CachedMember line{u"Item"};
    CachedMember tenses{u"Tenses"};
    // ITenses, ITense
    CachedMember tenseCount{u"Count"};
    CachedMember tense{u"Item"};
    CachedMember html{u"HTML"};
};

struct Totals {
    std::int64_t words = 0;
    std::int64_t lines = 0;
    std::int64_t headings = 0;
    std::int64_t characters = 0;
    bool hashing = true;
    bool timing = false;
    double openMs = 0;
    double firstCountMs = 0;
    double laterCountMs = 0;
    std::uint64_t checksum = 14695981039346656037ULL;
};

constexpr std::uint64_t kPrime = 1099511628211ULL;

std::uint64_t rotate(std::uint64_t h, int bits) {
    return (h << bits) | (h >> (64 - bits));
}

// An FNV-style hash of the text chained onto h, taken eight bytes at a time in four independent
// lanes, so that checking the tables costs the client little more than reading them once.
std::uint64_t hashText(std::uint64_t h, std::u16string_view text) {
    constexpr std::size_t kUnitsPerWord = sizeof(std::uint64_t) / sizeof(char16_t);
    constexpr std::size_t kBlock = 4 * kUnitsPerWord;
    std::uint64_t lanes[4] = {h, h ^ 1, h ^ 2, h ^ 3};
    std::size_t i = 0;
    for (; i + kBlock <= text.size(); i += kBlock) {
        for (std::size_t k = 0; k < 4; ++k) {
            std::uint64_t word = 0;
            std::memcpy(&word, text.data() + i + k * kUnitsPerWord, sizeof word);
            lanes[k] = (lanes[k] ^ word) * kPrime;
        }
    }
    h = lanes[0] ^ rotate(lanes[1], 16) ^ rotate(lanes[2], 32) ^ rotate(lanes[3], 48);
    for (; i < text.size(); ++i) h = (h ^ text[i]) * kPrime;
    return h;
}

void addHtml(Totals& totals, const Variant& html) {
    if (html.type() != VT_BSTR) return;
    const std::u16string_view text = parlan::ole::bstrView(html.get()->bstrVal);
    totals.characters += static_cast<std::int64_t>(text.size());
    if (totals.hashing) totals.checksum = hashText(totals.checksum, text);
}

// Sets the word and reads the table of every line of its tense list.
void walkWord(const Members& m, IDispatch* language, std::u16string_view name, Totals& totals) {
    const ComPtr<IDispatch> active = m.activeWord.getObject(language);
    m.activeName.put(active.get(), Variant(name));
    const ComPtr<IDispatch> lines = m.tenseNames.getObject(active.get());
    const std::int32_t count = m.lineCount.get(lines.get()).toInt();
    for (std::int32_t i = 0; i < count; ++i) {
        const ComPtr<IDispatch> line = m.line.getObject(lines.get(), i);
        const ComPtr<IDispatch> tenses = m.tenses.getObject(line.get());
        // A heading has no tense, and the desktop program, which asks for the count first,
        // shows no table for it.
        const std::int32_t tenseCount = m.tenseCount.get(tenses.get()).toInt();
        if (tenseCount == 0) ++totals.headings;
        for (std::int32_t t = 0; t < tenseCount; ++t) {
            const ComPtr<IDispatch> tense = m.tense.getObject(tenses.get(), t);
            addHtml(totals, m.html.get(tense.get()));
        }
        ++totals.lines;
    }
    ++totals.words;
}

std::vector<std::u16string> readWords(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(std::string("cannot read ") + path);
    std::vector<std::u16string> words;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) words.push_back(parlan::text::toUtf16(line));
    }
    return words;
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

Totals walk(const std::string& definition, const std::string& htmlDir, const char* wordFile,
            bool hashing, bool timing) {
    Totals totals;
    totals.hashing = hashing;
    totals.timing = timing;
    const Members m;
    const parlan::ole::Object root = parlan::ole::createObject(u"lexmon5xml.languages");
    m.htmldir.put(root.get(), Variant(std::u16string_view(parlan::text::toUtf16(htmlDir))));
    const auto opening = std::chrono::steady_clock::now();
    m.stringdata.put(root.get(), Variant(std::u16string_view(parlan::text::toUtf16(definition))));
    totals.openMs = millisecondsSince(opening);
    if (m.languageCount.get(root.get()).toInt() < 1)
        throw std::runtime_error("no language in " + definition);
    const ComPtr<IDispatch> language = m.language.getObject(root.get(), 0);

    // Part of speech 0 as the desktop program takes it: its word collection's Count loads it,
    // then the active word is told which one it is.
    const ComPtr<IDispatch> parts = m.partsOfSpeech.getObject(language.get());
    const ComPtr<IDispatch> part = m.partOfSpeech.getObject(parts.get(), 0);
    const ComPtr<IDispatch> words = m.words.getObject(part.get());
    const auto counting = std::chrono::steady_clock::now();
    const std::int32_t wordCount = m.wordCount.get(words.get()).toInt();
    totals.firstCountMs = millisecondsSince(counting);
    if (timing) {
        totals.laterCountMs = 1e300;
        for (int i = 0; i < 5; ++i) {
            const auto again = std::chrono::steady_clock::now();
            if (m.wordCount.get(words.get()).toInt() != wordCount)
                throw std::runtime_error("Words.Count changed");
            totals.laterCountMs = std::min(totals.laterCountMs, millisecondsSince(again));
        }
    }
    {
        const ComPtr<IDispatch> active = m.activeWord.getObject(language.get());
        m.partOfSpeechId.put(active.get(), Variant(std::int32_t{0}));
    }

    if (wordFile != nullptr) {
        for (const std::u16string& name : readWords(wordFile))
            walkWord(m, language.get(), name, totals);
    } else {
        for (std::int32_t i = 0; i < wordCount; ++i) {
            const ComPtr<IDispatch> word = m.word.getObject(words.get(), i);
            const Variant name = m.wordName.get(word.get());
            if (name.type() != VT_BSTR) throw std::runtime_error("a word without a name");
            walkWord(m, language.get(), parlan::ole::bstrView(name.get()->bstrVal), totals);
        }
    }
    return totals;
}

int usage() {
    std::fprintf(stderr,
                 "usage: walk_client [--words FILE] [--no-checksum] [--timings] DEFINITION "
                 "HTMLDIR\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const char* wordFile = nullptr;
    bool hashing = true;
    bool timing = false;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--words") == 0 && i + 1 < argc) {
            wordFile = argv[++i];
        } else if (std::strcmp(argv[i], "--no-checksum") == 0) {
            hashing = false;
        } else if (std::strcmp(argv[i], "--timings") == 0) {
            timing = true;
        } else if (argv[i][0] == '-') {
            return usage();
        } else {
            positional.emplace_back(argv[i]);
        }
    }
    if (positional.size() != 2) return usage();
    try {
        const Totals t = walk(positional[0], positional[1], wordFile, hashing, timing);
        CoFreeUnusedLibraries();
        char checksum[17] = "none";
        if (hashing) {
            std::snprintf(checksum, sizeof checksum, "%016llx",
                          static_cast<unsigned long long>(t.checksum));
        }
        std::printf("words=%lld tense_lines=%lld headings=%lld html_chars=%lld checksum=%s\n",
                    static_cast<long long>(t.words), static_cast<long long>(t.lines),
                    static_cast<long long>(t.headings), static_cast<long long>(t.characters),
                    checksum);
        if (timing) {
            std::printf("open_ms=%.1f first_count_ms=%.1f later_count_ms=%.1f\n", t.openMs,
                        t.firstCountMs, t.laterCountMs);
        }
        return 0;
    } catch (const parlan::ole::AutomationError& e) {
        std::fprintf(stderr, "walk_client: %s\n", e.detail().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "walk_client: %s\n", e.what());
    }
    return 1;
}
