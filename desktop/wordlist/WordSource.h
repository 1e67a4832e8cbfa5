#ifndef PARLAN_DESKTOP_WORDLIST_WORDSOURCE_H
#define PARLAN_DESKTOP_WORDLIST_WORDSOURCE_H

// Where the word list's words come from: the record of one word and the late-bound reads of an
// engine's part of speech that fill it. Engine objects are called from the main thread only.

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/automation/client.h"

namespace parlan::desktop {

/// One word of the list, as the engine describes it.
struct TWordRecord {
    QString name;            ///< `name`: what a pick puts into the word box
    QString displayName;     ///< `nameW`: what the list shows, sorts by and searches
    std::int32_t index = 0;  ///< the engine's word index
    std::int32_t type = 0;   ///< `ty`
    bool common = false;     ///< `IsCommon`
};

/// Where the list's words come from: a count and the record of word i.
class WordSource {
public:
    virtual ~WordSource() = default;
    /// The number of words; throws when it cannot be read.
    virtual std::int32_t count() = 0;
    /// Fills `record` with word `index`, field by field; throws where a read fails, leaving the
    /// fields read before it.
    virtual void read(std::int32_t index, TWordRecord& record) = 0;
    /// The display name of word `index` alone, which is all the search needs; throws where the
    /// read fails.
    virtual QString displayName(std::int32_t index);
    /// Appends the display name of word `index` to `out`, which is how the search reads every
    /// word; throws where the read fails, after which the caller drops what was appended.
    virtual void appendDisplayName(std::int32_t index, std::u16string& out);
    /// Fills the type and the common flag of word `index`, where read() leaves them; throws
    /// where a read fails.
    virtual void readKind(std::int32_t index, TWordRecord& record);
};

/// The words of one part of speech of an engine's language object, read late-bound.
class EngineWordSource : public WordSource {
public:
    EngineWordSource(ole::Object language, std::int32_t partOfSpeechIndex);
    std::int32_t count() override;
    /// Reads `name` and `nameW`. The engine makes a word whose `ty` or `IsCommon` is read its
    /// current word, which a later conjugation of an unchanged active word would then show;
    /// those two wait for readKind.
    void read(std::int32_t index, TWordRecord& record) override;
    QString displayName(std::int32_t index) override;
    void appendDisplayName(std::int32_t index, std::u16string& out) override;
    void readKind(std::int32_t index, TWordRecord& record) override;

private:
    const ole::Object& words();
    ole::Object word(std::int32_t index);
    /// Reads a property of `object` by the DISPID in `id`, which the first call looks up by
    /// `name`; a failure names the member as the late-bound reads do.
    ole::Variant readCached(const ole::Object& object, DISPID& id, std::u16string_view name,
                            std::initializer_list<ole::Arg> args);

    ole::Object language_;
    std::int32_t partOfSpeechIndex_;
    /// The part of speech's words, fetched once: every fetch walks three objects, and reading
    /// a long list word by word would repeat that walk for each word.
    ole::Object words_;
    /// The DISPIDs of the collection's `item` and the word's `nameW`: every object of one
    /// interface answers the same ones, and reading all the words of a long list would otherwise
    /// ask for them by name twice a word.
    DISPID itemId_ = DISPID_UNKNOWN;
    DISPID nameWId_ = DISPID_UNKNOWN;
};

}  // namespace parlan::desktop

#endif
