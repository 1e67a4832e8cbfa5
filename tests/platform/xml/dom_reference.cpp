// libxml2's own tree behind the interface of the document tree, read and checked independently
// of it but for the parse set-up, error collection and budgets, which both share.
#include "tests/platform/xml/dom_reference.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/text/utf.h"
#include "platform/xml/libxml_parse.h"

namespace parlan::dom::reference {

namespace {

using namespace libxml;

// Builds the qualified name as "prefix:local" when the namespace has a prefix, and the bare local
// name when the namespace is null or has no prefix. For example, prefix "x" and local "info" give
// "x:info". A null local name with a prefix gives "prefix:".
std::string qualifiedName(const xmlChar* local, const xmlNs* ns) {
    std::string name;
    if (ns != nullptr && ns->prefix != nullptr) {
        name = cstr(ns->prefix);
        name += ':';
    }
    if (local != nullptr) name += cstr(local);
    return name;
}

// Compares against a qualified name without building a string. With a prefix, want must be longer
// than the prefix, start with it and have ':' right after it; the rest must then equal the local
// name. For example, want "x:info" with prefix "x" passes the ':' check at index 1 and leaves
// "info". A null local name compares as the empty string.
bool qualifiedNameIs(const xmlChar* local, const xmlNs* ns, std::string_view want) {
    const char* localText = local != nullptr ? cstr(local) : "";
    if (ns != nullptr && ns->prefix != nullptr) {
        const std::string_view prefix = cstr(ns->prefix);
        if (want.size() <= prefix.size() || want.substr(0, prefix.size()) != prefix ||
            want[prefix.size()] != ':')
            return false;
        want.remove_prefix(prefix.size() + 1);
    }
    return want == localText;
}

// The kinds the interface names, by libxml2's node type; every other type is Other.
constexpr std::array<std::pair<xmlElementType, NodeKind>, 6> kKinds = {{
    {XML_ELEMENT_NODE, NodeKind::Element},
    {XML_TEXT_NODE, NodeKind::Text},
    {XML_CDATA_SECTION_NODE, NodeKind::CData},
    {XML_COMMENT_NODE, NodeKind::Comment},
    {XML_PI_NODE, NodeKind::ProcessingInstruction},
    {XML_ENTITY_REF_NODE, NodeKind::EntityReference},
}};

// A linear scan over the six entries of kKinds; the first matching type decides the kind.
NodeKind kindOf(const xmlNode* node) {
    for (const auto& [type, kind] : kKinds)
        if (node->type == type) return kind;
    return NodeKind::Other;
}

// With elementsOnly, walks next siblings up to the first element, or to null if there is none.
// Otherwise the node, null included, is returned unchanged.
xmlNode* skipTo(xmlNode* node, bool elementsOnly) {
    if (elementsOnly) {
        while (node != nullptr && node->type != XML_ELEMENT_NODE) node = node->next;
    }
    return node;
}

// Text and CDATA in document order, elements entered, entity references expanded through their
// declaration (the reference's child, whose children are the parsed replacement text).
void appendText(std::string& out, const xmlNode* first, int depth) {
    // The depth counts only entity nesting: element recursion below passes the same depth, so only
    // references count against kMaxEntityDepth.
    if (depth > kMaxEntityDepth) throw Error("Entity references nest too deeply");
    for (const xmlNode* n = first; n != nullptr; n = n->next) {
        const bool text = n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE;
        if (text && n->content != nullptr) out.append(cstr(n->content));
        if (n->type == XML_ELEMENT_NODE) appendText(out, n->children, depth);
        // A reference contributes text only when its child is the entity declaration. Comments,
        // PIs and any other node types add nothing.
        const xmlNode* declaration = n->type == XML_ENTITY_REF_NODE ? n->children : nullptr;
        if (declaration != nullptr && declaration->type == XML_ENTITY_DECL)
            appendText(out, declaration->children, depth + 1);
        // Checked after each sibling is appended, so the exception comes once the total passes
        // kMaxTextBytes, after the node that crossed it.
        if (out.size() > kMaxTextBytes) throw Error("Element text is too large");
    }
}

// The common single-text-node value is returned directly. A value of several children, such as
// text mixed with entity references, goes through appendText, starting at entity depth 0. A value
// with no children gives the empty string.
std::string attributeUtf8(const xmlAttr* attr) {
    const xmlNode* value = attr->children;
    if (value == nullptr) return {};
    if (value->next == nullptr && value->type == XML_TEXT_NODE)
        return value->content != nullptr ? cstr(value->content) : "";
    std::string out;
    appendText(out, value, 0);
    return out;
}

// Null and non-element nodes have no attributes. Otherwise this returns the first attribute in
// properties order whose qualified name matches exactly, with case mattering.
const xmlAttr* findAttribute(const xmlNode* node, std::string_view name) {
    if (node == nullptr || node->type != XML_ELEMENT_NODE) return nullptr;
    for (const xmlAttr* a = node->properties; a != nullptr; a = a->next) {
        if (qualifiedNameIs(a->name, a->ns, name)) return a;
    }
    return nullptr;
}

// libxml2 passes the parser context as data. The collector is reached through the context's
// _private field, and errors are dropped when either pointer is null.
void collectCtxtError(void* data, xmlErrorPtr err) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(data);
    if (ctxt != nullptr && ctxt->_private != nullptr)
        static_cast<ErrorCollector*>(ctxt->_private)->take(err);
}

// The text is read into one buffer of the size the file had when opened.
std::string readWholeFile(const std::string& path) {
    // The FdCloser closes the descriptor on return and on any throw. Only the size seen at open is
    // read, so bytes added later are ignored.
    std::uint64_t size = 0;
    const FdCloser closer{openDocumentFile(path, size)};
    const int fd = closer.fd;
    std::string data(static_cast<std::size_t>(size), '\0');
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t got = ::read(fd, data.data() + done, data.size() - done);
        // An interrupted read is retried. Any other failure throws with the path and the system
        // message.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw Error("Cannot read file \"" + path + "\": " + std::strerror(errno));
        if (got == 0) break;  // the file shrank since fstat: parse what is there
        done += static_cast<std::size_t>(got);
    }
    // Trims the buffer when the file came up short.
    data.resize(done);
    return data;
}

}  // namespace

// ---- ChildRange ------------------------------------------------------------------------------

Node ChildRange::iterator::operator*() const {
    // The node shares the range's document, so it keeps the tree alive on its own.
    return Node(range_->doc_, at_);
}

ChildRange::iterator& ChildRange::iterator::operator++() {
    // Incrementing the end iterator leaves it at end. Otherwise the next sibling is filtered by
    // the range's mode.
    if (at_ != nullptr) at_ = skipTo(at_->next, range_->elementsOnly_);
    return *this;
}

ChildRange::iterator ChildRange::begin() const {
    // A null parent, or no matching child, yields end(). Equality compares only the position, so a
    // null first would equal end anyway.
    _xmlNode* first = parent_ != nullptr ? skipTo(parent_->children, elementsOnly_) : nullptr;
    return first != nullptr ? iterator(this, first) : end();
}

// Walks the whole range, so each call costs time linear in the number of children.
std::size_t ChildRange::size() const {
    std::size_t count = 0;
    for ([[maybe_unused]] const Node node : *this) ++count;
    return count;
}

// Node.

NodeKind Node::kind() const {
    return node_ != nullptr ? kindOf(node_) : NodeKind::Other;
}

std::string Node::name() const {
    if (node_ == nullptr) return {};
    // Only elements carry their prefix into the name; other node kinds give libxml2's name alone.
    return qualifiedName(node_->name, node_->type == XML_ELEMENT_NODE ? node_->ns : nullptr);
}

bool Node::hasName(std::string_view utf8Name) const {
    if (node_ == nullptr) return false;
    return qualifiedNameIs(node_->name, node_->type == XML_ELEMENT_NODE ? node_->ns : nullptr,
                           utf8Name);
}

// The first element child in document order that matches. A null Node has an empty range, so it
// gives an empty Node.
Node Node::findChild(std::string_view utf8Name) const {
    for (Node element : elements())
        if (element.hasName(utf8Name)) return element;
    return {};
}

Node Node::child(std::string_view utf8Name) const {
    if (Node found = findChild(utf8Name)) return found;
    // The tests compare this exact message text.
    throw Error("Node \"" + std::string(utf8Name) + "\" not found");
}

Node Node::child(std::u16string_view name) const {
    // The UTF-16 name is converted to UTF-8 and looked up as such.
    const std::string utf8 = text::toUtf8(name);
    return child(std::string_view(utf8));
}

bool Node::hasAttribute(std::string_view utf8Name) const {
    return findAttribute(node_, utf8Name) != nullptr;
}

std::optional<std::u16string> Node::attribute(std::string_view utf8Name) const {
    const xmlAttr* a = findAttribute(node_, utf8Name);
    if (a == nullptr) return std::nullopt;
    // Nearly every value is one plain text node: convert it in place.
    const xmlNode* value = a->children;
    // An attribute that is present but has no children, such as a='', answers an empty string
    // rather than nullopt.
    if (value == nullptr) return std::u16string();
    if (value->next == nullptr && value->type == XML_TEXT_NODE)
        return text::toUtf16(value->content != nullptr ? cstr(value->content) : "");
    return text::toUtf16(attributeUtf8(a));
}

std::vector<std::string> Node::attributeNames() const {
    std::vector<std::string> names;
    // Returns qualified names in properties order; a null Node or non-element gives an empty list.
    if (node_ == nullptr || node_->type != XML_ELEMENT_NODE) return names;
    for (const xmlAttr* a = node_->properties; a != nullptr; a = a->next)
        names.push_back(qualifiedName(a->name, a->ns));
    return names;
}

std::string Node::textUtf8() const {
    if (node_ == nullptr) return {};
    // Text, CDATA, comment and PI nodes answer their own content. Everything else gathers
    // descendant text through appendText.
    switch (node_->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_COMMENT_NODE:
        case XML_PI_NODE:
            return node_->content != nullptr ? cstr(node_->content) : "";
        default:
            break;
    }
    std::string out;
    if (node_->type == XML_ENTITY_REF_NODE) {
        // Started at the reference node itself rather than at its children, so that appendText
        // follows the reference's declaration child.
        appendText(out, node_, 0);
    } else {
        appendText(out, node_->children, 0);
    }
    return out;
}

std::u16string Node::text() const {
    // The common element holds one text node: convert it in place.
    if (node_ != nullptr && node_->type == XML_ELEMENT_NODE) {
        const xmlNode* only = node_->children;
        // An element with no children answers empty without any conversion.
        if (only == nullptr) return {};
        if (only->next == nullptr &&
            (only->type == XML_TEXT_NODE || only->type == XML_CDATA_SECTION_NODE))
            return text::toUtf16(only->content != nullptr ? cstr(only->content) : "");
    }
    return text::toUtf16(textUtf8());
}

long Node::line() const {
    // A null Node answers 0. XML_PARSE_BIG_LINES lets libxml2 report lines beyond 65535.
    return node_ != nullptr ? xmlGetLineNo(node_) : 0;
}

// ---- Document --------------------------------------------------------------------------------

Document Document::open(const std::string& utf8Path) {
    // The path is passed on as the document name, so parse errors name the file.
    const std::string data = readWholeFile(utf8Path);
    return parse(data, utf8Path);
}

Document Document::parse(std::string_view bytes, const std::string& name) {
    libxml::initParser();
    // The size is refused before any parser context is created.
    if (bytes.size() > kMaxDocumentBytes) throw Error(documentTooLarge(name, bytes.size()));

    // Declared before the route and the context, so it is destroyed after both and outlives every
    // error they deliver.
    ErrorCollector errors;
    errors.name = name;
    ThreadErrorRoute route(&errors);
    const auto ctxt = newParserContext(name, &errors, collectCtxtError);

    // The options the document tree reads with: no network, no DTD loading, no entity
    // substitution into the tree, long line numbers kept, short texts inside their nodes.
    const int options = XML_PARSE_NONET | XML_PARSE_BIG_LINES | XML_PARSE_COMPACT;
    // A null encoding leaves libxml2 to detect the encoding from the byte order mark or the
    // declaration.
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt.get(), bytes.data(), static_cast<int>(bytes.size()),
                                      name.c_str(), nullptr, options);
    // A failed parse is reported with the failure text that the collector built.
    if (doc == nullptr) throw Error(errors.failure());
    // Ownership is taken before the later checks, so the throws below free the tree.
    std::shared_ptr<_xmlDoc> owner(doc, xmlFreeDoc);
    const xmlNode* root = xmlDocGetRootElement(doc);
    if (root == nullptr) throw Error(name + ": the document has no root element");
    checkExpansion(doc, root, name);
    return Document(std::move(owner));
}

Node Document::root() const {
    // A default Document answers an empty Node.
    if (!doc_) return {};
    return Node(doc_, xmlDocGetRootElement(doc_.get()));
}

}  // namespace parlan::dom::reference
