/*
 * Declares the abstract dual interfaces through which automation clients walk the engine's
 * language data. The root collection ILanguages hands out ILanguage, which leads to parts of
 * speech with their words, countries, references as books, morphology with its guesses, and the
 * active word with its tense names, tenses, same-type and related words. Collections share a
 * Count, Item and _NewEnum shape, though the slot order of Count and Item differs between them.
 * Most implementations forward to one conjugator owned by the root, so state set through one
 * object, such as the selected language, the active word or the morphology fields, is seen by
 * every object of that root.
 */
#ifndef PARLAN_ENGINE_COMMON_OBJECTMODEL_LEXMONTYPELIB_H
#define PARLAN_ENGINE_COMMON_OBJECTMODEL_LEXMONTYPELIB_H

// The object model of the engine libraries: 22 dual interfaces, every member a property, in
// vtable order. Each engine library compiles this header for its own build (LEXMON_QPM set for
// the QPM build), which decides the few members that differ and every identifier.

#include "platform/automation/server.h"
#include "platform/automation/typeinfo.h"

namespace parlan::lexmon {

// Declared ahead because a property of one interface may return another that is defined further
// down, as ILanguage does with IPartsOfSpeech.
struct ILanguages;
struct ILanguage;
struct IPartsOfSpeech;
struct IPartOfSpeech;
struct ICountries;
struct ICountry;
struct IWords;
struct IWord;
struct IActiveWord;
struct IMorphology;
struct IGuesses;
struct IGuess;
struct IInflections;
struct IInflection;
struct IBooks;
struct IBook;
struct ITenses;
struct ITense;
struct ISameTypes;
struct ISameType;
struct IRelatedWords;
struct IRelatedWord;

struct ILanguages : IDispatch {
    // Static, so it adds no slot to the vtable that the pure virtual properties below lay out in
    // order.
    static const ole::InterfaceInfo& typeInfo();

    virtual HRESULT get_Count(int32_t* Value) = 0;
    virtual HRESULT get_Item(int32_t Index, ILanguage** Value) = 0;
    virtual HRESULT get__NewEnum(IUnknown** Value) = 0;
    virtual HRESULT get_GetIndex(BSTR silcode, int32_t* Value) = 0;
    virtual HRESULT put_stringdata(BSTR Value) = 0;
    virtual HRESULT get_ListColor(int32_t* Value) = 0;
    virtual HRESULT put_htmldir(BSTR Value) = 0;
    virtual HRESULT get_filter(BSTR* Value) = 0;
    virtual HRESULT get_Copyright(BSTR* Value) = 0;

protected:
    // Protected and non-virtual, so client code cannot delete an object through this interface and
    // its lifetime is left to IUnknown reference counting.
    ~ILanguages() = default;
};

// In the engine, creating a language object selects that language on the root's conjugator, and
// every getter reads the selected language with no index of its own. A second language object from
// the same root therefore changes what the first one reports.
struct ILanguage : IDispatch {
    static const ole::InterfaceInfo& typeInfo();

    virtual HRESULT get_Name(BSTR* Value) = 0;
    virtual HRESULT get_id(int32_t* Value) = 0;
    virtual HRESULT get_silcode(BSTR* Value) = 0;
    virtual HRESULT get_population(int32_t* Value) = 0;
    virtual HRESULT get_family(BSTR* Value) = 0;
    virtual HRESULT get_PartsOfSpeech(IPartsOfSpeech** Value) = 0;
    virtual HRESULT get_Wherespoken(ICountries** Value) = 0;
    virtual HRESULT get_ActiveWord(IActiveWord** Value) = 0;
    // The implementation writes the current language id into the conjugator's shared morphology
    // state when the object is made.
    virtual HRESULT get_Morphology(IMorphology** Value) = 0;
    virtual HRESULT get_NLSlangid(int32_t* Value) = 0;
    virtual HRESULT get_NLSsortid(int32_t* Value) = 0;
    virtual HRESULT get_issorted(VARIANT_BOOL* Value) = 0;
    virtual HRESULT get_NLSsublangid(int32_t* Value) = 0;
    virtual HRESULT get_flagimage(BSTR* Value) = 0;
    virtual HRESULT get_References(IBooks** Value) = 0;
    virtual HRESULT get_HTML(BSTR* Value) = 0;
#ifdef LEXMON_QPM
    virtual HRESULT get_Summary(BSTR* Value) = 0;
#else
    virtual HRESULT get_date(double* Value) = 0;
    virtual HRESULT get_Summary(BSTR* Value) = 0;
    // The engine's implementation answers VARIANT_FALSE for every language.
    virtual HRESULT get_isRTL(VARIANT_BOOL* Value) = 0;
#endif

protected:
    ~ILanguage() = default;
};

struct IPartsOfSpeech : IDispatch {
    static const ole::InterfaceInfo& typeInfo();

    virtual HRESULT get_Count(int32_t* Value) = 0;
    virtual HRESULT get_Item(int32_t Index, IPartOfSpeech** Value) = 0;
    virtual HRESULT get__NewEnum(IUnknown** Value) = 0;

protected:
    ~IPartsOfSpeech() = default;
};

struct IPartOfSpeech : IDispatch {
    static const ole::InterfaceInfo& typeInfo();

    virtual HRESULT get_Name(BSTR* Value) = 0;
    virtual HRESULT get_id(int32_t* Value) = 0;
    virtual HRESULT get_Words(IWords** Value) = 0;

protected:
    ~IPartOfSpeech() = default;
};

struct ICountries : IDispatch {
    static const ole::InterfaceInfo& typeInfo();

    virtual HRESULT get_Count(int32_t* Value) = 0;
    virtual HRESULT get_Item(int32_t Index, ICountry** Value) = 0;
    virtual HRESULT get__NewEnum(IUnknown** Value) = 0;

protected:
    ~ICountries() = default;
};

struct ICountry : IDispatch {
    static const ole::InterfaceInfo& typeInfo();

    virtual HRESULT get_Name(BSTR* Value) = 0;

protected:
    ~ICountry() = default;
};

struct IWords : IDispatch {
    static const ole::InterfaceInfo& typeInfo();

    virtual HRESULT get_Count(int32_t* Value) = 0;
    virtual HRESULT get_Item(int32_t Index, IWord** Value) = 0;
    virtual HRESULT get__NewEnum(IUnknown** Value) = 0;

protected:
    ~IWords() = default;
};

// A word is looked up at its index plus the engine's first-word index, capped at INT32_MAX. ty is
// the absolute value of the engine's word type, and IsCommon is true only when that type is
// positive: a type of -3 gives ty 3 and IsCommon false.
struct IWord : IDispatch {
    static const ole::InterfaceInfo& typeInfo();

    virtual HRESULT get_Name(BSTR* Value) = 0;
    virtual HRESULT get_ty(int32_t* Value) = 0;
    virtual HRESULT get_NameW(BSTR* Value) = 0;
    virtual HRESULT get_IsCommon(VARIANT_BOOL* Value) = 0;

protected:
    ~IWord() = default;
};

struct IActiveWord : IDispatch {
    static const ole::InterfaceInfo& typeInfo();

    // Stored on this object as well as sent to the engine; SameType and RelatedWord pass the
    // stored value to the collections they make.
    virtual HRESULT put_partofspeechid(int32_t Value) = 0;
    virtual HRESULT get_typeid(int32_t* Value) = 0;
    virtual HRESULT get_extrainfo(BSTR* Value) = 0;
    virtual HRESULT get_Name(BSTR* Value) = 0;
    // Setting the name keeps a strong reference to the conjugator for the whole call, since the
    // root can be released while the call runs.
    virtual HRESULT put_Name(BSTR Value) = 0;
    virtual HRESULT get_VerbExists(VARIANT_BOOL* Value) = 0;
    virtual HRESULT get_TensesRaw(BSTR* Value) = 0;
    virtual HRESULT get_TenseNames(IInflections** Value) = 0;
    // Making this collection clears the engine's same-type list first. Both it and RelatedWord
    // read the verb state that the engine holds for the active word.
    virtual HRESULT get_SameType(ISameTypes** Value) = 0;
    virtual HRESULT get_RelatedWord(IRelatedWords** Value) = 0;
    virtual HRESULT get_NameW(BSTR* Value) = 0;

protected:
    ~IActiveWord() = default;
};

// Properties read and write one morphology record inside the root's conjugator rather than fields
// of this object, so two morphology objects of one root share PartOfSpeech and Inflection.
struct IMorphology : IDispatch {
    static const ole::InterfaceInfo& typeInfo();

    virtual HRESULT put_PartOfSpeech(int32_t Value) = 0;
    virtual HRESULT get_Inflection(BSTR* Value) = 0;
    virtual HRESULT put_Inflection(BSTR Value) = 0;
    virtual HRESULT get_Guesses(IGuesses** Value) = 0;
    virtual HRESULT get_NextWord(BSTR* Value) = 0;
    virtual HRESULT get_IsImplemented(VARIANT_BOOL* Value) = 0;

protected:
    ~IMorphology() = default;
};

struct IGuesses : IDispatch {
    static const ole::InterfaceInfo& typeInfo();

    // Item precedes Count here, as in IInflections, IBooks and ITenses, because the slot order is
    // part of the interface. Count is the number of lines in the engine's guesses text less one
    // heading line: four lines give three guesses, and empty text gives none.
    virtual HRESULT get_Item(int32_t Index, IGuess** Value) = 0;
    virtual HRESULT get_Count(int32_t* Value) = 0;
    virtual HRESULT get__NewEnum(IUnknown** Value) = 0;

protected:
    ~IGuesses() = default;
};

struct IGuess : IDispatch {
    static const ole::InterfaceInfo& typeInfo();

    virtual HRESULT get_Name(BSTR* Value) = 0;
    virtual HRESULT get_percentage(int32_t* Value) = 0;
    virtual HRESULT get_info(BSTR* Value) = 0;
    virtual HRESULT get_PartOfSpeech(int32_t* Value) = 0;

protected:
    ~IGuess() = default;
};

struct IInflections : IDispatch {
    static const ole::InterfaceInfo& typeInfo();

    virtual HRESULT get_Item(int32_t Index, IInflection** Value) = 0;
    virtual HRESULT get_Count(int32_t* Value) = 0;
    virtual HRESULT get__NewEnum(IUnknown** Value) = 0;

protected:
    ~IInflections() = default;
};

// When the engine reports its tense list entries as copied, the object keeps its entry from
// construction; otherwise each property reads the entry at its index anew. Inflections returns the
// entry's tense ids as text, and the ITenses from Tenses picks ids out of it.
struct IInflection : IDispatch {
    static const ole::InterfaceInfo& typeInfo();

    virtual HRESULT get_Inflections(BSTR* Value) = 0;
    virtual HRESULT get_indent(int32_t* Value) = 0;
    virtual HRESULT get_Name(BSTR* Value) = 0;
    virtual HRESULT get_Tenses(ITenses** Value) = 0;

protected:
    ~IInflection() = default;
};

struct IBooks : IDispatch {
    static const ole::InterfaceInfo& typeInfo();

    // Holds a shared copy of the reference lines taken when References is read. An Item outside
    // those lines yields a book with an empty line, so all its fields are empty and its numbers
    // are zero.
    virtual HRESULT get_Item(int32_t Index, IBook** Value) = 0;
    virtual HRESULT get_Count(int32_t* Value) = 0;
    virtual HRESULT get__NewEnum(IUnknown** Value) = 0;

protected:
    ~IBooks() = default;
};

struct IBook : IDispatch {
    static const ole::InterfaceInfo& typeInfo();

    // Each property returns one tab-separated field of the book's line. Edition and PrintYear
    // convert their field to an integer and give 0 when the field is empty.
    virtual HRESULT get_Author(BSTR* Value) = 0;
    virtual HRESULT get_Name(BSTR* Value) = 0;
    virtual HRESULT get_Publisher(BSTR* Value) = 0;
    virtual HRESULT get_Edition(int32_t* Value) = 0;
    virtual HRESULT get_Printplace(BSTR* Value) = 0;
    virtual HRESULT get_PrintYear(int32_t* Value) = 0;
    virtual HRESULT get_Booklanguage(BSTR* Value) = 0;
    virtual HRESULT get_Serie(BSTR* Value) = 0;
    virtual HRESULT get_ISBN(BSTR* Value) = 0;

protected:
    ~IBook() = default;
};

struct ITenses : IDispatch {
    static const ole::InterfaceInfo& typeInfo();

    // Item parses the Index-th '|'-separated field of the tense ids as an integer: with ids 3|7,
    // Index 1 gives tense 7. A field that is not an integer fails with an error message rather
    // than an exception.
    virtual HRESULT get_Item(int32_t Index, ITense** Value) = 0;
    virtual HRESULT get_Count(int32_t* Value) = 0;
    virtual HRESULT get__NewEnum(IUnknown** Value) = 0;

protected:
    ~ITenses() = default;
};

struct ITense : IDispatch {
    static const ole::InterfaceInfo& typeInfo();

    virtual HRESULT get_Count(int32_t* Value) = 0;
    // Index picks the row and column picks the column of the tense's table; cells and counts come
    // from the engine's verb state by tense id.
    virtual HRESULT get_Col(int32_t Index, int32_t column, BSTR* Value) = 0;
    virtual HRESULT get_ColHTML(int32_t Index, int32_t column, BSTR* Value) = 0;
    virtual HRESULT get_ColCount(int32_t* Value) = 0;
    // The tense's HTML passes through the engine's PreparePage before it is returned.
    virtual HRESULT get_HTML(BSTR* Value) = 0;

protected:
    ~ITense() = default;
};

struct ISameTypes : IDispatch {
    static const ole::InterfaceInfo& typeInfo();

    virtual HRESULT get_Count(int32_t* Value) = 0;
    virtual HRESULT get_Item(int32_t Index, ISameType** Value) = 0;
    virtual HRESULT get__NewEnum(IUnknown** Value) = 0;

protected:
    ~ISameTypes() = default;
};

struct ISameType : IDispatch {
    static const ole::InterfaceInfo& typeInfo();

    virtual HRESULT get_Name(BSTR* Value) = 0;
    virtual HRESULT get_NameW(BSTR* Value) = 0;

protected:
    ~ISameType() = default;
};

struct IRelatedWords : IDispatch {
    static const ole::InterfaceInfo& typeInfo();

    virtual HRESULT get_Count(int32_t* Value) = 0;
    virtual HRESULT get_Item(int32_t Index, IRelatedWord** Value) = 0;
    virtual HRESULT get__NewEnum(IUnknown** Value) = 0;

protected:
    ~IRelatedWords() = default;
};

struct IRelatedWord : IDispatch {
    static const ole::InterfaceInfo& typeInfo();

    // WordType reads the kind field: + gives 1, - gives -1 and anything else gives 0.
    // TargetLanguage returns that field only when it is neither + nor -, so a kind of de gives
    // WordType 0 and TargetLanguage de.
    virtual HRESULT get_WordType(int32_t* Value) = 0;
    virtual HRESULT get_TargetLanguage(BSTR* Value) = 0;
    virtual HRESULT get_Name(BSTR* Value) = 0;
    virtual HRESULT get_NameW(BSTR* Value) = 0;
    virtual HRESULT get_Meaning(BSTR* Value) = 0;
    virtual HRESULT get_MeaningW(BSTR* Value) = 0;

protected:
    ~IRelatedWord() = default;
};

/// The class identifier of the one creatable class, Languages.
extern const CLSID CLSID_Languages;
/// Identity of this build's server for registration.
const ole::ServerIdentity& serverIdentity();
/// Every interface of the object model, in type-library order.
std::span<const ole::InterfaceInfo* const> allInterfaces();

}  // namespace parlan::lexmon

#endif
