// The pieces every parse through libxml2 shares: set-up, error collection and the expansion
// budget.
#include "platform/xml/libxml_parse.h"

#include <libxml/SAX2.h>
#include <libxml/hash.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string_view>

namespace parlan::dom::libxml {

namespace {

// Installed by initParser as the process-wide external entity loader. Since it answers no input
// for every URL and id, the parser reads no external entity or external subset from anywhere.
xmlParserInputPtr refuseExternalEntity(const char* /*url*/, const char* /*id*/,
                                       xmlParserCtxtPtr /*ctxt*/) {
    return nullptr;
}

// The structured-error callback that ThreadErrorRoute installs. Its data is the ErrorCollector
// given there, so that collector must outlive the route.
void collectError(void* data, xmlErrorPtr err) {
    static_cast<ErrorCollector*>(data)->take(err);
}

// Called once the internal subset has been read, before the root element.
void externalSubsetWithoutDefaults(void* ctx, const xmlChar* name, const xmlChar* externalId,
                                   const xmlChar* systemId) {
    // The default SAX2 handling runs first so the subset is processed as usual. By then
    // attsDefault holds every default the internal subset declared, and clearing it here, before
    // the root element, leaves nothing to compare each element against.
    xmlSAX2ExternalSubset(ctx, name, externalId, systemId);
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    // No table exists when the document declares no attribute defaults.
    if (ctxt->attsDefault != nullptr) {
        // As libxml2 frees them with the context.
        xmlHashFree(ctxt->attsDefault, xmlHashDefaultDeallocator);
        // Without this the context would free the table a second time when it is itself freed.
        ctxt->attsDefault = nullptr;
    }
}

}  // namespace

void initParser() {
    // call_once runs the set-up exactly once, even when several threads start parses together, and
    // later calls return at once.
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(refuseExternalEntity);
    });
}

std::string budgetText(std::size_t bytes) {
    // Shifting by 20 divides by 1 MiB, rounding down: 67108864 gives "64 MiB", and 1572864 (1.5
    // MiB) gives "1 MiB".
    return std::to_string(bytes >> 20) + " MiB";
}

void ErrorCollector::take(const xmlError* err) {
    // Warnings rank below XML_ERR_ERROR and are dropped, as is a null error.
    if (err == nullptr || err->level < XML_ERR_ERROR) return;
    std::string msg = err->message != nullptr ? err->message : "unknown XML error";
    // The parser's own limits end with advice to pass it an option, which nobody reading a
    // definition can act on: the advice goes, and the depth limit is named in plain words.
    if (const std::size_t advice = msg.find("use XML_PARSE_HUGE"); advice != std::string::npos)
        msg.erase(advice);
    // Erasing from the advice to the end leaves its lead-in behind, so line breaks, blanks and
    // commas are trimmed from the end: "... exceeded, use XML_PARSE_HUGE" is cut to "... exceeded,
    // " and then to "... exceeded".
    while (!msg.empty() &&
           (msg.back() == '\n' || msg.back() == '\r' || msg.back() == ' ' || msg.back() == ','))
        msg.pop_back();
    // The number is kept as the parser wrote it: "Excessive depth in document: 256" becomes
    // "Elements nest deeper than the limit of 256 levels".
    if (constexpr std::string_view depth = "Excessive depth in document: "; msg.starts_with(depth))
        msg = "Elements nest deeper than the limit of " + msg.substr(depth.size()) + " levels";
    const std::string file = err->file != nullptr ? std::string(err->file) : name;
    std::string text = file;
    if (err->line > 0) text += ":" + std::to_string(err->line);
    text += ": " + msg;
    const Found found{text, file, std::max(err->line, 0), msg};
    // Only the first error of each kind is kept. An empty text means "none yet", which holds
    // because a kept text always contains at least ": ".
    if (firstError.text.empty()) firstError = found;
    if (err->level == XML_ERR_FATAL && firstFatal.text.empty()) firstFatal = found;
}

ParseError ErrorCollector::failure() const {
    // The fatal error is preferred, since it is the one that stopped the parse.
    const Found& found = !firstFatal.text.empty() ? firstFatal : firstError;
    if (!found.text.empty()) return ParseError(found.text, found.file, found.line, found.reason);
    return ParseError(name + ": the XML document is malformed", name, 0,
                      "the XML document is malformed");
}

std::unique_ptr<xmlParserCtxt, CtxtDeleter> newParserContext(const std::string& name, void* owner,
                                                             xmlStructuredErrorFunc onError) {
    std::unique_ptr<xmlParserCtxt, CtxtDeleter> ctxt(xmlNewParserCtxt());
    if (!ctxt) throw Error(name + ": out of memory creating the XML parser");
    ctxt->_private = owner;
    if (ctxt->sax != nullptr) {
        // With the plain error and warning handlers cleared, serror is the only route left, so
        // nothing is printed to stderr.
        ctxt->sax->serror = onError;
        ctxt->sax->error = nullptr;
        ctxt->sax->warning = nullptr;
    }
    return ctxt;
}

ThreadErrorRoute::ThreadErrorRoute(ErrorCollector* collector)
    : previous_(xmlStructuredError), previousContext_(xmlStructuredErrorContext) {
    // The thread's current handler and its context are saved first so the destructor can restore
    // them. Routes nested on one thread therefore unwind in reverse order.
    xmlSetStructuredErrorFunc(collector, collectError);
}

ThreadErrorRoute::~ThreadErrorRoute() {
    xmlSetStructuredErrorFunc(previousContext_, previous_);
}

void dropAttributeDefaults(xmlParserCtxt* ctxt) {
    if (ctxt->sax != nullptr) ctxt->sax->externalSubset = externalSubsetWithoutDefaults;
}

FdCloser::~FdCloser() {
    // A descriptor of -1, as openDocumentFile leaves it after handing its file over, is not
    // closed.
    if (fd >= 0) ::close(fd);
}

void ExpansionMeter::addElement(const xmlNode* element) {
    for (const xmlAttr* a = element->properties; a != nullptr && !over(); a = a->next)
        addReferences(a->children);
    addReferences(element->children);
}

void ExpansionMeter::addReferences(const xmlNode* first) {
    // Plain text costs nothing here. The walk descends only into child elements, and each
    // reference adds its entity's size, measured from depth 1.
    for (const xmlNode* n = first; n != nullptr && !over(); n = n->next) {
        if (n->type == XML_ELEMENT_NODE) addElement(n);
        // In libxml2's tree a reference node's children point at the entity declaration, which is
        // what entitySize takes.
        if (n->type == XML_ENTITY_REF_NODE) add(entitySize(n->children, 1));
    }
}

void ExpansionMeter::add(std::size_t bytes) {
    // Saturates at one past the budget, so total_ can never wrap and over() stays true once it
    // turns true.
    total_ = std::min(total_ + bytes, kMaxExpandedTextBytes + 1);
}

std::size_t ExpansionMeter::entitySize(const xmlNode* decl, int depth) {
    // A null or non-declaration node, or a chain of references deeper than kMaxEntityDepth, adds
    // nothing.
    if (decl == nullptr || decl->type != XML_ENTITY_DECL || depth > kMaxEntityDepth) return 0;
    const auto known = sizes_.find(decl);
    // Each declaration is measured once. If a references b ten times and b holds 10 bytes, b is
    // walked once and a sizes to 100; every further reference to a then reads 100 from the map.
    if (known != sizes_.end()) return known->second;
    const std::size_t size = listSize(decl->children, depth);
    sizes_.emplace(decl, size);
    return size;
}

std::size_t ExpansionMeter::listSize(const xmlNode* first, int depth) {
    std::size_t size = 0;
    // The walk stops once the running size is past the budget, so a huge expansion is never walked
    // in full.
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

bool declaresEntities(const xmlDoc* doc) {
    return doc->intSubset != nullptr && doc->intSubset->entities != nullptr;
}

void checkExpansion(const xmlDoc* doc, const xmlNode* root, const std::string& name) {
    if (!declaresEntities(doc)) return;
    ExpansionMeter meter;
    meter.addElement(root);
    if (meter.over())
        throw Error(name + ": entity references expand to more than " +
                    budgetText(kMaxExpandedTextBytes) + " of text");
}

std::string documentTooLarge(const std::string& name, std::uint64_t bytes) {
    return "File \"" + name + "\" is " + std::to_string(bytes) + " bytes, past the limit of " +
           budgetText(kMaxDocumentBytes) + " for an XML document";
}

int openDocumentFile(const std::string& path, std::uint64_t& size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Error("Cannot open file \"" + path + "\": " + std::strerror(errno));
    FdCloser closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw Error("Cannot read file \"" + path + "\": " + std::strerror(errno));
    // Directories, pipes and devices are refused, because their st_size gives no length of content
    // to check.
    if (!S_ISREG(st.st_mode)) throw Error("File \"" + path + "\" is not a regular file");
    size = static_cast<std::uint64_t>(st.st_size);
    if (size > kMaxDocumentBytes) throw Error(documentTooLarge(path, size));
    // Disarms the closer so the returned descriptor stays open.
    closer.fd = -1;  // the caller's now
    return fd;
}

}  // namespace parlan::dom::libxml
