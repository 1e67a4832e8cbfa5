// The objects below the root of the object model: each keeps its position or its text and asks
// its root's conjugator for everything else.

#include "engine/common/objectmodel/ObjectModel.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "engine/common/parlan_strings.h"
#include "platform/automation/module.h"
#include "platform/text/convert.h"
#include "platform/text/utf.h"

namespace parlan::lexmon {

namespace {

using ole::allocBstr;

VARIANT_BOOL toBool(bool b) {
    return b ? VARIANT_TRUE : VARIANT_FALSE;
}

std::u16string tabField(int32_t n, std::u16string_view line) {
    return WideField(n, u'\t', line);
}

}  // namespace

class EngineSlot {
public:
    std::atomic<TBaseConjugator*> conjugator{nullptr};
    // Moves on each time a root lets go of the slot, so that no object of that root matches it
    // again; it starts at 1, which no default reference has.
    std::atomic<uint64_t> generation{1};
    // The root's own reference, for the calls that keep the conjugator while they run.
    std::weak_ptr<TBaseConjugator> owner;
};

namespace {

std::mutex gSlotsMutex;
// Slots no root holds now. Every slot ever made is on it or held by a root; none is freed while
// the library is loaded, since objects of a released root still read theirs. Once it is
// unloaded (or the process ends) with no object alive, none can read one again: they go then.
// A root released after that lets its slot go unlisted.
std::atomic<bool> gSlotsGone{false};
// Where the list's slots go when objects are still alive as it ends: still reachable.
std::vector<EngineSlot*>* gSlotsLeft = nullptr;
struct FreeSlots {
    std::vector<EngineSlot*> slots;
    FreeSlots() = default;
    FreeSlots(const FreeSlots&) = delete;
    FreeSlots& operator=(const FreeSlots&) = delete;
    ~FreeSlots() {
        gSlotsGone.store(true);
        if (!ole::moduleCanUnload()) {  // objects alive: their slots stay
            gSlotsLeft = new (std::nothrow) std::vector<EngineSlot*>(std::move(slots));
            return;
        }
        for (EngineSlot* slot : slots) delete slot;
    }
};
std::vector<EngineSlot*>* freeSlots() {
    if (gSlotsGone.load()) return nullptr;
    static FreeSlots list;
    return &list.slots;
}

}  // namespace

EngineBinding::EngineBinding(const std::shared_ptr<TBaseConjugator>& conjugator) {
    EngineSlot* slot = nullptr;
    {
        const std::lock_guard lock(gSlotsMutex);
        auto* const slots = freeSlots();
        if (slots != nullptr && !slots->empty()) {
            slot = slots->back();
            slots->pop_back();
        }
    }
    if (!slot) slot = new EngineSlot();
    slot->owner = conjugator;
    slot->conjugator.store(conjugator.get(), std::memory_order_release);
    ref_ = EngineRef{slot, slot->generation.load(std::memory_order_relaxed)};
}

EngineBinding::~EngineBinding() {
    EngineSlot* slot = ref_.slot;
    slot->generation.store(ref_.generation + 1, std::memory_order_release);
    slot->conjugator.store(nullptr, std::memory_order_release);
    slot->owner.reset();
    const std::lock_guard lock(gSlotsMutex);
    auto* const slots = freeSlots();
    if (slots == nullptr) return;
    // Without room to keep it the slot stays unused, still never freed.
    try {
        slots->push_back(slot);
    } catch (const std::bad_alloc&) {
    }
}

namespace {

[[noreturn]] void RootReleased() {
    throw ole::OleError(E_UNEXPECTED, "The Languages object of this object was released");
}

}  // namespace

const EngineSlot& EngineLink::liveSlot() const {
    const EngineSlot* slot = link_.slot;
    if (!slot || slot->generation.load(std::memory_order_acquire) != link_.generation)
        RootReleased();
    return *slot;
}

TBaseConjugator* EngineLink::engine() const {
    return liveSlot().conjugator.load(std::memory_order_relaxed);
}

std::shared_ptr<TBaseConjugator> EngineLink::engineKept() const {
    std::shared_ptr<TBaseConjugator> kept = liveSlot().owner.lock();
    if (!kept) RootReleased();
    return kept;
}

// ---------------------------------------------------------------- Language

TLanguage::TLanguage(EngineRef conjugator, int32_t index) : EngineLink(conjugator) {
    engine()->SelectLanguage(index);
}

HRESULT TLanguage::get_Name(BSTR* Value) {
    return guard([&] { *Value = allocBstr(engine()->GetLanguageName()); });
}
HRESULT TLanguage::get_id(int32_t* Value) {
    return guard([&] { *Value = engine()->GetLanguageId(); });
}
HRESULT TLanguage::get_silcode(BSTR* Value) {
    return guard([&] { *Value = allocBstr(engine()->GetSilCode()); });
}
HRESULT TLanguage::get_population(int32_t* Value) {
    return guard([&] { *Value = engine()->GetPopulation(); });
}
HRESULT TLanguage::get_family(BSTR* Value) {
    return guard([&] { *Value = allocBstr(engine()->GetFamily()); });
}
HRESULT TLanguage::get_PartsOfSpeech(IPartsOfSpeech** Value) {
    return guard([&] { *Value = new TPartsOfSpeech(link()); });
}
HRESULT TLanguage::get_Wherespoken(ICountries** Value) {
    return guard([&] { *Value = new TCountries(link()); });
}
HRESULT TLanguage::get_ActiveWord(IActiveWord** Value) {
    return guard([&] { *Value = new Tactiveword(link()); });
}
HRESULT TLanguage::get_Morphology(IMorphology** Value) {
    return guard([&] { *Value = new TMorphology(link(), engine()->GetLanguageId()); });
}
HRESULT TLanguage::get_NLSlangid(int32_t* Value) {
    return guard([&] { *Value = engine()->GetNLSlangid(); });
}
HRESULT TLanguage::get_NLSsortid(int32_t* Value) {
    return guard([&] { *Value = engine()->GetNLSsortid(); });
}
HRESULT TLanguage::get_issorted(VARIANT_BOOL* Value) {
    return guard([&] { *Value = toBool(engine()->GetIsSorted()); });
}
HRESULT TLanguage::get_NLSsublangid(int32_t* Value) {
    return guard([&] { *Value = engine()->GetNLSsublangid(); });
}
HRESULT TLanguage::get_References(IBooks** Value) {
    return guard([&] { *Value = new Tbooks(engine()->GetReferenceLines()); });
}
HRESULT TLanguage::get_Summary(BSTR* Value) {
    return guard([&] { *Value = allocBstr(engine()->GetSummary()); });
}

HRESULT TLanguage::get_flagimage(BSTR* Value) {
    return guard([&] { *Value = allocBstr(engine()->WriteFlagImage()); });
}

HRESULT TLanguage::get_HTML(BSTR* Value) {
    return guard([&] { *Value = allocBstr(engine()->GetLanguageHtml()); });
}

#ifndef LEXMON_QPM

HRESULT TLanguage::get_date(double* Value) {
    return guard([&] { *Value = engine()->GetLanguageDate(); });
}

HRESULT TLanguage::get_isRTL(VARIANT_BOOL* Value) {
    return guard([&] { *Value = VARIANT_FALSE; });
}

#endif

ILanguage* NewLanguage(EngineRef conjugator, int32_t index) {
    return new TLanguage(conjugator, index);
}

// ---------------------------------------------------------------- Parts of speech and words

int32_t TPartsOfSpeech::itemCount() {
    return engine()->GetPartOfSpeechCount();
}
IPartOfSpeech* TPartsOfSpeech::createItem(int32_t index) {
    return new TPartOfSpeech(link(), index);
}

HRESULT TPartOfSpeech::get_Name(BSTR* Value) {
    return guard([&] { *Value = allocBstr(engine()->GetPartOfSpeechName(index_)); });
}
HRESULT TPartOfSpeech::get_id(int32_t* Value) {
    return guard([&] { *Value = engine()->GetPartOfSpeechId(index_); });
}
HRESULT TPartOfSpeech::get_Words(IWords** Value) {
    return guard([&] { *Value = new Twords(link(), index_); });
}

int32_t Twords::itemCount() {
    return engine()->GetWordCount(partOfSpeech_);
}
IWord* Twords::createItem(int32_t index) {
    return new Tword(link(), partOfSpeech_, index);
}

namespace {

// The engine's position of word `index` of a collection whose first word is at `first`. A
// position beyond the 32-bit range is past every word, as the last position is: it is asked
// as that one.
int32_t WordPosition(int32_t index, int32_t first) {
    return static_cast<int32_t>(std::min<int64_t>(int64_t{index} + first, INT32_MAX));
}

}  // namespace

HRESULT Tword::get_Name(BSTR* Value) {
    return guard([&] {
        auto c = engine();
        *Value = allocBstr(c->GetWord(partOfSpeech_, WordPosition(index_, c->FirstWordIndex())));
    });
}
HRESULT Tword::get_NameW(BSTR* Value) {
    return guard([&] {
        auto c = engine();
        *Value = allocBstr(
            c->GetWordW(c->GetWord(partOfSpeech_, WordPosition(index_, c->FirstWordIndex()))));
    });
}
HRESULT Tword::get_ty(int32_t* Value) {
    return guard([&] {
        // The first word is looked up as a client would name it, and may have homographs to
        // choose from.
        const auto c = engineKept();
        *Value = std::abs(c->GetWordType(partOfSpeech_, WordPosition(index_, c->FirstWordIndex())));
    });
}
HRESULT Tword::get_IsCommon(VARIANT_BOOL* Value) {
    return guard([&] {
        auto c = engine();
        *Value =
            toBool(c->GetWordType(partOfSpeech_, WordPosition(index_, c->FirstWordIndex())) > 0);
    });
}

// ---------------------------------------------------------------- Countries and books

int32_t TCountries::itemCount() {
    return engine()->GetCountryCount();
}
ICountry* TCountries::createItem(int32_t index) {
    return new TCountry(link(), index);
}

HRESULT TCountry::get_Name(BSTR* Value) {
    return guard([&] { *Value = allocBstr(engine()->GetCountry(index_)); });
}

Tbooks::Tbooks(std::shared_ptr<const std::vector<std::u16string>> lines)
    : lines_(std::move(lines)) {}
int32_t Tbooks::itemCount() {
    return static_cast<int32_t>(lines_->size());
}
IBook* Tbooks::createItem(int32_t index) {
    const bool inside = index >= 0 && index < itemCount();
    return new Tbook(inside ? (*lines_)[static_cast<size_t>(index)] : std::u16string(), index);
}

HRESULT Tbook::field(int32_t n, BSTR* Value) {
    return guard([&] { *Value = allocBstr(tabField(n, line_)); });
}
HRESULT Tbook::number(int32_t n, int32_t* Value) {
    return guard([&] {
        const std::u16string text = tabField(n, line_);
        *Value = text.empty() ? 0 : StrToInt(text);
    });
}
HRESULT Tbook::get_Author(BSTR* Value) {
    return field(kBookAuthor, Value);
}
HRESULT Tbook::get_Name(BSTR* Value) {
    return field(kBookName, Value);
}
HRESULT Tbook::get_Publisher(BSTR* Value) {
    return field(kBookPublisher, Value);
}
HRESULT Tbook::get_Edition(int32_t* Value) {
    return number(kBookEdition, Value);
}
HRESULT Tbook::get_Printplace(BSTR* Value) {
    return field(kBookPrintplace, Value);
}
HRESULT Tbook::get_PrintYear(int32_t* Value) {
    return number(kBookPrintYear, Value);
}
HRESULT Tbook::get_Booklanguage(BSTR* Value) {
    return field(kBookLanguage, Value);
}
HRESULT Tbook::get_Serie(BSTR* Value) {
    return field(kBookSerie, Value);
}
HRESULT Tbook::get_ISBN(BSTR* Value) {
    return field(kBookIsbn, Value);
}

// ---------------------------------------------------------------- Same-type and related words

TSameTypes::TSameTypes(EngineRef conjugator, int32_t) : EngineLink(conjugator) {
    engine()->verb().ClearSameTypes();
}
int32_t TSameTypes::itemCount() {
    return engine()->verb().GetSameTypeCount();
}
ISameType* TSameTypes::createItem(int32_t index) {
    return new TSameType(link(), index);
}

HRESULT TSameType::get_Name(BSTR* Value) {
    return guard([&] {
        *Value = allocBstr(tabField(kSameTypeName, engine()->verb().GetSameTypeLine(index_)));
    });
}
HRESULT TSameType::get_NameW(BSTR* Value) {
    return guard([&] {
        *Value = allocBstr(tabField(kSameTypeNameW, engine()->verb().GetSameTypeLine(index_)));
    });
}

int32_t Trelatedwords::itemCount() {
    return engine()->verb().GetRelatedCount();
}
IRelatedWord* Trelatedwords::createItem(int32_t index) {
    return new Trelatedword(link(), index);
}

std::u16string Trelatedword::line() const {
    return engine()->verb().GetRelatedLine(index_);
}
HRESULT Trelatedword::field(int32_t n, BSTR* Value) {
    return guard([&] { *Value = allocBstr(tabField(n, line())); });
}
HRESULT Trelatedword::get_WordType(int32_t* Value) {
    return guard([&] {
        const std::u16string kind = tabField(kRelatedKind, line());
        *Value = kind == u"+" ? 1 : kind == u"-" ? -1 : 0;
    });
}
HRESULT Trelatedword::get_TargetLanguage(BSTR* Value) {
    return guard([&] {
        const std::u16string kind = tabField(kRelatedKind, line());
        *Value = allocBstr(kind == u"+" || kind == u"-" ? std::u16string() : kind);
    });
}
HRESULT Trelatedword::get_Name(BSTR* Value) {
    return field(kRelatedName, Value);
}
HRESULT Trelatedword::get_NameW(BSTR* Value) {
    return field(kRelatedNameW, Value);
}
HRESULT Trelatedword::get_Meaning(BSTR* Value) {
    return field(kRelatedMeaning, Value);
}
HRESULT Trelatedword::get_MeaningW(BSTR* Value) {
    return field(kRelatedMeaningW, Value);
}

// ---------------------------------------------------------------- Active word

HRESULT Tactiveword::put_partofspeechid(int32_t Value) {
    return guard([&] {
        partOfSpeech_ = Value;
        engine()->SetPartOfSpeechId(Value);
    });
}
HRESULT Tactiveword::get_typeid(int32_t* Value) {
    return guard([&] { *Value = engine()->verb().GetVerbIndex(); });
}
HRESULT Tactiveword::get_extrainfo(BSTR* Value) {
    return guard([&] { *Value = allocBstr(engine()->verb().GetExtraInfo()); });
}
HRESULT Tactiveword::get_Name(BSTR* Value) {
    return guard([&] { *Value = allocBstr(engine()->GetActiveWord()); });
}
HRESULT Tactiveword::put_Name(BSTR Value) {
    // A word with homographs shows the choice, whose event loop may see the root released.
    return guard([&] { engineKept()->SetActiveWord(std::u16string(ole::bstrView(Value))); });
}
HRESULT Tactiveword::get_VerbExists(VARIANT_BOOL* Value) {
    return guard([&] {
        auto c = engine();
        *Value = toBool(c->verb().GetFound() || c->FindWord(c->GetActiveWord()));
    });
}
HRESULT Tactiveword::get_TensesRaw(BSTR* Value) {
    return guard([&] { *Value = allocBstr(engine()->verb().GetTensesRaw()); });
}
HRESULT Tactiveword::get_TenseNames(IInflections** Value) {
    return guard([&] { *Value = new Tinflections(link()); });
}
HRESULT Tactiveword::get_SameType(ISameTypes** Value) {
    return guard([&] { *Value = new TSameTypes(link(), partOfSpeech_); });
}
HRESULT Tactiveword::get_RelatedWord(IRelatedWords** Value) {
    return guard([&] { *Value = new Trelatedwords(link(), partOfSpeech_); });
}
HRESULT Tactiveword::get_NameW(BSTR* Value) {
    return guard([&] { *Value = allocBstr(engine()->GetActiveWordW()); });
}

// ---------------------------------------------------------------- Inflections and tenses

int32_t Tinflections::itemCount() {
    return engine()->verb().GetTenseListCount();
}
IInflection* Tinflections::createItem(int32_t index) {
    return new Tinflection(link(), index);
}

Tinflection::Tinflection(EngineRef conjugator, int32_t index)
    : EngineLink(conjugator), index_(index) {
    auto c = engine();
    if (c->TenseListEntryIsCopied()) copy_ = c->KeptTenseListEntry(index);
}

const TenseListEntry& Tinflection::entry(TenseListEntry& scratch) const {
    if (copy_) return *copy_;
    scratch = engine()->GetTenseListEntry(index_);
    return scratch;
}

HRESULT Tinflection::get_indent(int32_t* Value) {
    return guard([&] {
        TenseListEntry scratch;
        *Value = entry(scratch).indent;
    });
}
HRESULT Tinflection::get_Name(BSTR* Value) {
    return guard([&] {
        TenseListEntry scratch;
        *Value = allocBstr(entry(scratch).name);
    });
}
HRESULT Tinflection::get_Tenses(ITenses** Value) {
    return guard([&] {
        // The kept line never changes (a new tense list replaces it), so the tenses object
        // shares it rather than copying its ids for every line a client walks.
        if (copy_) {
            *Value = new Ttenses(link(), copy_);
            return;
        }
        TenseListEntry e = engine()->GetTenseListEntry(index_);
        *Value = new Ttenses(link(), e.tenseCount, std::move(e.tenseIds));
    });
}

HRESULT Tinflection::get_Inflections(BSTR* Value) {
    return guard([&] {
        TenseListEntry scratch;
        *Value = allocBstr(entry(scratch).tenseIds);
    });
}

ITense* Ttenses::createItem(int32_t index) {
    return new Ttense(link(), StrToInt(FieldView(index, u"|", ids_)));
}

// A client that asks a heading's line for its first tense meets an index without an id at the
// rate of its walk, so that refusal takes no exception; it answers what createItem's would.
HRESULT Ttenses::get_Item(int32_t Index, ITense** Value) {
    if (!Value) return E_POINTER;
    *Value = nullptr;
    // A kept line whose ids were read as numbers answers by index; any other index, and every
    // id of other lines, is read from the text and refused below, as the general path does.
    if (line_ && Index >= 0 && static_cast<size_t>(Index) < line_->tenseIdNumbers.size()) {
        const int32_t tenseId = line_->tenseIdNumbers[static_cast<size_t>(Index)];
        return guard([&] { *Value = new Ttense(link(), tenseId); });
    }
    const std::u16string_view id = FieldView(Index, u"|", ids_);
    const std::optional<int32_t> tenseId = TryStrToInt(id);
    if (!tenseId) {
        std::u16string message;
        const HRESULT hr = guard([&] { message = text::toUtf16(NotAnIntegerMessage(id)); });
        return FAILED(hr) ? hr : ole::failWithMessage(errorGuid(), message);
    }
    return guard([&] { *Value = new Ttense(link(), *tenseId); });
}

HRESULT Ttense::get_Count(int32_t* Value) {
    return guard([&] { *Value = engine()->verb().GetTenseRowCount(tenseId_); });
}
HRESULT Ttense::get_Col(int32_t Index, int32_t column, BSTR* Value) {
    return guard(
        [&] { *Value = allocBstr(engine()->verb().GetTenseCell(tenseId_, Index, column)); });
}
HRESULT Ttense::get_ColHTML(int32_t Index, int32_t column, BSTR* Value) {
    return guard(
        [&] { *Value = allocBstr(engine()->verb().GetTenseCellHtml(tenseId_, Index, column)); });
}
HRESULT Ttense::get_ColCount(int32_t* Value) {
    return guard([&] { *Value = engine()->verb().GetTenseColCount(tenseId_); });
}
HRESULT Ttense::get_HTML(BSTR* Value) {
    return guard([&] {
        auto c = engine();
        ole::Bstr html = ole::Bstr::attach(c->verb().GetTenseHtml(tenseId_));
        c->PreparePage(html.view());
        *Value = html.detach();
    });
}

// ---------------------------------------------------------------- Morphology

TMorphology::TMorphology(EngineRef conjugator, int32_t languageId) : EngineLink(conjugator) {
    engine()->Morpho().languageId = languageId;
}
HRESULT TMorphology::put_PartOfSpeech(int32_t Value) {
    return guard([&] { engine()->Morpho().partOfSpeech = Value; });
}
HRESULT TMorphology::get_Inflection(BSTR* Value) {
    return guard([&] { *Value = allocBstr(engine()->Morpho().inflection); });
}
HRESULT TMorphology::put_Inflection(BSTR Value) {
    return guard([&] { engine()->Morpho().inflection = std::u16string(ole::bstrView(Value)); });
}
HRESULT TMorphology::get_Guesses(IGuesses** Value) {
    return guard([&] { *Value = new Tguesses(link()); });
}
HRESULT TMorphology::get_NextWord(BSTR* Value) {
    return guard([&] { *Value = allocBstr(engine()->Morpho().GetNextWord()); });
}
HRESULT TMorphology::get_IsImplemented(VARIANT_BOOL* Value) {
    return guard([&] { *Value = toBool(engine()->Morpho().implemented); });
}

int32_t Tguesses::itemCount() {
    const auto lines = TextLines(engine()->Morpho().GetGuessesText());
    return lines.empty() ? 0 : static_cast<int32_t>(lines.size()) - 1;
}
IGuess* Tguesses::createItem(int32_t index) {
    // Line 0 is a heading; a guess the text lacks keeps an empty line.
    const auto lines = TextLines(engine()->Morpho().GetGuessesText());
    const int64_t line = int64_t{index} + 1;
    std::u16string text;
    if (line >= 1 && line < static_cast<int64_t>(lines.size()))
        text = lines[static_cast<size_t>(line)];
    return new Tguess(link(), index, std::move(text));
}

HRESULT Tguess::get_Name(BSTR* Value) {
    return guard([&] { *Value = allocBstr(engine()->Morpho().GetGuessName(line_)); });
}
HRESULT Tguess::get_percentage(int32_t* Value) {
    return guard([&] { *Value = engine()->Morpho().GetGuessPercentage(); });
}
HRESULT Tguess::get_info(BSTR* Value) {
    return guard([&] { *Value = allocBstr(engine()->Morpho().GetGuessInfo(line_)); });
}
HRESULT Tguess::get_PartOfSpeech(int32_t* Value) {
    return guard([&] { *Value = 0; });
}

}  // namespace parlan::lexmon
