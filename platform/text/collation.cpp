// The one locale-aware, case-insensitive ordering of texts, on ICU, with the locale taken from
// the environment once per process.
#include "platform/text/collation.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/tblcoll.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <vector>

namespace parlan::text {

namespace {

// Turns "de_DE.UTF-8" or "sr_RS@latin" into the ICU name; the C locale means the root order.
std::string icuLocaleName(std::string_view posix) {
    const std::size_t cut = posix.find_first_of(".@");
    std::string name(posix.substr(0, cut));
    if (name == "C" || name == "POSIX") name.clear();
    return name;
}

void applyStrength(icu::Collator& collator) {
    UErrorCode status = U_ZERO_ERROR;
    collator.setStrength(icu::Collator::SECONDARY);
    // Blanks, TAB and punctuation must count: dictionary lines are TAB-separated and the
    // transliterator tells sources apart by their "{...}" contexts.
    collator.setAttribute(UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, status);
    // Entry numbers in candidate lines compare digit by digit ("9" after "10").
    collator.setAttribute(UCOL_NUMERIC_COLLATION, UCOL_OFF, status);
    collator.setAttribute(UCOL_CASE_LEVEL, UCOL_OFF, status);
}

std::unique_ptr<icu::Collator> createCollator(const std::string& name) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = name.empty() ? icu::Locale::getRoot() : icu::Locale(name.c_str());
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !collator) {
        status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !collator) {
            throw std::runtime_error("Cannot create the text collation: " +
                                     std::string(u_errorName(status)));
        }
    }
    applyStrength(*collator);
    return collator;
}

// Some locales (Turkish, Azerbaijani) make ASCII "I" the capital of a dotless i, so "IR" and
// "ir" would differ. Language files are written in ASCII by authors everywhere, and an ASCII
// word must find itself whatever the user's locale, so each ASCII capital is folded back onto
// its small letter on top of the locale's own rules.
std::unique_ptr<icu::Collator> withAsciiCaseFolding(std::unique_ptr<icu::Collator> collator) {
    icu::UnicodeString extra;
    for (char16_t small = u'a'; small <= u'z'; ++small) {
        const auto capital = static_cast<char16_t>(small - u'a' + u'A');
        UErrorCode status = U_ZERO_ERROR;
        if (collator->compare(&small, 1, &capital, 1, status) != UCOL_EQUAL) {
            extra.append(u'&').append(small).append(u"<<<", 3).append(capital);
        }
    }
    if (extra.isEmpty()) return collator;
    const auto* tailored = dynamic_cast<const icu::RuleBasedCollator*>(collator.get());
    if (tailored == nullptr) return collator;
    icu::UnicodeString rules = tailored->getRules();
    rules.append(extra);
    UErrorCode status = U_ZERO_ERROR;
    auto rebuilt = std::make_unique<icu::RuleBasedCollator>(rules, status);
    if (U_FAILURE(status)) return collator;
    applyStrength(*rebuilt);
    return rebuilt;
}

}  // namespace

struct Collation::Impl {
    std::unique_ptr<icu::Collator> collator;
};

Collation::Collation(std::string_view localeName)
    : impl_(std::make_unique<Impl>()), locale_(icuLocaleName(localeName)) {
    impl_->collator = withAsciiCaseFolding(createCollator(locale_));
}

Collation::~Collation() = default;

int Collation::compareField(std::u16string_view a, std::u16string_view b) const {
    if (a == b) return 0;
    constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<int32_t>::max());
    if (a.size() > kMax || b.size() > kMax) throw std::length_error("Text too long to compare");
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = impl_->collator->compare(
        a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size()), status);
    if (U_SUCCESS(status) && result != UCOL_EQUAL) return result == UCOL_LESS ? -1 : 1;
    // Equal to the collator (case variants, ignorable characters): the shorter text first keeps
    // every text after its prefixes, and texts of one length stay equal so the order remains a
    // strict weak ordering.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    if (U_SUCCESS(status)) return 0;
    return a < b ? -1 : 1;
}

int Collation::compare(std::u16string_view a, std::u16string_view b) const {
    // Field by field, so that a TAB ends a field before any character can continue it, in every
    // locale and whatever the locale does with control characters.
    for (;;) {
        const std::size_t tabA = a.find(u'\t');
        const std::size_t tabB = b.find(u'\t');
        const int field = compareField(a.substr(0, tabA), b.substr(0, tabB));
        if (field != 0) return field;
        const bool moreA = tabA != std::u16string_view::npos;
        const bool moreB = tabB != std::u16string_view::npos;
        if (!moreA || !moreB) return static_cast<int>(moreA) - static_cast<int>(moreB);
        a.remove_prefix(tabA + 1);
        b.remove_prefix(tabB + 1);
    }
}

std::string Collation::sortKey(std::u16string_view text) const {
    std::string key;
    appendSortKey(text, key);
    return key;
}

void Collation::appendSortKey(std::u16string_view text, std::string& out) const {
    // Mirrors compare field by field: the collator's key (zero-terminated, no zero inside, so
    // a key that is a prefix of another ends first), then the field's length for collator ties,
    // then a byte that tells whether another field follows (0 = none, 1 = one follows).
    //
    // The collator writes straight into `out`: room for a typical word is made first, and
    // only a field whose key is longer asks the collator a second time.
    constexpr std::size_t kGuess = 64;
    for (;;) {
        const std::size_t tab = text.find(u'\t');
        const std::u16string_view field = text.substr(0, tab);
        constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<int32_t>::max());
        if (field.size() > kMax) throw std::length_error("Text too long to compare");
        const auto length = static_cast<int32_t>(field.size());
        const std::size_t start = out.size();
        out.resize(start + kGuess);
        auto* room = reinterpret_cast<uint8_t*>(out.data() + start);
        int32_t size =
            impl_->collator->getSortKey(field.data(), length, room, static_cast<int32_t>(kGuess));
        if (size > static_cast<int32_t>(kGuess)) {
            out.resize(start + static_cast<std::size_t>(size));
            room = reinterpret_cast<uint8_t*>(out.data() + start);
            size = impl_->collator->getSortKey(field.data(), length, room, size);
        }
        // getSortKey counts the terminating zero byte.
        out.resize(start + static_cast<std::size_t>(size));
        const auto units = static_cast<uint32_t>(field.size());
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<char>((units >> shift) & 0xFFU));
        if (tab == std::u16string_view::npos) {
            out.push_back('\0');
            return;
        }
        out.push_back('\1');
        text.remove_prefix(tab + 1);
    }
}

std::string collationLocaleFrom(const char* lcAll, const char* lcCollate, const char* lang) {
    for (const char* value : {lcAll, lcCollate, lang}) {
        if (value != nullptr && *value != '\0') return icuLocaleName(value);
    }
    return {};
}

std::string collationLocaleFromEnvironment() {
    return collationLocaleFrom(std::getenv("LC_ALL"), std::getenv("LC_COLLATE"),
                               std::getenv("LANG"));
}

const Collation& sharedCollation() {
    static const Collation collation(collationLocaleFromEnvironment());
    return collation;
}

int compareText(std::u16string_view a, std::u16string_view b) {
    return sharedCollation().compare(a, b);
}

}  // namespace parlan::text
