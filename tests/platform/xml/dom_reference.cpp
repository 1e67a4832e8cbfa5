#include "tests/platform/xml/dom_reference.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/text/utf.h"

namespace parlan::dom::reference {

namespace {

// Entity references are expanded when text is read (an author may write &name; for a
// declared internal entity). A loaded document's expansion is within kMaxExpandedTextBytes, so
// no text can be longer than this; the cap is the second fence for the expansion done here.
constexpr std::size_t kMaxTextBytes = kMaxDocumentBytes + kMaxExpandedTextBytes;
constexpr int kMaxEntityDepth = 40;

// Language definitions are always self-contained: nothing outside the file is ever fetched.
xmlParserInputPtr refuseExternalEntity(const char* /*url*/, const char* /*id*/,
                                       xmlParserCtxtPtr /*ctxt*/) {
    return nullptr;
}

void initOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(refuseExternalEntity);
    });
}

const char* cstr(const xmlChar* s) {
    return reinterpret_cast<const char*>(s);
}

std::string qualifiedName(const xmlChar* local, const xmlNs* ns) {
    std::string name;
    if (ns != nullptr && ns->prefix != nullptr) {
        name = cstr(ns->prefix);
        name += ':';
    }
    if (local != nullptr) name += cstr(local);
    return name;
}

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

xmlNode* skipTo(xmlNode* node, bool elementsOnly) {
    if (elementsOnly) {
        while (node != nullptr && node->type != XML_ELEMENT_NODE) node = node->next;
    }
    return node;
}

void appendText(std::string& out, const xmlNode* first, int depth) {
    if (depth > kMaxEntityDepth) throw Error("Entity references nest too deeply");
    for (const xmlNode* n = first; n != nullptr; n = n->next) {
        switch (n->type) {
            case XML_TEXT_NODE:
            case XML_CDATA_SECTION_NODE:
                if (n->content != nullptr) out += cstr(n->content);
                break;
            case XML_ELEMENT_NODE:
                appendText(out, n->children, depth);
                break;
            case XML_ENTITY_REF_NODE: {
                // The reference's child is the entity declaration; its children are the
                // parsed replacement text.
                const xmlNode* decl = n->children;
                if (decl != nullptr && decl->type == XML_ENTITY_DECL)
                    appendText(out, decl->children, depth + 1);
                break;
            }
            default:
                break;
        }
        if (out.size() > kMaxTextBytes) throw Error("Element text is too large");
    }
}

std::string attributeUtf8(const xmlAttr* attr) {
    const xmlNode* value = attr->children;
    if (value == nullptr) return {};
    if (value->next == nullptr && value->type == XML_TEXT_NODE)
        return value->content != nullptr ? cstr(value->content) : "";
    std::string out;
    appendText(out, value, 0);
    return out;
}

const xmlAttr* findAttribute(const xmlNode* node, std::string_view name) {
    if (node == nullptr || node->type != XML_ELEMENT_NODE) return nullptr;
    for (const xmlAttr* a = node->properties; a != nullptr; a = a->next) {
        if (qualifiedNameIs(a->name, a->ns, name)) return a;
    }
    return nullptr;
}

// Collects the parser's first error so the exception can name file, line and cause without
// libxml2 writing to stderr.
struct ErrorCollector {
    std::string firstError;
    std::string firstFatal;
    std::string name;

    void take(const xmlError* err) {
        if (err == nullptr || err->level < XML_ERR_ERROR) return;
        std::string msg = err->message != nullptr ? err->message : "unknown XML error";
        // The parser's own limits end with advice to pass it an option, which nobody reading a
        // definition can act on: the advice goes, and the depth limit is named in plain words.
        if (const std::size_t advice = msg.find("use XML_PARSE_HUGE"); advice != std::string::npos)
            msg.erase(advice);
        while (!msg.empty() &&
               (msg.back() == '\n' || msg.back() == '\r' || msg.back() == ' ' || msg.back() == ','))
            msg.pop_back();
        if (constexpr std::string_view depth = "Excessive depth in document: ";
            msg.starts_with(depth))
            msg = "Elements nest deeper than the limit of " + msg.substr(depth.size()) + " levels";
        std::string text = (err->file != nullptr ? std::string(err->file) : name);
        if (err->line > 0) text += ":" + std::to_string(err->line);
        text += ": " + msg;
        if (firstError.empty()) firstError = text;
        if (err->level == XML_ERR_FATAL && firstFatal.empty()) firstFatal = text;
    }
};

void collectError(void* data, xmlErrorPtr err) {
    static_cast<ErrorCollector*>(data)->take(err);
}

void collectCtxtError(void* data, xmlErrorPtr err) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(data);
    if (ctxt != nullptr && ctxt->_private != nullptr)
        static_cast<ErrorCollector*>(ctxt->_private)->take(err);
}

// Routes this thread's libxml2 diagnostics to a collector for the length of one parse.
class ThreadErrorRoute {
public:
    explicit ThreadErrorRoute(ErrorCollector* collector)
        : previous_(xmlStructuredError), previousContext_(xmlStructuredErrorContext) {
        xmlSetStructuredErrorFunc(collector, collectError);
    }
    ~ThreadErrorRoute() { xmlSetStructuredErrorFunc(previousContext_, previous_); }
    ThreadErrorRoute(const ThreadErrorRoute&) = delete;
    ThreadErrorRoute& operator=(const ThreadErrorRoute&) = delete;

private:
    xmlStructuredErrorFunc previous_;
    void* previousContext_;
};

struct CtxtDeleter {
    void operator()(xmlParserCtxt* c) const { xmlFreeParserCtxt(c); }
};

std::string budgetText(std::size_t bytes) {
    return std::to_string(bytes >> 20) + " MiB";
}

struct FdCloser {
    explicit FdCloser(int descriptor) : fd(descriptor) {}
    ~FdCloser() { ::close(fd); }
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;
    int fd;
};

// The size is checked before anything is read, and the text is read into one buffer of that
// size, so an oversized or sparse file costs nothing.
std::string readWholeFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Error("Cannot open file \"" + path + "\": " + std::strerror(errno));
    const FdCloser closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw Error("Cannot read file \"" + path + "\": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) throw Error("File \"" + path + "\" is not a regular file");
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > kMaxDocumentBytes)
        throw Error("File \"" + path + "\" is " + std::to_string(size) +
                    " bytes, past the limit of " + budgetText(kMaxDocumentBytes) +
                    " for an XML document");
    std::string data(static_cast<std::size_t>(size), '\0');
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t got = ::read(fd, data.data() + done, data.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw Error("Cannot read file \"" + path + "\": " + std::strerror(errno));
        if (got == 0) break;  // the file shrank since fstat: parse what is there
        done += static_cast<std::size_t>(got);
    }
    data.resize(done);
    return data;
}

// Sums the text that entity references add to a document when it is read, the way appendText
// expands them, each entity measured once. The sum stops growing past the budget, so neither
// the walk nor the arithmetic can run away.
class ExpansionMeter {
public:
    // The expanded text of every reference in the element's attributes and content.
    void addElement(const xmlNode* element) {
        for (const xmlAttr* a = element->properties; a != nullptr && !over(); a = a->next)
            addReferences(a->children);
        addReferences(element->children);
    }
    bool over() const { return total_ > kMaxExpandedTextBytes; }

private:
    void addReferences(const xmlNode* first) {
        for (const xmlNode* n = first; n != nullptr && !over(); n = n->next) {
            if (n->type == XML_ELEMENT_NODE) addElement(n);
            if (n->type == XML_ENTITY_REF_NODE) add(entitySize(n->children, 1));
        }
    }

    void add(std::size_t bytes) { total_ = std::min(total_ + bytes, kMaxExpandedTextBytes + 1); }

    std::size_t entitySize(const xmlNode* decl, int depth) {
        if (decl == nullptr || decl->type != XML_ENTITY_DECL || depth > kMaxEntityDepth) return 0;
        const auto known = sizes_.find(decl);
        if (known != sizes_.end()) return known->second;
        const std::size_t size = listSize(decl->children, depth);
        sizes_.emplace(decl, size);
        return size;
    }

    std::size_t listSize(const xmlNode* first, int depth) {
        std::size_t size = 0;
        for (const xmlNode* n = first; n != nullptr && size <= kMaxExpandedTextBytes; n = n->next) {
            switch (n->type) {
                case XML_TEXT_NODE:
                case XML_CDATA_SECTION_NODE:
                    if (n->content != nullptr) size += std::strlen(cstr(n->content));
                    break;
                case XML_ELEMENT_NODE:
                    size += listSize(n->children, depth);
                    break;
                case XML_ENTITY_REF_NODE:
                    size += entitySize(n->children, depth + 1);
                    break;
                default:
                    break;
            }
        }
        return std::min(size, kMaxExpandedTextBytes + 1);
    }

    std::unordered_map<const xmlNode*, std::size_t> sizes_;
    std::size_t total_ = 0;
};

// Only a document that declares entities of its own can hold references to expand.
bool declaresEntities(const xmlDoc* doc) {
    return doc->intSubset != nullptr && doc->intSubset->entities != nullptr;
}

}  // namespace

// ---- ChildRange ------------------------------------------------------------------------------

Node ChildRange::iterator::operator*() const {
    return Node(*doc_, node_);
}

ChildRange::iterator& ChildRange::iterator::operator++() {
    if (node_ != nullptr) node_ = skipTo(node_->next, elementsOnly_);
    return *this;
}

ChildRange::iterator ChildRange::begin() const {
    if (parent_ == nullptr) return {};
    return iterator(&doc_, skipTo(parent_->children, elementsOnly_), elementsOnly_);
}

std::size_t ChildRange::size() const {
    std::size_t n = 0;
    for (auto it = begin(); it != end(); ++it) ++n;
    return n;
}

// ---- Node ------------------------------------------------------------------------------------

NodeKind Node::kind() const {
    return node_ != nullptr ? kindOf(node_) : NodeKind::Other;
}

std::string Node::name() const {
    if (node_ == nullptr) return {};
    return qualifiedName(node_->name, node_->type == XML_ELEMENT_NODE ? node_->ns : nullptr);
}

bool Node::hasName(std::string_view utf8Name) const {
    if (node_ == nullptr) return false;
    return qualifiedNameIs(node_->name, node_->type == XML_ELEMENT_NODE ? node_->ns : nullptr,
                           utf8Name);
}

Node Node::findChild(std::string_view utf8Name) const {
    if (node_ == nullptr) return {};
    for (xmlNode* c = node_->children; c != nullptr; c = c->next) {
        if (c->type == XML_ELEMENT_NODE && qualifiedNameIs(c->name, c->ns, utf8Name))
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
    return findAttribute(node_, utf8Name) != nullptr;
}

std::optional<std::u16string> Node::attribute(std::string_view utf8Name) const {
    const xmlAttr* a = findAttribute(node_, utf8Name);
    if (a == nullptr) return std::nullopt;
    // Nearly every value is one plain text node: convert it in place.
    const xmlNode* value = a->children;
    if (value == nullptr) return std::u16string();
    if (value->next == nullptr && value->type == XML_TEXT_NODE)
        return text::toUtf16(value->content != nullptr ? cstr(value->content) : "");
    return text::toUtf16(attributeUtf8(a));
}

std::vector<std::string> Node::attributeNames() const {
    std::vector<std::string> names;
    if (node_ == nullptr || node_->type != XML_ELEMENT_NODE) return names;
    for (const xmlAttr* a = node_->properties; a != nullptr; a = a->next)
        names.push_back(qualifiedName(a->name, a->ns));
    return names;
}

std::string Node::textUtf8() const {
    if (node_ == nullptr) return {};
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
        if (only == nullptr) return {};
        if (only->next == nullptr &&
            (only->type == XML_TEXT_NODE || only->type == XML_CDATA_SECTION_NODE))
            return text::toUtf16(only->content != nullptr ? cstr(only->content) : "");
    }
    return text::toUtf16(textUtf8());
}

long Node::line() const {
    return node_ != nullptr ? xmlGetLineNo(node_) : 0;
}

// ---- Document --------------------------------------------------------------------------------

Document Document::open(const std::string& utf8Path) {
    const std::string data = readWholeFile(utf8Path);
    return parse(data, utf8Path);
}

Document Document::parse(std::string_view bytes, const std::string& name) {
    initOnce();
    if (bytes.size() > kMaxDocumentBytes)
        throw Error("File \"" + name + "\" is " + std::to_string(bytes.size()) +
                    " bytes, past the limit of " + budgetText(kMaxDocumentBytes) +
                    " for an XML document");

    ErrorCollector errors;
    errors.name = name;
    ThreadErrorRoute route(&errors);

    std::unique_ptr<xmlParserCtxt, CtxtDeleter> ctxt(xmlNewParserCtxt());
    if (!ctxt) throw Error(name + ": out of memory creating the XML parser");
    ctxt->_private = &errors;
    if (ctxt->sax != nullptr) {
        ctxt->sax->serror = collectCtxtError;
        ctxt->sax->error = nullptr;
        ctxt->sax->warning = nullptr;
    }

    // No network, no DTD loading, no entity substitution into the tree and libxml2's default
    // amplification limits: a document can neither reach out nor blow up.
    // COMPACT keeps short texts inside their nodes; the tree is never modified afterwards.
    const int options = XML_PARSE_NONET | XML_PARSE_BIG_LINES | XML_PARSE_COMPACT;
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt.get(), bytes.data(), static_cast<int>(bytes.size()),
                                      name.c_str(), nullptr, options);
    if (doc == nullptr) {
        std::string msg = !errors.firstFatal.empty()   ? errors.firstFatal
                          : !errors.firstError.empty() ? errors.firstError
                                                       : name + ": the XML document is malformed";
        throw Error(msg);
    }
    std::shared_ptr<_xmlDoc> owner(doc, xmlFreeDoc);
    const xmlNode* root = xmlDocGetRootElement(doc);
    if (root == nullptr) throw Error(name + ": the document has no root element");
    if (declaresEntities(doc)) {
        ExpansionMeter meter;
        meter.addElement(root);
        if (meter.over())
            throw Error(name + ": entity references expand to more than " +
                        budgetText(kMaxExpandedTextBytes) + " of text");
    }
    return Document(std::move(owner));
}

Node Document::root() const {
    if (!doc_) return {};
    return Node(doc_, xmlDocGetRootElement(doc_.get()));
}

}  // namespace parlan::dom::reference
