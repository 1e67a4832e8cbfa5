// The compiled step texts of a verb type and the index that answers the interpreter's questions
// about them in constant time.

#include "engine/xml/loader/step_index.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <stdexcept>

#include "platform/text/convert.h"

namespace parlan::xml {

namespace {

constexpr char16_t kLetters[] = {u'T', u'C', u'A', u'R'};

// Splits one step (the text between two "/") into mask and parts.
// The parts are views into `step`.
bool parseStep(std::u16string_view step, std::u16string_view& mask, std::u16string_view& part1,
               std::u16string_view& part2) {
    std::size_t searchFrom = 0;
    const std::size_t open = step.find(u'[');
    if (open != std::u16string_view::npos) {
        const std::size_t close = step.find(u']', open + 1);
        if (close != std::u16string_view::npos) {
            mask = step.substr(open + 1, close - open - 1);
            // The body brace is looked for after the mask, so a mask holding "{" cannot
            // pose as the body.
            searchFrom = close + 1;
        }
    }
    const std::size_t brace = step.find(u'{', searchFrom);
    if (brace == std::u16string_view::npos) return false;
    const std::size_t closeBrace = step.find(u'}', brace + 1);
    const std::u16string_view body = closeBrace == std::u16string_view::npos
                                         ? std::u16string_view{}
                                         : step.substr(brace + 1, closeBrace - brace - 1);
    const std::size_t gt = body.find(u'>');
    if (gt == std::u16string_view::npos) {
        part1 = body;
    } else {
        part1 = body.substr(0, gt);
        const std::u16string_view rest = body.substr(gt + 1);
        part2 = rest.substr(0, rest.find(u'>'));
    }
    return true;
}

bool indexable(std::u16string_view key) {
    return key.find_first_of(u"/[{") == std::u16string_view::npos;
}

// `value` as printf's "%.*d" writes it: the sign, then at least `minDigits` digits (at most
// 11 code units). Keys are made for every step of every program compiled, so not through printf.
std::size_t writeDecimal(char16_t* out, std::int32_t value, int minDigits) {
    char digits[16];
    const std::int64_t wide = value;
    const auto magnitude = static_cast<std::uint64_t>(wide < 0 ? -wide : wide);
    const char* const end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
    std::size_t n = 0;
    if (value < 0) out[n++] = u'-';
    for (auto d = end - digits; d < minDigits; ++d) out[n++] = u'0';
    for (const char* c = digits; c != end; ++c) out[n++] = static_cast<char16_t>(*c);
    return n;
}

// Longest key writeStepKey spells: two signed 32-bit numbers, the letter and "!".
constexpr std::size_t kMaxStepKeyLength = 2 * 11 + 2;

// Spells a step key into out (room for kMaxStepKeyLength units) and answers its length. Keys
// are spelled on the stack or into a caller's buffer: every step of every verb type passes here.
std::size_t writeStepKey(char16_t* out, std::int32_t tense, char16_t letter, std::int32_t number) {
    std::size_t n = writeDecimal(out, tense, 1);
    out[n++] = letter;
    out[n++] = u'!';
    return n + writeDecimal(out + n, number, 3);
}

// Reads a canonical step key back into its parts; false for anything StepKey would not write.
bool parseKey(std::u16string_view key, std::int32_t& tense, char16_t& letter,
              std::int32_t& number) {
    const std::size_t bang = key.find(u'!');
    if (bang == std::u16string_view::npos || bang < 2) return false;
    letter = key[bang - 1];
    // A "+" sign or a leading zero passes here, but the key written back from the numbers then
    // differs, so only the canonical spelling is a step key.
    auto readInt = [](std::u16string_view digits, std::int32_t& out) {
        const std::optional<std::int32_t> value = TryStrToInt(digits);
        if (value) out = *value;
        return value.has_value();
    };
    if (!readInt(key.substr(0, bang - 1), tense) || !readInt(key.substr(bang + 1), number))
        return false;
    char16_t spelled[kMaxStepKeyLength];
    return std::u16string_view(spelled, writeStepKey(spelled, tense, letter, number)) == key;
}

}  // namespace

bool FindStep(std::u16string_view key, std::u16string_view compiled, std::u16string& mask,
              std::u16string& part1, std::u16string& part2) {
    mask.clear();
    part1.clear();
    part2.clear();
    std::u16string framed;
    framed.reserve(compiled.size() + 2);
    framed.push_back(u'/');
    framed.append(compiled);
    framed.push_back(u'/');

    std::u16string probe;
    probe.reserve(key.size() + 2);
    probe.push_back(u'/');
    probe.append(key);
    probe.push_back(u'{');
    std::size_t at = framed.find(probe);
    if (at == std::u16string::npos) {
        probe.back() = u'[';
        at = framed.find(probe);
        if (at == std::u16string::npos) return false;
    }
    const std::size_t start = at + 1;
    const std::size_t end = framed.find(u'/', start);
    TStepParts parts;
    if (parseStep(std::u16string_view(framed).substr(start, end - start), parts.mask, parts.part1,
                  parts.part2)) {
        mask.assign(parts.mask);
        part1.assign(parts.part1);
        part2.assign(parts.part2);
        return true;
    }
    mask.clear();
    part1.clear();
    part2.clear();
    return false;
}

void AppendStepKey(std::u16string& out, std::int32_t tense, char16_t letter, std::int32_t number) {
    char16_t key[kMaxStepKeyLength];
    out.append(key, writeStepKey(key, tense, letter, number));
}

std::u16string StepKey(std::int32_t tense, char16_t letter, std::int32_t number) {
    std::u16string key;
    AppendStepKey(key, tense, letter, number);
    return key;
}

// ---- split step texts ------------------------------------------------------------------------

namespace {

// SplitStepText's work, its pieces appended to `pieces`.
void splitPieces(std::u16string_view text, TSplitText& out, std::vector<TTextPiece>& pieces) {
    constexpr std::u16string_view kRoot = u"%root%";
    constexpr std::u16string_view kTab = u"%tab%";
    constexpr std::u16string_view kRootCharacter = u"%root[";
    out.marks = text.find(u'%') != std::u16string_view::npos;
    out.references = text.find(u'#') != std::u16string_view::npos;
    // Offsets are kept in 32 bits; step texts are bounded far below that by the document.
    if (!out.marks || text.size() > UINT32_MAX) return;
    bool brackets = false;
    std::size_t literal = 0;
    const auto endLiteral = [&](std::size_t at) {
        if (at == literal) return;
        const std::u16string_view piece = text.substr(literal, at - literal);
        brackets = brackets || piece.find_first_of(u"[]") != std::u16string_view::npos;
        pieces.push_back({TTextPiece::Kind::Literal, static_cast<std::uint32_t>(literal),
                          static_cast<std::uint32_t>(at - literal), 0});
        out.fixedLength += static_cast<std::uint32_t>(at - literal);
    };
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != u'%') {
            ++i;
            continue;
        }
        endLiteral(i);
        const std::u16string_view rest = text.substr(i);
        if (rest.starts_with(kRoot)) {
            pieces.push_back({TTextPiece::Kind::Root, 0, 0, 0});
            ++out.roots;
            i += kRoot.size();
        } else if (rest.starts_with(kTab)) {
            pieces.push_back({TTextPiece::Kind::Tab, 0, 0, 0});
            ++out.fixedLength;
            ++out.checks;
            i += kTab.size();
        } else if (rest.starts_with(kRootCharacter)) {
            // The number must read as the rewrites read it; anything else (and its error)
            // is left to them.
            const std::size_t close = rest.find(u']');
            if (close == std::u16string_view::npos || close + 1 >= rest.size() ||
                rest[close + 1] != u'%')
                return;
            const std::u16string_view digits =
                rest.substr(kRootCharacter.size(), close - kRootCharacter.size());
            if (digits.find_first_of(u"[%") != std::u16string_view::npos) return;
            const std::optional<std::int32_t> n = TryStrToInt(digits);
            if (!n) return;
            pieces.push_back({TTextPiece::Kind::RootCharacter, 0, 0, *n});
            ++out.rootCharacters;
            ++out.checks;
            i += close + 2;
        } else {
            return;
        }
        literal = i;
    }
    endLiteral(text.size());
    out.split = !(out.rootCharacters > 0 && brackets) && out.checks <= kMaxSplitChecks;
}

}  // namespace

TSplitText SplitStepText(std::u16string_view text) {
    // The pieces are gathered in a list the thread keeps, so that each text's own list takes one
    // allocation of its exact size: a definition's programs keep thousands of them. A list grown
    // by a text of very many marks is given back rather than kept.
    constexpr std::size_t kKeptPieces = 256;
    thread_local std::vector<TTextPiece> gathered;
    gathered.clear();
    TSplitText out;
    splitPieces(text, out, gathered);
    out.pieces.assign(gathered.begin(), gathered.end());
    if (gathered.capacity() > kKeptPieces) std::vector<TTextPiece>().swap(gathered);
    return out;
}

// ---- TStepIndex ------------------------------------------------------------------------------

TStepIndex::TStepIndex(std::u16string_view compiled) : text_(compiled) {
    // Every step starts at the text's start or after a "/"; its key candidate runs to the next
    // "[" or "{". The first "{" occurrence of a key wins over any "[" occurrence, as in
    // FindStep, and the occurrence that wins decides alone, even where its step does not parse.
    // Each key is hashed once, straight from the indexed text: a definition's verb types hold
    // thousands of steps, nearly all with a mask, so nearly every key first comes with a "[".
    const std::u16string_view s = text_;
    const std::size_t size = s.size();
    std::size_t from = 0;
    while (from <= size) {
        // find_first_of asks the character traits for each character; a compiled text is long.
        std::size_t stop = from;
        while (stop < size && s[stop] != u'/' && s[stop] != u'[' && s[stop] != u'{') ++stop;
        if (stop == size || s[stop] == u'/') {
            from = stop + 1;
            continue;
        }
        const std::u16string_view key = s.substr(from, stop - from);
        const bool brace = s[stop] == u'{';
        std::size_t next = s.find(u'/', stop);
        if (next == std::u16string_view::npos) next = size;
        auto [it, fresh] = byKey_.try_emplace(key);
        TIndexedStep& entry = it->second;
        if (fresh || (brace && !entry.brace)) {
            entry.brace = brace;
            entry.parts = TStepParts{};
            entry.parsed = parseStep(s.substr(from, next - from), entry.parts.mask,
                                     entry.parts.part1, entry.parts.part2);
        }
        from = next + 1;
    }

    std::vector<std::pair<std::int32_t, std::int32_t>> found;  // tense, number
    for (auto it = byKey_.begin(); it != byKey_.end();) {
        if (!it->second.parsed) {
            it = byKey_.erase(it);
            continue;
        }
        std::int32_t tense = 0;
        std::int32_t number = 0;
        char16_t letter = 0;
        if (parseKey(it->first, tense, letter, number) &&
            std::find(std::begin(kLetters), std::end(kLetters), letter) != std::end(kLetters)) {
            found.emplace_back(tense, number);
        }
        ++it;
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    numberTenses_.reserve(found.size());
    numbers_.reserve(found.size());
    for (const auto& [tense, number] : found) {
        numberTenses_.push_back(tense);
        numbers_.push_back(number);
    }
}

const TStepParts* TStepIndex::Find(std::u16string_view key) const {
    if (!indexable(key)) return nullptr;
    const auto it = byKey_.find(key);
    return it == byKey_.end() ? nullptr : &it->second.parts;
}

bool TStepIndex::Find(std::u16string_view key, std::u16string& mask, std::u16string& part1,
                      std::u16string& part2) const {
    // Keys with a delimiter in them never occur in compiled texts the way the index splits
    // them; the scan answers those.
    if (!indexable(key)) return FindStep(key, text_, mask, part1, part2);
    const TStepParts* parts = Find(key);
    if (parts == nullptr) {
        mask.clear();
        part1.clear();
        part2.clear();
        return false;
    }
    mask = parts->mask;
    part1 = parts->part1;
    part2 = parts->part2;
    return true;
}

const TStepParts* TStepIndex::Find(std::int32_t tense, char16_t letter, std::int32_t number) const {
    // Find(StepKey(tense, letter, number)) with the key spelled on the stack: a second map by
    // numbers would hold a node for every step of every verb type as long as the index lives.
    char16_t key[kMaxStepKeyLength];
    return Find(std::u16string_view(key, writeStepKey(key, tense, letter, number)));
}

namespace {

// Most entries the lists of a formwise program's steps per form hold together.
constexpr std::size_t kMaxFormwiseEntries = std::size_t{1} << 16;

// The entries the lists of `program`'s steps per form would hold together, as `MakeFormLists`
// makes them, counted up to just past `kMaxFormwiseEntries`.
std::size_t FormListEntries(const TStepProgram& program) {
    std::size_t forms = 0;  // lists of the forms below the highest one selected
    std::size_t later = 0;  // steps on every form so far: the list of each form past them
    std::size_t entries = 0;
    for (const TStepRef& step : program.steps) {
        if (entries > kMaxFormwiseEntries) break;
        if (step.allForms) {
            ++later;
            entries += forms + 1;
            continue;
        }
        for (const std::int32_t form : step.selected) {
            const auto i = static_cast<std::size_t>(form);
            if (forms <= i) {
                entries += (i + 1 - forms) * later;
                if (entries > kMaxFormwiseEntries) break;
                forms = i + 1;
            }
            ++entries;
        }
    }
    return entries;
}

// Works out whether `program` can write its forms one after another (see `TStepProgram`).
void PlanForms(TStepProgram& program) {
    program.direct = false;
    program.formwise = false;
    program.everyForm = false;
    program.stepOfForm.clear();
    program.tabulable =
        std::all_of(program.steps.begin(), program.steps.end(), [](const TStepRef& step) {
            if (step.letter == u'T') return true;
            return (step.letter == u'C' || step.letter == u'A') &&
                   (!step.text.marks || step.text.split);
        });
    program.formwise =
        std::all_of(program.steps.begin(), program.steps.end(), [](const TStepRef& step) {
            if (step.letter == u'T') return true;
            if (step.letter == u'R') return !step.text.marks;
            return (step.letter == u'C' || step.letter == u'A') &&
                   (!step.text.marks || step.text.split);
        });
    program.stepsOfForm.clear();
    program.stepsOfLaterForms.clear();
    program.formListsMade = false;
    // Lists of more entries than real tenses come near (a few forms of a few steps each) leave
    // the program to the step-by-step run, which needs no lists: a definition of thousands of
    // steps on every form and one on its thousandth form would otherwise cost megabytes. Only
    // their size is worked out here; the lists are made when the program is first run form by
    // form, which most programs never are (their tables are written from a layout).
    if (program.formwise && FormListEntries(program) > kMaxFormwiseEntries)
        program.formwise = false;
    for (const TStepRef& step : program.steps) {
        if (step.letter != u'C' || (step.text.marks && !step.text.split)) return;
    }
    if (program.steps.size() == 1 && program.steps.front().allForms) {
        program.everyForm = true;
        program.stepOfForm.assign(1, 0);
        program.direct = true;
        return;
    }
    CacheVector<std::int32_t> stepOfForm;
    for (std::size_t s = 0; s < program.steps.size(); ++s) {
        const TStepRef& step = program.steps[s];
        if (step.allForms) return;
        for (const std::int32_t form : step.selected) {
            const auto i = static_cast<std::size_t>(form);
            if (stepOfForm.size() <= i) stepOfForm.resize(i + 1, -1);
            if (stepOfForm[i] != -1) return;
            stepOfForm[i] = static_cast<std::int32_t>(s);
        }
    }
    program.stepOfForm = std::move(stepOfForm);
    program.direct = true;
}

}  // namespace

void TStepProgram::MakeFormLists() const {
    if (formListsMade || !formwise) return;
    // Steps are visited in their order, so each form's list comes out in it.
    for (std::size_t s = 0; s < steps.size(); ++s) {
        const TStepRef& step = steps[s];
        const auto index = static_cast<std::int32_t>(s);
        if (step.allForms) {
            for (CacheVector<std::int32_t>& list : stepsOfForm) list.push_back(index);
            stepsOfLaterForms.push_back(index);
            continue;
        }
        for (const std::int32_t form : step.selected) {
            const auto i = static_cast<std::size_t>(form);
            if (stepsOfForm.size() <= i) stepsOfForm.resize(i + 1, stepsOfLaterForms);
            stepsOfForm[i].push_back(index);
        }
    }
    formListsMade = true;
}

const TStepProgram& TStepIndex::Compiled(std::int32_t tense) const {
    const bool dense = tense >= 0 && tense < kDenseTenses;
    if (dense && static_cast<std::size_t>(tense) < denseByTense_.size()) {
        if (const TStepProgram* known = denseByTense_[static_cast<std::size_t>(tense)])
            return *known;
    }
    if (const auto found = programs_.find(tense); found != programs_.end()) return found->second;
    TStepProgram program;
    // Each step's key as StepKey spells it: the tense once, then the letter and the number.
    char16_t key[32];
    const std::size_t letterAt = writeDecimal(key, tense, 1);
    key[letterAt + 1] = u'!';
    // Nearly every number has one letter: the steps then fit as they come, with no moving.
    const std::span<const std::int32_t> numbers = StepNumbers(tense);
    program.steps.reserve(numbers.size());
    for (const std::int32_t number : numbers) {
        if (number < 1) continue;
        const std::size_t keyLength = letterAt + 2 + writeDecimal(key + letterAt + 2, number, 3);
        for (const char16_t letter : {u'A', u'R', u'C', u'T'}) {
            key[letterAt] = letter;
            const auto found = byKey_.find(std::u16string_view(key, keyLength));
            if (found == byKey_.end()) continue;
            const TStepParts* parts = &found->second.parts;
            TStepRef& step = program.steps.emplace_back();
            step.letter = letter;
            step.number = number;
            step.parts = parts;
            // An empty mask selects every form, a short one only its own forms.
            step.allForms = parts->mask.empty();
            const std::size_t masked = std::min(parts->mask.size(), std::size_t{kMaxForms});
            for (std::size_t k = 0; k < masked; ++k) {
                if (parts->mask[k] == u'1') step.selected.push_back(static_cast<std::int32_t>(k));
            }
            if (letter == u'T') {
                step.rootTransducer = parts->part1.starts_with(u"%root%");
            } else {
                step.text = SplitStepText(parts->part2);
            }
            program.lastNumber = number;
        }
    }
    // Kept for as long as the index: a definition of a hundred verb types keeps thousands.
    program.steps.shrink_to_fit();
    PlanForms(program);
    // The map's entries stay where they are as it grows, so the dense table may point at them.
    const TStepProgram& made = programs_.emplace(tense, std::move(program)).first->second;
    if (dense) {
        if (denseByTense_.size() <= static_cast<std::size_t>(tense))
            denseByTense_.resize(static_cast<std::size_t>(tense) + 1, nullptr);
        denseByTense_[static_cast<std::size_t>(tense)] = &made;
    }
    return made;
}

std::span<const std::int32_t> TStepIndex::StepNumbers(std::int32_t tense) const {
    const auto [first, last] = std::equal_range(numberTenses_.begin(), numberTenses_.end(), tense);
    return std::span<const std::int32_t>(numbers_).subspan(
        static_cast<std::size_t>(first - numberTenses_.begin()),
        static_cast<std::size_t>(last - first));
}

// ---- TCompiledSteps --------------------------------------------------------------------------

const std::u16string& TCompiledSteps::operator[](std::int32_t type) const {
    static const std::u16string kEmpty;
    const auto it = texts_.find(type);
    return it == texts_.end() ? kEmpty : it->second;
}

void TCompiledSteps::Clear() {
    count_ = 0;
    totalSize_ = 0;
    texts_.clear();
    indexes_.clear();
    Forget();
}

void TCompiledSteps::Extend(std::int32_t type) {
    if (type < 0) throw std::out_of_range("negative verb type");
    if (type >= count_) count_ = type == INT32_MAX ? INT32_MAX : type + 1;
}

void TCompiledSteps::Append(std::int32_t type, std::u16string_view step) {
    texts_[type].append(step);
    totalSize_ += step.size();
    indexes_.erase(type);
    Forget();
}

void TCompiledSteps::Set(std::int32_t type, std::u16string text) {
    totalSize_ -= (*this)[type].size();
    totalSize_ += text.size();
    if (text.empty()) {
        texts_.erase(type);
    } else {
        texts_[type] = std::move(text);
    }
    indexes_.erase(type);
    Forget();
}

const TStepIndex& TCompiledSteps::Index(std::int32_t type) const {
    if (lastIndex_ != nullptr && lastType_ == type) return *lastIndex_;
    auto& slot = indexes_[type];
    if (!slot) slot = std::make_unique<TStepIndex>((*this)[type]);
    lastType_ = type;
    lastIndex_ = slot.get();
    return *slot;
}

namespace {

// What a program's table is made of: each step's letter, mask and texts, in their order.
std::size_t StepsHash(const TStepProgram& program) {
    constexpr std::size_t kFactor = 1000003;
    std::size_t hash = program.steps.size();
    for (const TStepRef& step : program.steps) {
        hash = hash * kFactor ^ step.letter;
        for (const std::u16string_view part :
             {step.parts->mask, step.parts->part1, step.parts->part2})
            hash = hash * kFactor ^ std::hash<std::u16string_view>()(part);
    }
    return hash;
}

bool SameStepsAs(const TStepProgram& a, const TStepProgram& b) {
    return std::equal(a.steps.begin(), a.steps.end(), b.steps.begin(), b.steps.end(),
                      [](const TStepRef& x, const TStepRef& y) {
                          return x.letter == y.letter && x.parts->mask == y.parts->mask &&
                                 x.parts->part1 == y.parts->part1 &&
                                 x.parts->part2 == y.parts->part2;
                      });
}

}  // namespace

const TStepProgram* TCompiledSteps::SameSteps(const TStepProgram& program) const {
    const auto [first, last] = kept_.equal_range(StepsHash(program));
    for (auto it = first; it != last; ++it) {
        if (SameStepsAs(*it->second, program)) return it->second;
    }
    return nullptr;
}

void TCompiledSteps::KeepSteps(const TStepProgram& program) const {
    const std::size_t hash = StepsHash(program);
    const auto [first, last] = kept_.equal_range(hash);
    if (std::none_of(first, last, [&program](const auto& kept) { return kept.second == &program; }))
        kept_.emplace(hash, &program);
}

std::vector<std::int32_t> TCompiledSteps::NonEmpty() const {
    std::vector<std::int32_t> out;
    for (const auto& [type, text] : texts_) {
        if (!text.empty()) out.push_back(type);
    }
    return out;
}

// ---- merge -----------------------------------------------------------------------------------

namespace {

void appendMerged(std::u16string& out, std::int32_t tense, char16_t letter, std::int32_t number,
                  const TStepParts& parts) {
    AppendStepKey(out, tense, letter, number);
    out += u'[';
    out += parts.mask;
    out += u"]{";
    out += parts.part1;
    if (letter != u'T') {
        out += u'>';
        out += parts.part2;
    }
    out += u"}/";
}

// The first of the letters T, C, A and R that has a step (tense, number).
const TStepParts* firstStep(const TStepIndex& index, std::int32_t tense, std::int32_t number,
                            char16_t& letter) {
    for (const char16_t l : kLetters) {
        if (const TStepParts* parts = index.Find(tense, l, number)) {
            letter = l;
            return parts;
        }
    }
    return nullptr;
}

}  // namespace

std::u16string MergeSteps(const TStepIndex& inherited, const TStepIndex& own, char16_t mode,
                          const std::vector<std::int32_t>& tenseIds, std::int32_t& stepCount) {
    std::map<std::int32_t, std::u16string> byTense;
    for (const std::int32_t tense : tenseIds) {
        // A tense listed twice would append the same steps again under keys that already
        // occur, where no lookup can ever reach them; each tense is merged once, so a merged
        // text grows with its input and not with the square of it.
        if (byTense.contains(tense)) continue;
        std::u16string& result = byTense[tense];
        std::int32_t n = 0;
        const std::int32_t limit = stepCount;
        // Inherited steps run from 1 up to the first number the inherited type lacks.
        for (std::int32_t s = 1; s <= limit; ++s) {
            char16_t letter = 0;
            const TStepParts* parts = firstStep(inherited, tense, s, letter);
            if (parts == nullptr) break;
            appendMerged(result, tense, letter, ++n, *parts);
        }
        // Own steps follow, gaps skipped; in clear mode a C step starts the tense afresh.
        for (const std::int32_t s : own.StepNumbers(tense)) {
            if (s < 1) continue;
            if (s > limit) break;
            char16_t letter = 0;
            const TStepParts* parts = firstStep(own, tense, s, letter);
            if (parts == nullptr) continue;
            if (mode == u'C' && letter == u'C') {
                result.clear();
                n = 0;
            }
            appendMerged(result, tense, letter, ++n, *parts);
        }
        stepCount = std::max(stepCount, n);
    }
    std::u16string out;
    for (const auto& [tense, text] : byTense) out += text;
    return out;
}

}  // namespace parlan::xml
