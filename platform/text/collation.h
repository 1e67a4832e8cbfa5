#ifndef PARLAN_PLATFORM_TEXT_COLLATION_H
#define PARLAN_PLATFORM_TEXT_COLLATION_H

// The one locale-aware, case-insensitive ordering of texts. The dictionary sort and its binary
// search, the transliterator's candidate order, the QPM word index and the constructor's lists
// must all agree with each other, so they all go through compareText.

#include <memory>
#include <string>
#include <string_view>

namespace parlan::text {

/// A case-insensitive collation of one locale with the ordering guarantees the engine relies on.
///
/// Texts are compared TAB-separated field by field, each field by the locale's collator at
/// secondary strength with punctuation and blanks significant; fields the collator finds equal
/// are ordered shorter first. Hence TAB sorts before every other character, a text sorts after
/// every text that is a prefix of it, and texts differing only in letter case compare equal;
/// ASCII capitals fold onto their small letters even where the locale (Turkish, Azerbaijani)
/// pairs "I" with a dotless i. Instances are immutable and safe to share between threads.
class Collation {
public:
    /// Builds the collation of a POSIX or ICU locale name; "", "C" and "POSIX" mean the root order.
    explicit Collation(std::string_view localeName);
    ~Collation();
    Collation(const Collation&) = delete;
    Collation& operator=(const Collation&) = delete;

    /// Negative, zero or positive as `a` sorts before, equal to or after `b`.
    int compare(std::u16string_view a, std::u16string_view b) const;

    /// A byte string whose order (memcmp, shorter first on a common prefix) equals compare's.
    ///
    /// Searches that compare one text with many precompute these once and compare bytes.
    std::string sortKey(std::u16string_view text) const;

    /// Appends `sortKey(text)` to `out`: callers that keep many keys side by side (one buffer
    /// for a whole dictionary) or make one per lookup reuse their storage instead of a string
    /// per key.
    void appendSortKey(std::u16string_view text, std::string& out) const;

    /// The ICU locale name the collation was built for, e.g. "de_DE", or "" for the root order.
    const std::string& locale() const { return locale_; }

private:
    int compareField(std::u16string_view a, std::u16string_view b) const;

    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string locale_;
};

/// The locale the user's environment asks collation for: LC_ALL, else LC_COLLATE, else LANG.
std::string collationLocaleFromEnvironment();

/// Picks the collation locale from the three variables as the C library would (null = unset).
std::string collationLocaleFrom(const char* lcAll, const char* lcCollate, const char* lang);

/// The process-wide collation of the user's locale, created on first use.
const Collation& sharedCollation();

/// Compares two texts with the process-wide collation: negative, zero or positive.
int compareText(std::u16string_view a, std::u16string_view b);

/// Strict weak ordering over compareText for std::sort, lower_bound and ordered containers.
struct TextLess {
    using is_transparent = void;
    bool operator()(std::u16string_view a, std::u16string_view b) const {
        return compareText(a, b) < 0;
    }
};

}  // namespace parlan::text

#endif
