#ifndef PARLAN_ENGINE_COMMON_OBJECTMODEL_OBJECTMODEL_H
#define PARLAN_ENGINE_COMMON_OBJECTMODEL_OBJECTMODEL_H

// The classes behind every interface of the object model below the root. Each object keeps only
// its own position or a copy of the text it reports, and a link to its root's conjugator, so all
// objects of one root share one engine state.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/common/objectmodel/BaseConjugator.h"
#include "engine/common/objectmodel/LexmonTypeLib.h"
#include "platform/automation/object.h"

namespace parlan::lexmon {

class EngineSlot;

/// Where an object finds its root's conjugator: the root's slot and the generation the slot had
/// when the object was made. It does not keep the conjugator alive: an object used after its
/// root was released fails with a clear message instead of reaching freed state. A default one
/// belongs to no root and fails the same way.
struct EngineRef {
    EngineSlot* slot = nullptr;
    uint64_t generation = 0;
};

/// Held by the root for as long as it lives: a slot bound to its conjugator. Letting go of it
/// (before the conjugator goes) turns every object made from it into one whose root is gone.
///
/// Objects are made and called at the rate of a client's walk, so neither takes a locked
/// operation: an object copies the root's slot address and generation, and a call compares the
/// generation. Calls come from the main thread only, so the conjugator a call reads cannot go
/// while the call runs, unless the call runs the application's event loop (the homograph choice
/// dialog): those few calls keep it (`EngineLink::engineKept`). An object may still be dropped
/// on any thread, which touches no slot.
/// Slots are kept for reuse and never freed while the library is loaded, so an object that
/// outlives its root still reads a live slot, whose generation then differs from its own.
class EngineBinding {
public:
    explicit EngineBinding(const std::shared_ptr<TBaseConjugator>& conjugator);
    ~EngineBinding();
    EngineBinding(const EngineBinding&) = delete;
    EngineBinding& operator=(const EngineBinding&) = delete;

    EngineRef ref() const { return ref_; }

private:
    EngineRef ref_;
};

/// The link of an object to its root's conjugator.
class EngineLink {
public:
    explicit EngineLink(EngineRef conjugator) : link_(conjugator) {}

protected:
    /// The root's conjugator; throws when the root was released.
    TBaseConjugator* engine() const;
    /// The root's conjugator, kept alive until the caller lets go of it; throws when the root was
    /// released. For a call that may run the application's event loop (the homograph choice
    /// dialog), in which the root may be released.
    std::shared_ptr<TBaseConjugator> engineKept() const;
    EngineRef link() const { return link_; }

private:
    /// The root's slot while the root lives; throws once it was released.
    const EngineSlot& liveSlot() const;

    EngineRef link_;
};

/// One language of the loaded file; every member answers for the root's selected language.
class TLanguage final : public ole::DispatchObject<ILanguage>, EngineLink {
public:
    /// Selects language index, which fails for an index outside the languages.
    TLanguage(EngineRef conjugator, int32_t index);

    HRESULT get_Name(BSTR* Value) override;
    HRESULT get_id(int32_t* Value) override;
    HRESULT get_silcode(BSTR* Value) override;
    HRESULT get_population(int32_t* Value) override;
    HRESULT get_family(BSTR* Value) override;
    HRESULT get_PartsOfSpeech(IPartsOfSpeech** Value) override;
    HRESULT get_Wherespoken(ICountries** Value) override;
    HRESULT get_ActiveWord(IActiveWord** Value) override;
    HRESULT get_Morphology(IMorphology** Value) override;
    HRESULT get_NLSlangid(int32_t* Value) override;
    HRESULT get_NLSsortid(int32_t* Value) override;
    HRESULT get_issorted(VARIANT_BOOL* Value) override;
    HRESULT get_NLSsublangid(int32_t* Value) override;
    HRESULT get_flagimage(BSTR* Value) override;
    HRESULT get_References(IBooks** Value) override;
    HRESULT get_HTML(BSTR* Value) override;
#ifndef LEXMON_QPM
    HRESULT get_date(double* Value) override;
    HRESULT get_isRTL(VARIANT_BOOL* Value) override;
#endif
    HRESULT get_Summary(BSTR* Value) override;
};

class TPartsOfSpeech final : public ole::CollectionObject<IPartsOfSpeech, IPartOfSpeech>,
                             EngineLink {
public:
    using EngineLink::EngineLink;

protected:
    int32_t itemCount() override;
    IPartOfSpeech* createItem(int32_t index) override;
};

class TPartOfSpeech final : public ole::DispatchObject<IPartOfSpeech>, EngineLink {
public:
    TPartOfSpeech(EngineRef conjugator, int32_t index) : EngineLink(conjugator), index_(index) {}
    HRESULT get_Name(BSTR* Value) override;
    HRESULT get_id(int32_t* Value) override;
    HRESULT get_Words(IWords** Value) override;

private:
    int32_t index_;
};

class Twords final : public ole::CollectionObject<IWords, IWord>, EngineLink {
public:
    Twords(EngineRef conjugator, int32_t partOfSpeech)
        : EngineLink(conjugator), partOfSpeech_(partOfSpeech) {}

protected:
    int32_t itemCount() override;
    IWord* createItem(int32_t index) override;

private:
    int32_t partOfSpeech_;
};

class Tword final : public ole::DispatchObject<IWord>, EngineLink {
public:
    Tword(EngineRef conjugator, int32_t partOfSpeech, int32_t index)
        : EngineLink(conjugator), partOfSpeech_(partOfSpeech), index_(index) {}
    HRESULT get_Name(BSTR* Value) override;
    HRESULT get_ty(int32_t* Value) override;
    HRESULT get_NameW(BSTR* Value) override;
    HRESULT get_IsCommon(VARIANT_BOOL* Value) override;

private:
    int32_t partOfSpeech_;
    int32_t index_;
};

class TCountries final : public ole::CollectionObject<ICountries, ICountry>, EngineLink {
public:
    using EngineLink::EngineLink;

protected:
    int32_t itemCount() override;
    ICountry* createItem(int32_t index) override;
};

class TCountry final : public ole::DispatchObject<ICountry>, EngineLink {
public:
    TCountry(EngineRef conjugator, int32_t index) : EngineLink(conjugator), index_(index) {}
    HRESULT get_Name(BSTR* Value) override;

private:
    int32_t index_;
};

/// The books of a language, over the lines of the references text, which nobody changes; it
/// needs no engine.
class Tbooks final : public ole::CollectionObject<IBooks, IBook> {
public:
    explicit Tbooks(std::shared_ptr<const std::vector<std::u16string>> lines);

protected:
    int32_t itemCount() override;
    IBook* createItem(int32_t index) override;

private:
    std::shared_ptr<const std::vector<std::u16string>> lines_;
};

class Tbook final : public ole::DispatchObject<IBook> {
public:
    Tbook(std::u16string line, int32_t index) : line_(std::move(line)), index_(index) {}
    HRESULT get_Author(BSTR* Value) override;
    HRESULT get_Name(BSTR* Value) override;
    HRESULT get_Publisher(BSTR* Value) override;
    HRESULT get_Edition(int32_t* Value) override;
    HRESULT get_Printplace(BSTR* Value) override;
    HRESULT get_PrintYear(int32_t* Value) override;
    HRESULT get_Booklanguage(BSTR* Value) override;
    HRESULT get_Serie(BSTR* Value) override;
    HRESULT get_ISBN(BSTR* Value) override;

private:
    HRESULT field(int32_t n, BSTR* Value);
    HRESULT number(int32_t n, int32_t* Value);
    std::u16string line_;
    [[maybe_unused]] int32_t index_;
};

class TSameTypes final : public ole::CollectionObject<ISameTypes, ISameType>, EngineLink {
public:
    /// Empties the verb object's same-type list.
    TSameTypes(EngineRef conjugator, int32_t partOfSpeech);

protected:
    int32_t itemCount() override;
    ISameType* createItem(int32_t index) override;
};

class TSameType final : public ole::DispatchObject<ISameType>, EngineLink {
public:
    TSameType(EngineRef conjugator, int32_t index) : EngineLink(conjugator), index_(index) {}
    HRESULT get_Name(BSTR* Value) override;
    HRESULT get_NameW(BSTR* Value) override;

private:
    int32_t index_;
};

class Trelatedwords final : public ole::CollectionObject<IRelatedWords, IRelatedWord>, EngineLink {
public:
    Trelatedwords(EngineRef conjugator, int32_t partOfSpeech)
        : EngineLink(conjugator), partOfSpeech_(partOfSpeech) {}

protected:
    int32_t itemCount() override;
    IRelatedWord* createItem(int32_t index) override;

private:
    [[maybe_unused]] int32_t partOfSpeech_;
};

class Trelatedword final : public ole::DispatchObject<IRelatedWord>, EngineLink {
public:
    Trelatedword(EngineRef conjugator, int32_t index) : EngineLink(conjugator), index_(index) {}
    HRESULT get_WordType(int32_t* Value) override;
    HRESULT get_TargetLanguage(BSTR* Value) override;
    HRESULT get_Name(BSTR* Value) override;
    HRESULT get_NameW(BSTR* Value) override;
    HRESULT get_Meaning(BSTR* Value) override;
    HRESULT get_MeaningW(BSTR* Value) override;

private:
    std::u16string line() const;
    HRESULT field(int32_t n, BSTR* Value);
    int32_t index_;
};

class Tactiveword final : public ole::DispatchObject<IActiveWord>, EngineLink {
public:
    using EngineLink::EngineLink;
    HRESULT put_partofspeechid(int32_t Value) override;
    HRESULT get_typeid(int32_t* Value) override;
    HRESULT get_extrainfo(BSTR* Value) override;
    HRESULT get_Name(BSTR* Value) override;
    HRESULT put_Name(BSTR Value) override;
    HRESULT get_VerbExists(VARIANT_BOOL* Value) override;
    HRESULT get_TensesRaw(BSTR* Value) override;
    HRESULT get_TenseNames(IInflections** Value) override;
    HRESULT get_SameType(ISameTypes** Value) override;
    HRESULT get_RelatedWord(IRelatedWords** Value) override;
    HRESULT get_NameW(BSTR* Value) override;

private:
    int32_t partOfSpeech_ = 0;
};

class Tinflections final : public ole::CollectionObject<IInflections, IInflection>, EngineLink {
public:
    using EngineLink::EngineLink;

protected:
    int32_t itemCount() override;
    IInflection* createItem(int32_t index) override;
};

class Tinflection final : public ole::DispatchObject<IInflection>, EngineLink {
public:
    Tinflection(EngineRef conjugator, int32_t index);
    HRESULT get_Inflections(BSTR* Value) override;
    HRESULT get_indent(int32_t* Value) override;
    HRESULT get_Name(BSTR* Value) override;
    HRESULT get_Tenses(ITenses** Value) override;

private:
    /// The line reported: the kept one, or the backend's current one read into `scratch`.
    const TenseListEntry& entry(TenseListEntry& scratch) const;
    int32_t index_;
    // The line as it was when this object was made, where the backend copies it.
    std::shared_ptr<const TenseListEntry> copy_;
};

class Ttenses final : public ole::CollectionObject<ITenses, ITense>, EngineLink {
public:
    Ttenses(EngineRef conjugator, int32_t count, std::u16string ids)
        : EngineLink(conjugator), count_(count), own_(std::move(ids)), ids_(own_) {}
    /// The tenses of a kept tense-list line, which this object shares instead of copying its ids.
    Ttenses(EngineRef conjugator, std::shared_ptr<const TenseListEntry> line)
        : EngineLink(conjugator),
          count_(line->tenseCount),
          line_(std::move(line)),
          ids_(line_->tenseIds) {}
    HRESULT get_Item(int32_t Index, ITense** Value) override;

protected:
    int32_t itemCount() override { return count_; }
    ITense* createItem(int32_t index) override;

private:
    int32_t count_;
    // The ids are read from the shared line, or from own_ where the backend gave a copy.
    std::shared_ptr<const TenseListEntry> line_;
    std::u16string own_;
    std::u16string_view ids_;
};

class Ttense final : public ole::DispatchObject<ITense>, EngineLink {
public:
    Ttense(EngineRef conjugator, int32_t tenseId) : EngineLink(conjugator), tenseId_(tenseId) {}
    HRESULT get_Count(int32_t* Value) override;
    HRESULT get_Col(int32_t Index, int32_t column, BSTR* Value) override;
    HRESULT get_ColHTML(int32_t Index, int32_t column, BSTR* Value) override;
    HRESULT get_ColCount(int32_t* Value) override;
    HRESULT get_HTML(BSTR* Value) override;

private:
    int32_t tenseId_;
};

class TMorphology final : public ole::DispatchObject<IMorphology>, EngineLink {
public:
    /// Hands the morphology object the language id it is made for.
    TMorphology(EngineRef conjugator, int32_t languageId);
    HRESULT put_PartOfSpeech(int32_t Value) override;
    HRESULT get_Inflection(BSTR* Value) override;
    HRESULT put_Inflection(BSTR Value) override;
    HRESULT get_Guesses(IGuesses** Value) override;
    HRESULT get_NextWord(BSTR* Value) override;
    HRESULT get_IsImplemented(VARIANT_BOOL* Value) override;
};

class Tguesses final : public ole::CollectionObject<IGuesses, IGuess>, EngineLink {
public:
    using EngineLink::EngineLink;

protected:
    int32_t itemCount() override;
    IGuess* createItem(int32_t index) override;
};

class Tguess final : public ole::DispatchObject<IGuess>, EngineLink {
public:
    Tguess(EngineRef conjugator, int32_t index, std::u16string line)
        : EngineLink(conjugator), index_(index), line_(std::move(line)) {}
    HRESULT get_Name(BSTR* Value) override;
    HRESULT get_percentage(int32_t* Value) override;
    HRESULT get_info(BSTR* Value) override;
    HRESULT get_PartOfSpeech(int32_t* Value) override;

private:
    [[maybe_unused]] int32_t index_;
    std::u16string line_;
};

}  // namespace parlan::lexmon

#endif
