// Parses XML documents with libxml2 into the compact immutable tree the engines read, within
// the budgets that keep hostile documents small.
#include "platform/xml/dom.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/memory/large_blocks.h"
#include "platform/text/utf.h"
#include "platform/xml/libxml_parse.h"

// A document is kept as a compact immutable tree of its own rather than libxml2's: one array of
// nodes, one pool of UTF-8 text and a table of names, filled straight from the parser's SAX
// callbacks. libxml2's tree costs a few allocations per node, attribute and text (whitespace
// included); in a fresh process every page of that memory is paid for when first touched, and
// the tree was the largest single cost of opening a definition. libxml2 stays the parser, so
// well-formedness, encodings and error messages are its own. A document with a DOCTYPE can
// declare entities and default attributes, which only libxml2's tree resolves: such a document
// is parsed into that tree, which is then copied into the compact form.

namespace parlan::dom::detail {

// One node. The fields that a kind does not use stay at their defaults. An entry is written for
// every element and text of a document, so it is kept small: the kind shares a word with the
// name, whose index always fits below it (a name takes at least a byte of the document).
struct Entry {
    static constexpr unsigned kNameBits = 29;
    static constexpr std::uint32_t kNameMask = (std::uint32_t{1} << kNameBits) - 1;
    static_assert(kMaxDocumentBytes + kMaxExpandedTextBytes <= kNameMask);
    static_assert(static_cast<std::uint32_t>(NodeKind::Other) < (1u << (32 - kNameBits)));

    NodeKind kind() const { return static_cast<NodeKind>(kindAndName >> kNameBits); }
    std::uint32_t name() const { return kindAndName & kNameMask; }
    void set(NodeKind kind, std::uint32_t name) {
        kindAndName = (static_cast<std::uint32_t>(kind) << kNameBits) | name;
    }

    std::uint32_t kindAndName = static_cast<std::uint32_t>(NodeKind::Other) << kNameBits;
    // What libxml2's xmlGetLineNo answers for the node (see settleLines); while the tree is
    // built, the parser's line.
    std::int32_t line = 0;
    std::uint32_t next = kNoNode;
    // An element's first child; for an entity reference, its declaration (a node of kind Other
    // whose children are the replacement text), which is not one of its child nodes.
    std::uint32_t firstChild = kNoNode;
    // Text, CDATA, comment and processing instruction: the content, a slice of Tree::pool.
    // Element: its attributes, a range of Tree::attributes.
    std::uint32_t begin = 0;
    std::uint32_t size = 0;
};

struct Attribute {
    std::uint32_t name = 0;
    // The value as a slice of Tree::pool...
    std::uint32_t begin = 0;
    std::uint32_t size = 0;
    // ...unless it holds entity references (a document with a DOCTYPE): then the value is the
    // text of this list of nodes, expanded when read.
    std::uint32_t valueNodes = kNoNode;
};

template <typename T>
using TreeArray = memory::LargeVector<T>;
using TreePool = memory::LargeString<char>;

class Tree {
public:
    Tree();
    ~Tree();
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    TreeArray<Entry> nodes;  // the root element is nodes[0]
    TreeArray<Attribute> attributes;
    std::vector<std::string> names;
    TreePool pool;
};

}  // namespace parlan::dom::detail

namespace parlan::dom {

namespace {

using detail::Attribute;
using detail::Entry;
using detail::kNoNode;
using detail::Tree;
using detail::TreeArray;
using detail::TreePool;
using libxml::cstr;
using libxml::CtxtDeleter;
using libxml::DocDeleter;
using libxml::ErrorCollector;
using libxml::FdCloser;
using libxml::kMaxEntityDepth;
using libxml::kMaxTextBytes;
using libxml::ThreadErrorRoute;

// The arrays of the last tree freed, kept for the next one. A tree's arrays are a few large
// blocks; the allocator hands blocks of that size back to the system when they are freed, so
// every document opened afterwards in the same process would be written into fresh pages again,
// each costing a fault. One set is kept, emptied, with its capacity.
struct SpareArrays {
    std::mutex mutex;
    TreeArray<Entry> nodes;
    TreeArray<Attribute> attributes;
    TreePool pool;
    // The line settler's working arrays (a document past line 65535), kept the same way.
    std::vector<std::uint32_t> parents;
    std::vector<std::uint32_t> previous;
};
// The spare set lives until the library is unloaded or the process ends; a tree freed after
// that (one a static of the program holds) frees its arrays instead of keeping them.
std::atomic<bool> gSpareGone{false};
struct SpareHolder {
    SpareArrays arrays;
    SpareHolder() = default;
    SpareHolder(const SpareHolder&) = delete;
    SpareHolder& operator=(const SpareHolder&) = delete;
    ~SpareHolder() { gSpareGone.store(true); }
};
SpareArrays* spareArrays() {
    if (gSpareGone.load()) return nullptr;
    static SpareHolder holder;
    return &holder.arrays;
}

std::string_view view(const xmlChar* s) {
    return s != nullptr ? std::string_view(cstr(s)) : std::string_view();
}

std::string_view contentOf(const Tree& tree, const Entry& entry) {
    return {tree.pool.data() + entry.begin, entry.size};
}

std::string_view valueOf(const Tree& tree, const Attribute& attribute) {
    return {tree.pool.data() + attribute.begin, attribute.size};
}

std::uint32_t skipTo(const Tree& tree, std::uint32_t index, bool elementsOnly) {
    if (elementsOnly) {
        while (index != kNoNode && tree.nodes[index].kind() != NodeKind::Element)
            index = tree.nodes[index].next;
    }
    return index;
}

void appendText(const Tree& tree, std::string& out, std::uint32_t first, int depth) {
    if (depth > kMaxEntityDepth) throw Error("Entity references nest too deeply");
    for (std::uint32_t i = first; i != kNoNode; i = tree.nodes[i].next) {
        const Entry& n = tree.nodes[i];
        switch (n.kind()) {
            case NodeKind::Text:
            case NodeKind::CData:
                out += contentOf(tree, n);
                break;
            case NodeKind::Element:
                appendText(tree, out, n.firstChild, depth);
                break;
            case NodeKind::EntityReference:
                if (n.firstChild != kNoNode)
                    appendText(tree, out, tree.nodes[n.firstChild].firstChild, depth + 1);
                break;
            default:
                break;
        }
        if (out.size() > kMaxTextBytes) throw Error("Element text is too large");
    }
}

const Attribute* findAttribute(const Tree& tree, std::uint32_t index, std::string_view name) {
    const Entry& element = tree.nodes[index];
    if (element.kind() != NodeKind::Element) return nullptr;
    for (std::uint32_t a = element.begin; a < element.begin + element.size; ++a) {
        if (tree.names[tree.attributes[a].name] == name) return &tree.attributes[a];
    }
    return nullptr;
}

std::string attributeUtf8(const Tree& tree, const Attribute& attribute) {
    if (attribute.valueNodes == kNoNode) return std::string(valueOf(tree, attribute));
    std::string out;
    appendText(tree, out, attribute.valueNodes, 0);
    return out;
}

// Gives each distinct name one index into Tree::names.
class NameTable {
public:
    explicit NameTable(std::vector<std::string>& names) : names_(names) {}

    std::uint32_t intern(std::string_view name) {
        const auto known = ids_.find(name);
        if (known != ids_.end()) return known->second;
        const auto id = static_cast<std::uint32_t>(names_.size());
        names_.emplace_back(name);
        ids_.emplace(std::string(name), id);
        return id;
    }

    // prefix:local, or local alone without a prefix. libxml2 hands names out of its dictionary,
    // one pointer per distinct name, and the strings outlive the parse, so the pair of pointers
    // finds a name again without hashing its text.
    //
    // A document uses few names over and over: a small table by the local name's pointer
    // answers nearly every call before the map is asked.
    std::uint32_t internQualified(const xmlChar* prefix, const xmlChar* local) {
        // Fibonacci hashing spreads the pointers, which share their low bits, over the table.
        constexpr std::uint64_t kSpread = 0x9E3779B97F4A7C15U;
        const auto slot = static_cast<std::size_t>(
            (reinterpret_cast<std::uintptr_t>(local) * kSpread) >> (64U - kRecentBits));
        Recent& recent = recent_[slot];
        if (local != nullptr && recent.local == local && recent.prefix == prefix) return recent.id;
        recent = {prefix, local, internByPointers(prefix, local)};
        return recent.id;
    }

private:
    std::uint32_t internByPointers(const xmlChar* prefix, const xmlChar* local) {
        const std::pair key{prefix, local};
        const auto known = byPointers_.find(key);
        if (known != byPointers_.end()) return known->second;
        std::uint32_t id = 0;
        if (prefix == nullptr) {
            id = intern(view(local));
        } else {
            scratch_.assign(view(prefix));
            scratch_ += ':';
            scratch_ += view(local);
            id = intern(scratch_);
        }
        byPointers_.emplace(key, id);
        return id;
    }

    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    using Pointers = std::pair<const xmlChar*, const xmlChar*>;
    struct Recent {
        const xmlChar* prefix = nullptr;
        const xmlChar* local = nullptr;  // null: no name yet
        std::uint32_t id = 0;
    };
    struct PointersHash {
        std::size_t operator()(const Pointers& p) const {
            const std::hash<const void*> hash;
            return hash(p.first) * 31 + hash(p.second);
        }
    };
    std::vector<std::string>& names_;
    std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> ids_;
    std::unordered_map<Pointers, std::uint32_t, PointersHash> byPointers_;
    static constexpr unsigned kRecentBits = 8;
    std::array<Recent, std::size_t{1} << kRecentBits> recent_{};
    std::string scratch_;
};

// libxml2 keeps a line in a 16-bit field of each element, text, comment and processing
// instruction (65535 standing for "this or later"; a text keeps its full line beside it), gives
// CDATA sections and entity references none, and xmlGetLineNo fills the gaps from the
// neighbours. LineSettler answers what xmlGetLineNo answers for a node of a tree built the way
// libxml2 builds it. Each node holds the parser's full line while the tree is built, which gives
// both what libxml2 stores (clipped) and a text's full line without a table beside the tree.
class LineSettler {
public:
    static constexpr std::int32_t kClipped = 65535;

    // `parents` and `previous` are working arrays of the caller's, filled only when a node's
    // answer comes from its previous sibling or its parent: in a document without CDATA nearly
    // every late node has a child or a next sibling to answer for it, and two arrays as long as
    // the tree would be the largest memory the settling writes.
    LineSettler(const Tree& tree, std::vector<std::uint32_t>& parents,
                std::vector<std::uint32_t>& previous)
        : tree_(tree), parent_(parents), previous_(previous) {}

    // Only these nodes can answer other than the line they hold: the rest answer it as it is.
    static bool needsSettling(const Entry& n) {
        return hasOwnLine(n.kind()) ? n.kind() != NodeKind::Text && n.line >= kClipped
                                    : n.kind() == NodeKind::CData;
    }

    // The same walk as libxml2's xmlGetLineNoInternal, depth limit included.
    std::int32_t line(std::uint32_t index, int depth = 0) {
        if (depth >= 5) return -1;
        const Entry& n = tree_.nodes[index];
        if (hasOwnLine(n.kind())) {
            const std::int32_t stored = std::min(n.line, kClipped);
            std::int32_t result = -1;
            if (stored == kClipped) {
                if (n.kind() == NodeKind::Text)
                    result = n.line;
                else if (n.kind() == NodeKind::Element && n.firstChild != kNoNode)
                    result = line(n.firstChild, depth + 1);
                else if (n.next != kNoNode)
                    result = line(n.next, depth + 1);
                else if (previous(index) != kNoNode)
                    result = line(previous(index), depth + 1);
            }
            if (result == -1 || result == kClipped) result = stored;
            return result;
        }
        const std::uint32_t before = previous(index);
        if (before != kNoNode && hasOwnLine(tree_.nodes[before].kind()))
            return line(before, depth + 1);
        if (parent(index) != kNoNode) return line(parent(index), depth + 1);
        return -1;
    }

private:
    static bool hasOwnLine(NodeKind kind) {
        return kind == NodeKind::Element || kind == NodeKind::Text || kind == NodeKind::Comment ||
               kind == NodeKind::ProcessingInstruction;
    }

    std::uint32_t previous(std::uint32_t index) {
        linkSiblings();
        return previous_[index];
    }

    std::uint32_t parent(std::uint32_t index) {
        linkSiblings();
        return parent_[index];
    }

    void linkSiblings() {
        if (linked_) return;
        linked_ = true;
        parent_.assign(tree_.nodes.size(), kNoNode);
        previous_.assign(tree_.nodes.size(), kNoNode);
        for (std::uint32_t i = 0; i < tree_.nodes.size(); ++i) {
            if (tree_.nodes[i].kind() != NodeKind::Element) continue;
            std::uint32_t before = kNoNode;
            for (std::uint32_t c = tree_.nodes[i].firstChild; c != kNoNode;
                 c = tree_.nodes[c].next) {
                parent_[c] = i;
                previous_[c] = before;
                before = c;
            }
        }
    }

    const Tree& tree_;
    std::vector<std::uint32_t>& parent_;
    std::vector<std::uint32_t>& previous_;
    bool linked_ = false;
};

// Builds the compact tree from libxml2's SAX2 callbacks the way libxml2's own tree builder
// (SAX2.c) builds its tree: adjacent character data makes one text node, adjacent CDATA one
// CDATA node, lines are taken when a node is created. A DOCTYPE stops it: see needsLibxmlTree.
class SaxBuilder {
public:
    SaxBuilder(Tree& tree, std::size_t documentBytes) : tree_(tree), names_(tree.names) {
        // Definitions average some 15 bytes of XML per node and each text is shorter than its
        // markup, so these reservations are rarely outgrown; reserved pages that are never
        // written cost nothing.
        tree_.nodes.reserve(documentBytes / 8 + 16);
        tree_.attributes.reserve(documentBytes / 16 + 16);
        tree_.pool.reserve(documentBytes + 16);
        textName_ = names_.intern("text");
        commentName_ = names_.intern("comment");
        cdataName_ = names_.intern("");
    }

    // True once the document turned out to have a DOCTYPE; the parse was stopped there.
    bool needsLibxmlTree() const { return needsLibxmlTree_; }

    // Gives every node the line libxml2 would answer for it.
    void settleLines() {
        if (!linesNeedSettling_) return;
        // The sibling arrays, when the settler needs them, are as long as the tree: taken from
        // the spare ones and given back, so that a process opening such documents again does not
        // write them into fresh pages each time.
        SpareArrays* const spare = spareArrays();
        std::vector<std::uint32_t> parents;
        std::vector<std::uint32_t> previous;
        if (spare != nullptr) {
            const std::lock_guard lock(spare->mutex);
            parents.swap(spare->parents);
            previous.swap(spare->previous);
        }
        {
            // Every answer is found from the lines as the parse left them, so the changes wait
            // until all are known.
            LineSettler settler(tree_, parents, previous);
            std::vector<std::pair<std::uint32_t, std::int32_t>> changes;
            for (std::uint32_t i = 0; i < tree_.nodes.size(); ++i) {
                if (!LineSettler::needsSettling(tree_.nodes[i])) continue;
                const std::int32_t line = settler.line(i);
                if (line != tree_.nodes[i].line) changes.emplace_back(i, line);
            }
            for (const auto& [index, line] : changes) tree_.nodes[index].line = line;
        }
        if (spare == nullptr) return;
        const std::lock_guard lock(spare->mutex);
        if (parents.capacity() > spare->parents.capacity()) {
            parents.swap(spare->parents);
            previous.swap(spare->previous);
        }
    }

    static void install(xmlSAXHandler& sax) {
        sax.startElementNs = startElement;
        sax.endElementNs = endElement;
        sax.characters = characters;
        // With blanks kept, libxml2 reports whitespace through `characters` only when both
        // callbacks are the same function (otherwise it guesses from the tree it would build).
        sax.ignorableWhitespace = characters;
        sax.cdataBlock = cdataBlock;
        sax.comment = comment;
        sax.processingInstruction = processingInstruction;
        sax.internalSubset = internalSubset;
        sax.reference = reference;
    }

private:
    struct Open {
        std::uint32_t element;
        std::uint32_t lastChild = kNoNode;
    };

    static SaxBuilder& of(void* ctx);

    // The parser's line now, which is what libxml2 stores in a node it creates.
    static std::int32_t currentLine(void* ctx);

    // Appends a node as the last child of the open element.
    std::uint32_t add(Entry entry) {
        const auto index = static_cast<std::uint32_t>(tree_.nodes.size());
        tree_.nodes.push_back(entry);
        if (!open_.empty()) {
            Open& parent = open_.back();
            if (parent.lastChild == kNoNode)
                tree_.nodes[parent.element].firstChild = index;
            else
                tree_.nodes[parent.lastChild].next = index;
            parent.lastChild = index;
        }
        return index;
    }

    // A new node holds the parser's line; one that libxml2 would clip or a CDATA section (which
    // gets none) has its answer settled after the parse.
    std::int32_t nodeLine(std::int32_t line) {
        if (line >= LineSettler::kClipped) linesNeedSettling_ = true;
        return line;
    }

    std::uint32_t addContent(NodeKind kind, std::uint32_t name, std::string_view content,
                             std::int32_t line) {
        Entry entry;
        entry.set(kind, name);
        entry.line = line;
        entry.begin = static_cast<std::uint32_t>(tree_.pool.size());
        entry.size = static_cast<std::uint32_t>(content.size());
        tree_.pool += content;
        return add(entry);
    }

    // Adds text to the node, which is the last node written.
    void extend(Entry& entry, std::string_view more) {
        if (entry.begin + entry.size != tree_.pool.size()) {
            // Not the last text in the pool: move it to the end first.
            const std::string earlier(contentOf(tree_, entry));
            entry.begin = static_cast<std::uint32_t>(tree_.pool.size());
            tree_.pool += earlier;
        }
        tree_.pool += more;
        entry.size += static_cast<std::uint32_t>(more.size());
    }

    Entry* lastChildOfKind(NodeKind kind) {
        if (open_.empty() || open_.back().lastChild == kNoNode) return nullptr;
        Entry& last = tree_.nodes[open_.back().lastChild];
        return last.kind() == kind ? &last : nullptr;
    }

    // libxml2 hands over an attribute value that it had to rewrite (entities, character
    // references, normalized whitespace) with every ampersand written as "&#38;", for its tree
    // builder to read back; with no DOCTYPE nothing else in a value can start with '&'.
    void appendAttributeValue(std::string_view value) {
        constexpr std::string_view kAmpersand = "&#38;";
        for (std::size_t at = value.find('&'); at != std::string_view::npos; at = value.find('&')) {
            tree_.pool += value.substr(0, at);
            tree_.pool += '&';
            value.remove_prefix(value.substr(at).starts_with(kAmpersand) ? at + kAmpersand.size()
                                                                         : at + 1);
        }
        tree_.pool += value;
    }

    static void startElement(void* ctx, const xmlChar* localname, const xmlChar* prefix,
                             const xmlChar* /*uri*/, int /*namespaceCount*/,
                             const xmlChar** /*namespaces*/, int attributeCount,
                             int /*defaultedCount*/, const xmlChar** attributes) {
        SaxBuilder& self = of(ctx);
        Entry entry;
        entry.set(NodeKind::Element, self.names_.internQualified(prefix, localname));
        entry.line = self.nodeLine(currentLine(ctx));
        entry.begin = static_cast<std::uint32_t>(self.tree_.attributes.size());
        entry.size = static_cast<std::uint32_t>(attributeCount);
        // Each attribute comes as localname, prefix, URI, value start, value end.
        for (int i = 0; i < attributeCount; ++i) {
            const xmlChar* const* a = attributes + std::ptrdiff_t{5} * i;
            Attribute attribute;
            attribute.name = self.names_.internQualified(a[1], a[0]);
            attribute.begin = static_cast<std::uint32_t>(self.tree_.pool.size());
            self.appendAttributeValue(
                std::string_view(cstr(a[3]), static_cast<std::size_t>(a[4] - a[3])));
            attribute.size = static_cast<std::uint32_t>(self.tree_.pool.size()) - attribute.begin;
            self.tree_.attributes.push_back(attribute);
        }
        self.open_.push_back({self.add(entry)});
    }

    static void endElement(void* ctx, const xmlChar* /*localname*/, const xmlChar* /*prefix*/,
                           const xmlChar* /*uri*/) {
        SaxBuilder& self = of(ctx);
        if (!self.open_.empty()) self.open_.pop_back();
    }

    static void characters(void* ctx, const xmlChar* text, int length) {
        SaxBuilder& self = of(ctx);
        if (self.open_.empty()) return;
        const std::string_view more(cstr(text), static_cast<std::size_t>(length));
        if (Entry* last = self.lastChildOfKind(NodeKind::Text)) {
            self.extend(*last, more);
            return;
        }
        self.addContent(NodeKind::Text, self.textName_, more, self.nodeLine(currentLine(ctx)));
    }

    static void cdataBlock(void* ctx, const xmlChar* text, int length) {
        SaxBuilder& self = of(ctx);
        if (self.open_.empty()) return;
        const std::string_view more(cstr(text), static_cast<std::size_t>(length));
        if (Entry* last = self.lastChildOfKind(NodeKind::CData)) {
            self.extend(*last, more);
            return;
        }
        // A CDATA section has no line of its own: it is settled from its neighbours.
        self.linesNeedSettling_ = true;
        self.addContent(NodeKind::CData, self.cdataName_, more, 0);
    }

    static void comment(void* ctx, const xmlChar* text) {
        SaxBuilder& self = of(ctx);
        if (self.open_.empty()) return;  // before or after the root element
        self.addContent(NodeKind::Comment, self.commentName_, view(text),
                        self.nodeLine(currentLine(ctx)));
    }

    static void processingInstruction(void* ctx, const xmlChar* target, const xmlChar* data) {
        SaxBuilder& self = of(ctx);
        if (self.open_.empty()) return;
        self.addContent(NodeKind::ProcessingInstruction, self.names_.intern(view(target)),
                        view(data), self.nodeLine(currentLine(ctx)));
    }

    // A DOCTYPE can declare entities and default attributes, which this builder does not
    // resolve: the parse stops and the document is read again into libxml2's tree.
    static void internalSubset(void* ctx, const xmlChar* /*name*/, const xmlChar* /*externalId*/,
                               const xmlChar* /*systemId*/) {
        of(ctx).stopForLibxmlTree(ctx);
    }

    // Only a declared entity is reported as a reference, and only a DOCTYPE declares one.
    static void reference(void* ctx, const xmlChar* /*name*/) { of(ctx).stopForLibxmlTree(ctx); }

    void stopForLibxmlTree(void* ctx) {
        needsLibxmlTree_ = true;
        xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
    }

    Tree& tree_;
    NameTable names_;
    std::uint32_t textName_ = 0;
    std::uint32_t commentName_ = 0;
    std::uint32_t cdataName_ = 0;
    std::vector<Open> open_;
    bool linesNeedSettling_ = false;
    bool needsLibxmlTree_ = false;
};

// What one parse keeps beside libxml2's context (ctxt->_private points at it).
struct ParseSession {
    ErrorCollector errors;
    SaxBuilder* builder = nullptr;

    // The error of a failed parse.
    ParseError failure() const { return errors.failure(); }
};

void collectCtxtError(void* data, xmlErrorPtr err) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(data);
    if (ctxt != nullptr && ctxt->_private != nullptr)
        static_cast<ParseSession*>(ctxt->_private)->errors.take(err);
}

SaxBuilder& SaxBuilder::of(void* ctx) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    return *static_cast<ParseSession*>(ctxt->_private)->builder;
}

std::int32_t SaxBuilder::currentLine(void* ctx) {
    const auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    return ctxt->input != nullptr ? ctxt->input->line : 0;
}

NodeKind kindOf(const xmlNode* node) {
    switch (node->type) {
        case XML_ELEMENT_NODE:
            return NodeKind::Element;
        case XML_TEXT_NODE:
            return NodeKind::Text;
        case XML_CDATA_SECTION_NODE:
            return NodeKind::CData;
        case XML_COMMENT_NODE:
            return NodeKind::Comment;
        case XML_PI_NODE:
            return NodeKind::ProcessingInstruction;
        case XML_ENTITY_REF_NODE:
            return NodeKind::EntityReference;
        default:
            return NodeKind::Other;
    }
}

// Copies libxml2's tree of a document with a DOCTYPE into the compact form node for node, lines
// as xmlGetLineNo answers them. An entity reference points at its declaration, whose replacement
// text is copied once however often the entity is used.
class TreeConverter {
public:
    explicit TreeConverter(Tree& tree) : tree_(tree), names_(tree.names) {}

    void convertRoot(const xmlNode* root) { convert(root); }

private:
    std::uint32_t newEntry() {
        tree_.nodes.emplace_back();
        return static_cast<std::uint32_t>(tree_.nodes.size() - 1);
    }

    std::uint32_t addToPool(const xmlChar* text) {
        const auto begin = static_cast<std::uint32_t>(tree_.pool.size());
        tree_.pool += view(text);
        return begin;
    }

    // Converts the siblings from `first` on and answers the index of the first.
    std::uint32_t convertList(const xmlNode* first) {
        std::uint32_t head = kNoNode;
        std::uint32_t previous = kNoNode;
        for (const xmlNode* n = first; n != nullptr; n = n->next) {
            const std::uint32_t index = convert(n);
            if (previous == kNoNode)
                head = index;
            else
                tree_.nodes[previous].next = index;
            previous = index;
        }
        return head;
    }

    // Entries are filled by index: converting what hangs from a node grows the array.
    std::uint32_t convert(const xmlNode* node) {
        const std::uint32_t index = newEntry();
        tree_.nodes[index].line = static_cast<std::int32_t>(xmlGetLineNo(node));
        switch (node->type) {
            case XML_ELEMENT_NODE: {
                const xmlChar* prefix = node->ns != nullptr ? node->ns->prefix : nullptr;
                tree_.nodes[index].set(kindOf(node), names_.internQualified(prefix, node->name));
                convertAttributes(index, node->properties);
                const std::uint32_t children = convertList(node->children);
                tree_.nodes[index].firstChild = children;
                break;
            }
            case XML_TEXT_NODE:
            case XML_CDATA_SECTION_NODE:
            case XML_COMMENT_NODE:
            case XML_PI_NODE: {
                tree_.nodes[index].set(kindOf(node), names_.intern(view(node->name)));
                const std::uint32_t begin = addToPool(node->content);
                tree_.nodes[index].begin = begin;
                tree_.nodes[index].size = static_cast<std::uint32_t>(tree_.pool.size() - begin);
                break;
            }
            case XML_ENTITY_REF_NODE: {
                tree_.nodes[index].set(kindOf(node), names_.intern(view(node->name)));
                const xmlNode* decl = node->children;
                if (decl != nullptr && decl->type == XML_ENTITY_DECL) {
                    const std::uint32_t declaration = convertDeclaration(decl);
                    tree_.nodes[index].firstChild = declaration;
                }
                break;
            }
            default:
                tree_.nodes[index].set(kindOf(node), names_.intern(view(node->name)));
                break;
        }
        return index;
    }

    std::uint32_t convertDeclaration(const xmlNode* decl) {
        const auto known = declarations_.find(decl);
        if (known != declarations_.end()) return known->second;
        const std::uint32_t index = newEntry();
        tree_.nodes[index].set(NodeKind::Other, names_.intern(view(decl->name)));
        declarations_.emplace(decl, index);
        const std::uint32_t replacement = convertList(decl->children);
        tree_.nodes[index].firstChild = replacement;
        return index;
    }

    // An element's attributes take consecutive slots, reserved before any value is converted
    // (a value's entities can hold elements with attributes of their own).
    void convertAttributes(std::uint32_t element, const xmlAttr* first) {
        const auto begin = static_cast<std::uint32_t>(tree_.attributes.size());
        std::uint32_t count = 0;
        for (const xmlAttr* a = first; a != nullptr; a = a->next) ++count;
        tree_.attributes.resize(begin + count);
        tree_.nodes[element].begin = begin;
        tree_.nodes[element].size = count;
        std::uint32_t slot = begin;
        for (const xmlAttr* a = first; a != nullptr; a = a->next, ++slot) {
            const xmlChar* prefix = a->ns != nullptr ? a->ns->prefix : nullptr;
            tree_.attributes[slot].name = names_.internQualified(prefix, a->name);
            const xmlNode* value = a->children;
            if (value == nullptr) continue;
            if (value->next == nullptr && value->type == XML_TEXT_NODE) {
                const std::uint32_t at = addToPool(value->content);
                tree_.attributes[slot].begin = at;
                tree_.attributes[slot].size = static_cast<std::uint32_t>(tree_.pool.size() - at);
            } else {
                const std::uint32_t nodes = convertList(value);
                tree_.attributes[slot].valueNodes = nodes;
            }
        }
    }

    Tree& tree_;
    NameTable names_;
    std::unordered_map<const xmlNode*, std::uint32_t> declarations_;
};

// libxml2 compares every attribute of an element with every other one once it has read them all,
// so one element with a great many attributes costs time by the square of their number. The
// bytes are looked over before the parser gets them, and an element past
// kMaxAttributesPerElement is refused before the parser has read its last attribute. The count
// follows the markup only as far as that needs: quoted values, comments, CDATA sections,
// processing instructions and a DOCTYPE with its internal subset are passed over, and an
// attribute is its "=" outside quotes within a start tag.
class AttributeCounter {
public:
    // How many of the bytes may go on to the parser: all of them, or those before the unit that
    // put an element past the limit (refused() then holds the line of that element).
    std::size_t scan(const char* data, std::size_t size) {
        if (refused()) return 0;
        if (!unitKnown_) settleUnit(data, size);
        for (std::size_t i = 0; i < size; ++i) {
            partial_ |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[i]))
                        << (bigEndian_ ? 8 * (unitBytes_ - 1 - filled_) : 8 * filled_);
            if (++filled_ < unitBytes_) continue;
            const std::uint32_t unit = partial_;
            partial_ = 0;
            filled_ = 0;
            if (!step(unit)) return i + 1 >= unitBytes_ ? i + 1 - unitBytes_ : 0;
        }
        return size;
    }

    bool refused() const { return refusedLine_ != 0; }

    std::string refusal(const std::string& name) const {
        return name + ":" + std::to_string(refusedLine_) +
               ": An element has more attributes than the limit of " +
               std::to_string(kMaxAttributesPerElement);
    }

private:
    enum class State : std::uint8_t {
        Text,
        Open,            // after "<"
        Bang,            // after "<!"
        BangDash,        // after "<!-"
        StartTag,        // within a start tag, outside quotes
        Doctype,         // within a DOCTYPE, outside its internal subset
        Subset,          // within the internal subset, between declarations
        SubsetOpen,      // after "<" in the internal subset
        SubsetBang,      // after "<!" there
        SubsetBangDash,  // after "<!-" there
        Declaration,     // within a markup declaration
        Skip,            // until the terminator, then back to `after_`
    };

    // The width and byte order of the document's code units, from its first bytes; encodings
    // whose delimiters are single ASCII bytes are read a byte at a time.
    void settleUnit(const char* data, std::size_t size) {
        unitKnown_ = true;
        if (size < 4) return;
        const auto b = [data](std::size_t k) { return static_cast<unsigned char>(data[k]); };
        const std::uint32_t first =
            static_cast<std::uint32_t>(b(0)) << 24 | b(1) << 16 | b(2) << 8 | b(3);
        if (first == 0x0000FEFF || first == 0x0000003C) {
            unitBytes_ = 4;
            bigEndian_ = true;
        } else if (first == 0xFFFE0000 || first == 0x3C000000) {
            unitBytes_ = 4;
            bigEndian_ = false;
        } else if ((first >> 16) == 0xFEFF || first == 0x003C003F) {
            unitBytes_ = 2;
            bigEndian_ = true;
        } else if ((first >> 16) == 0xFFFE || first == 0x3C003F00) {
            unitBytes_ = 2;
            bigEndian_ = false;
        }
    }

    void skipUntil(std::u32string_view terminator, State after) {
        state_ = State::Skip;
        terminator_ = terminator;
        after_ = after;
        recent_[0] = recent_[1] = 0;
    }

    // Takes one code unit; false when it puts an element past the limit.
    bool step(std::uint32_t c) {
        if (c == '\n') {
            if (!afterReturn_) ++line_;
            afterReturn_ = false;
        } else {
            afterReturn_ = c == '\r';
            if (afterReturn_) ++line_;
        }
        switch (state_) {
            case State::Text:
                if (c == '<') {
                    state_ = State::Open;
                    tagLine_ = line_;
                }
                break;
            case State::Open:
                if (c == '!') {
                    state_ = State::Bang;
                } else if (c == '?') {
                    skipUntil(U"?>", State::Text);
                } else if (c == '/') {
                    skipUntil(U">", State::Text);
                } else {
                    state_ = c == '>' ? State::Text : State::StartTag;
                    attributes_ = 0;
                }
                break;
            case State::Bang:
                if (c == '-') {
                    state_ = State::BangDash;
                } else if (c == '[') {
                    skipUntil(U"]]>", State::Text);
                } else {
                    state_ = State::Doctype;
                }
                break;
            case State::BangDash:
                if (c == '-')
                    skipUntil(U"-->", State::Text);
                else
                    state_ = State::Doctype;
                break;
            case State::StartTag:
                if (c == '"' || c == '\'') {
                    skipUntil(c == '"' ? U"\"" : U"'", State::StartTag);
                } else if (c == '>') {
                    state_ = State::Text;
                } else if (c == '=' && ++attributes_ > kMaxAttributesPerElement) {
                    refusedLine_ = tagLine_;
                    return false;
                }
                break;
            case State::Doctype:
                if (c == '"' || c == '\'')
                    skipUntil(c == '"' ? U"\"" : U"'", State::Doctype);
                else if (c == '[')
                    state_ = State::Subset;
                else if (c == '>')
                    state_ = State::Text;
                break;
            case State::Subset:
                if (c == '<')
                    state_ = State::SubsetOpen;
                else if (c == ']')
                    state_ = State::Doctype;
                break;
            case State::SubsetOpen:
                if (c == '!')
                    state_ = State::SubsetBang;
                else if (c == '?')
                    skipUntil(U"?>", State::Subset);
                else
                    state_ = State::Declaration;
                break;
            case State::SubsetBang:
                state_ = c == '-' ? State::SubsetBangDash : State::Declaration;
                break;
            case State::SubsetBangDash:
                if (c == '-')
                    skipUntil(U"-->", State::Subset);
                else
                    state_ = State::Declaration;
                break;
            case State::Declaration:
                if (c == '"' || c == '\'')
                    skipUntil(c == '"' ? U"\"" : U"'", State::Declaration);
                else if (c == '>')
                    state_ = State::Subset;
                break;
            case State::Skip: {
                const std::size_t n = terminator_.size();
                const bool done = c == terminator_[n - 1] &&
                                  (n < 2 || recent_[1] == terminator_[n - 2]) &&
                                  (n < 3 || recent_[0] == terminator_[n - 3]);
                recent_[0] = recent_[1];
                recent_[1] = c;
                if (done) state_ = after_;
                break;
            }
        }
        return true;
    }

    State state_ = State::Text;
    State after_ = State::Text;
    std::u32string_view terminator_;
    std::array<std::uint32_t, 2> recent_{};
    std::size_t attributes_ = 0;
    long line_ = 1;
    long tagLine_ = 1;
    long refusedLine_ = 0;
    bool afterReturn_ = false;
    bool unitKnown_ = false;
    bool bigEndian_ = false;
    std::size_t unitBytes_ = 1;
    std::size_t filled_ = 0;
    std::uint32_t partial_ = 0;
};

// A file that the parser reads as it goes: it is never held whole in memory, and nothing past
// the size checked before the parse is read (a file that shrank meanwhile is parsed as it is).
// The parser asks for a few KB at a time; the file is read in longer stretches, a system call
// each, and handed out from them.
struct FileInput {
    static constexpr std::size_t kStretch = std::size_t{64} << 10;

    int fd = -1;
    std::uint64_t size = 0;
    std::uint64_t left = 0;  // not yet read from the file
    int error = 0;           // errno of a failed read
    AttributeCounter attributes;
    std::unique_ptr<char[]> stretch;
    std::size_t held = 0;  // bytes in the stretch
    std::size_t at = 0;    // of which handed out

    // Back to the first byte, for a parse from the start.
    void rewind() {
        left = size;
        held = 0;
        at = 0;
        attributes = AttributeCounter();
        error = ::lseek(fd, 0, SEEK_SET) == 0 ? 0 : errno;
    }

    static int read(void* context, char* buffer, int length) {
        auto& file = *static_cast<FileInput*>(context);
        if (file.at == file.held) {
            const int got = file.fill();
            if (got <= 0) return got;
        }
        const std::size_t count =
            std::min<std::size_t>(file.held - file.at, static_cast<unsigned>(length));
        std::memcpy(buffer, file.stretch.get() + file.at, count);
        file.at += count;
        return static_cast<int>(count);
    }

private:
    int fill() {
        // Nothing past an element that has too many attributes reaches the parser.
        if (attributes.refused()) return -1;
        const std::uint64_t want = std::min<std::uint64_t>(left, kStretch);
        if (want == 0) return 0;
        if (!stretch)
            stretch =
                std::make_unique_for_overwrite<char[]>(std::min<std::uint64_t>(size, kStretch));
        for (;;) {
            const ssize_t got = ::read(fd, stretch.get(), want);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                error = errno;
                return -1;
            }
            left -= static_cast<std::uint64_t>(got);
            held = attributes.scan(stretch.get(), static_cast<std::size_t>(got));
            at = 0;
            if (held == 0 && attributes.refused()) return -1;
            return static_cast<int>(held);
        }
    }
};

// The bytes of a document: held in memory, or a file.
struct Source {
    std::string_view bytes;
    FileInput* file = nullptr;

    std::size_t size() const { return file != nullptr ? file->size : bytes.size(); }

    // Runs the parser over the document from its first byte.
    xmlDocPtr read(xmlParserCtxtPtr ctxt, const std::string& name) const {
        // No network, no DTD loading, no entity substitution into the tree and libxml2's default
        // amplification limits: a document can neither reach out nor blow up.
        // COMPACT keeps short texts inside the nodes of libxml2's tree, when one is built.
        constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_BIG_LINES | XML_PARSE_COMPACT;
        if (file == nullptr)
            return xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()),
                                     name.c_str(), nullptr, kOptions);
        file->rewind();
        if (file->error != 0) return nullptr;
        return xmlCtxtReadIO(ctxt, FileInput::read, nullptr, file, name.c_str(), nullptr, kOptions);
    }

    void failOnReadError(const std::string& name) const {
        if (file != nullptr && file->attributes.refused())
            throw Error(file->attributes.refusal(name));
        if (file != nullptr && file->error != 0)
            throw Error("Cannot read file \"" + name + "\": " + std::strerror(file->error));
    }
};

std::unique_ptr<xmlParserCtxt, CtxtDeleter> newContext(ParseSession& session,
                                                       const std::string& name) {
    auto ctxt = libxml::newParserContext(name, &session, collectCtxtError);
    if (ctxt->sax != nullptr && session.builder != nullptr) SaxBuilder::install(*ctxt->sax);
    return ctxt;
}

// The common case: the parser's callbacks build the compact tree. Answers null for a document
// with a DOCTYPE.
std::shared_ptr<Tree> loadCompact(const Source& source, const std::string& name) {
    auto tree = std::make_shared<Tree>();
    SaxBuilder builder(*tree, source.size());
    ParseSession session;
    session.errors.name = name;
    session.builder = &builder;
    const ThreadErrorRoute route(&session.errors);
    const auto ctxt = newContext(session, name);
    // libxml2 still makes a document, which stays empty: the builder took every node.
    const std::unique_ptr<xmlDoc, DocDeleter> doc(source.read(ctxt.get(), name));
    source.failOnReadError(name);
    if (builder.needsLibxmlTree()) return nullptr;
    if (!doc) throw session.failure();
    if (tree->nodes.empty()) throw Error(name + ": the document has no root element");
    builder.settleLines();
    // The arrays were reserved from the file's size; what the document did not fill goes back.
    memory::releaseUnused(tree->nodes);
    memory::releaseUnused(tree->attributes);
    memory::releaseUnused(tree->pool);
    return tree;
}

// A document with a DOCTYPE: libxml2's tree, checked and copied.
std::shared_ptr<Tree> loadThroughLibxmlTree(const Source& source, const std::string& name) {
    ParseSession session;
    session.errors.name = name;
    const ThreadErrorRoute route(&session.errors);
    const auto ctxt = newContext(session, name);
    libxml::dropAttributeDefaults(ctxt.get());
    const std::unique_ptr<xmlDoc, DocDeleter> doc(source.read(ctxt.get(), name));
    source.failOnReadError(name);
    if (!doc) throw session.failure();
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (root == nullptr) throw Error(name + ": the document has no root element");
    libxml::checkExpansion(doc.get(), root, name);
    auto tree = std::make_shared<Tree>();
    TreeConverter(*tree).convertRoot(root);
    return tree;
}

detail::TreePtr load(const Source& source, const std::string& name) {
    libxml::initParser();
    // A file is looked over as the parser reads it; a document in memory, before.
    if (source.file == nullptr) {
        AttributeCounter attributes;
        attributes.scan(source.bytes.data(), source.bytes.size());
        if (attributes.refused()) throw Error(attributes.refusal(name));
    }
    if (auto tree = loadCompact(source, name)) return tree;
    return loadThroughLibxmlTree(source, name);
}

}  // namespace

detail::Tree::Tree() {
    SpareArrays* const spare = spareArrays();
    if (spare == nullptr) return;
    const std::lock_guard lock(spare->mutex);
    nodes.swap(spare->nodes);
    attributes.swap(spare->attributes);
    pool.swap(spare->pool);
}

detail::Tree::~Tree() {
    SpareArrays* const spare = spareArrays();
    if (spare == nullptr) return;
    nodes.clear();
    attributes.clear();
    pool.clear();
    const std::lock_guard lock(spare->mutex);
    // The larger set stays: it serves the next document of that size without growing.
    if (nodes.capacity() > spare->nodes.capacity()) {
        nodes.swap(spare->nodes);
        attributes.swap(spare->attributes);
        pool.swap(spare->pool);
    }
}

// ---- ChildRange ------------------------------------------------------------------------------

Node ChildRange::iterator::operator*() const {
    return Node(*doc_, index_);
}

ChildRange::iterator& ChildRange::iterator::operator++() {
    if (index_ != kNoNode) {
        const Tree& tree = **doc_;
        index_ = skipTo(tree, tree.nodes[index_].next, elementsOnly_);
    }
    return *this;
}

ChildRange::iterator ChildRange::begin() const {
    if (parent_ == kNoNode) return {};
    const Entry& parent = doc_->nodes[parent_];
    // Only an element has child nodes (an entity reference's firstChild is its declaration).
    if (parent.kind() != NodeKind::Element) return {};
    return iterator(&doc_, skipTo(*doc_, parent.firstChild, elementsOnly_), elementsOnly_);
}

std::size_t ChildRange::size() const {
    std::size_t n = 0;
    for (auto it = begin(); it != end(); ++it) ++n;
    return n;
}

// ---- Node ------------------------------------------------------------------------------------

NodeKind Node::kind() const {
    return index_ != kNoNode ? doc_->nodes[index_].kind() : NodeKind::Other;
}

std::string Node::name() const {
    if (index_ == kNoNode) return {};
    return doc_->names[doc_->nodes[index_].name()];
}

bool Node::hasName(std::string_view utf8Name) const {
    if (index_ == kNoNode) return false;
    return doc_->names[doc_->nodes[index_].name()] == utf8Name;
}

Node Node::findChild(std::string_view utf8Name) const {
    if (index_ == kNoNode || doc_->nodes[index_].kind() != NodeKind::Element) return {};
    const Tree& tree = *doc_;
    for (std::uint32_t c = tree.nodes[index_].firstChild; c != kNoNode; c = tree.nodes[c].next) {
        const Entry& entry = tree.nodes[c];
        if (entry.kind() == NodeKind::Element && tree.names[entry.name()] == utf8Name)
            return Node(doc_, c);
    }
    return {};
}

Node Node::child(std::string_view utf8Name) const {
    Node found = findChild(utf8Name);
    if (!found) throw Error("Node \"" + std::string(utf8Name) + "\" not found");
    return found;
}

Node Node::child(std::u16string_view name) const {
    return child(text::toUtf8(name));
}

bool Node::hasAttribute(std::string_view utf8Name) const {
    return index_ != kNoNode && findAttribute(*doc_, index_, utf8Name) != nullptr;
}

std::optional<std::u16string> Node::attribute(std::string_view utf8Name) const {
    std::u16string value;
    if (!appendAttribute(utf8Name, value)) return std::nullopt;
    return value;
}

bool Node::appendAttribute(std::string_view utf8Name, std::u16string& out) const {
    if (index_ == kNoNode) return false;
    const Attribute* a = findAttribute(*doc_, index_, utf8Name);
    if (a == nullptr) return false;
    AttributeValue(doc_.get(), a).appendTo(out);
    return true;
}

void Node::findAttributes(const AttributeNames& names, std::span<AttributeValue> found) const {
    std::fill(found.begin(), found.end(), AttributeValue());
    if (index_ == kNoNode) return;
    const Tree& tree = *doc_;
    const Entry& element = tree.nodes[index_];
    if (element.kind() != NodeKind::Element) return;
    if (names.doc_ != doc_) {
        for (std::size_t k = 0; k < found.size() && k < names.names_.size(); ++k)
            found[k] = AttributeValue(&tree, findAttribute(tree, index_, names.names_[k]));
        return;
    }
    for (std::uint32_t a = element.begin; a < element.begin + element.size; ++a) {
        const std::uint32_t position = names.positions_[tree.attributes[a].name];
        // As findAttribute answers, the first of a name counts.
        if (position != 0 && position <= found.size() && !found[position - 1])
            found[position - 1] = AttributeValue(&tree, &tree.attributes[a]);
    }
}

// ---- AttributeNames, AttributeValue ----------------------------------------------------------

AttributeNames::AttributeNames(const Node& ofDocument,
                               std::initializer_list<std::string_view> names)
    : doc_(ofDocument.doc_), names_(names) {
    if (!doc_) return;
    positions_.assign(doc_->names.size(), 0);
    for (std::uint32_t id = 0; id < doc_->names.size(); ++id) {
        const auto match = std::find(names_.begin(), names_.end(), doc_->names[id]);
        if (match != names_.end())
            positions_[id] = static_cast<std::uint32_t>(match - names_.begin()) + 1;
    }
}

std::string_view AttributeValue::utf8(std::string& expanded) const {
    if (attribute_ == nullptr) return {};
    if (attribute_->valueNodes == kNoNode) return valueOf(*tree_, *attribute_);
    expanded = attributeUtf8(*tree_, *attribute_);
    return expanded;
}

void AttributeValue::appendTo(std::u16string& out) const {
    if (attribute_ == nullptr) return;
    // Nearly every value is plain text: convert it in place.
    if (attribute_->valueNodes == kNoNode) {
        text::appendUtf16(out, valueOf(*tree_, *attribute_));
    } else {
        text::appendUtf16(out, attributeUtf8(*tree_, *attribute_));
    }
}

std::vector<std::string> Node::attributeNames() const {
    std::vector<std::string> names;
    if (index_ == kNoNode || doc_->nodes[index_].kind() != NodeKind::Element) return names;
    const Entry& element = doc_->nodes[index_];
    for (std::uint32_t a = element.begin; a < element.begin + element.size; ++a)
        names.push_back(doc_->names[doc_->attributes[a].name]);
    return names;
}

std::string Node::textUtf8() const {
    if (index_ == kNoNode) return {};
    const Entry& n = doc_->nodes[index_];
    std::string out;
    switch (n.kind()) {
        case NodeKind::Text:
        case NodeKind::CData:
        case NodeKind::Comment:
        case NodeKind::ProcessingInstruction:
            return std::string(contentOf(*doc_, n));
        case NodeKind::EntityReference:
            // As libxml2's tree answered: the reference and the nodes after it.
            dom::appendText(*doc_, out, index_, 0);
            break;
        default:
            dom::appendText(*doc_, out, n.firstChild, 0);
            break;
    }
    return out;
}

std::u16string Node::text() const {
    std::u16string out;
    appendText(out);
    return out;
}

void Node::appendText(std::u16string& out) const {
    // The common element holds one text node: convert it in place.
    if (index_ != kNoNode && doc_->nodes[index_].kind() == NodeKind::Element) {
        const std::uint32_t only = doc_->nodes[index_].firstChild;
        if (only == kNoNode) return;
        const Entry& child = doc_->nodes[only];
        if (child.next == kNoNode &&
            (child.kind() == NodeKind::Text || child.kind() == NodeKind::CData)) {
            text::appendUtf16(out, contentOf(*doc_, child));
            return;
        }
    }
    text::appendUtf16(out, textUtf8());
}

long Node::line() const {
    return index_ != kNoNode ? doc_->nodes[index_].line : 0;
}

// ---- Document --------------------------------------------------------------------------------

Document Document::open(const std::string& utf8Path) {
    std::uint64_t size = 0;
    const int fd = libxml::openDocumentFile(utf8Path, size);
    const FdCloser closer{fd};
    FileInput file;
    file.fd = fd;
    file.size = size;
    return Document(load(Source{.file = &file}, utf8Path));
}

Document Document::parse(std::string_view bytes, const std::string& name) {
    if (bytes.size() > kMaxDocumentBytes) throw Error(libxml::documentTooLarge(name, bytes.size()));
    return Document(load(Source{.bytes = bytes}, name));
}

Node Document::root() const {
    if (!doc_) return {};
    return Node(doc_, 0);
}

}  // namespace parlan::dom
