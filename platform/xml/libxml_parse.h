#ifndef PARLAN_PLATFORM_XML_LIBXML_PARSE_H
#define PARLAN_PLATFORM_XML_LIBXML_PARSE_H

// What every parse through libxml2 needs, whatever tree it fills: the parser set up to fetch
// nothing from outside the document, its diagnostics gathered into one message, and the budgets
// on the text that entity references expand to. The document tree of dom.h parses with these,
// and so does any other reader of the same documents, so that both refuse and report alike.

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/xml/dom.h"

namespace parlan::dom::libxml {

/// Entity references are expanded when text is read (an author may write &name; for a declared
/// internal entity). A loaded document's expansion is within kMaxExpandedTextBytes, so no text
/// can be longer than this; the cap is the second fence for an expansion done while reading.
inline constexpr std::size_t kMaxTextBytes = kMaxDocumentBytes + kMaxExpandedTextBytes;
/// Deepest nesting of entity references that text is expanded through.
inline constexpr int kMaxEntityDepth = 40;

/// Initialises libxml2 once for the process, with every external entity refused: language
/// definitions are self-contained, and nothing outside the file is ever fetched.
void initParser();

/// libxml2's text as the C string it is.
inline const char* cstr(const xmlChar* s) {
    return reinterpret_cast<const char*>(s);
}

/// A budget in the words of a message: "64 MiB".
std::string budgetText(std::size_t bytes);

struct CtxtDeleter {
    void operator()(xmlParserCtxt* c) const { xmlFreeParserCtxt(c); }
};

struct DocDeleter {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

/// Collects the parser's first error and first fatal error, so that the exception can name file,
/// line and cause without libxml2 writing to stderr.
struct ErrorCollector {
    /// One error, whole and in its parts.
    struct Found {
        std::string text;  ///< "file:line: reason"
        std::string file;
        int line = 0;  ///< 0 when the parser named none
        std::string reason;
    };
    Found firstError;
    Found firstFatal;
    std::string name;  ///< the document's name where the error names no file

    void take(const xmlError* err);
    /// The error of a failed parse: the first fatal error, else the first error, else a plain
    /// word that the document is malformed.
    ParseError failure() const;
};

/// A parser context whose diagnostics go to `onError` (a structured-error handler that finds its
/// collector through the context's _private, which is set to `owner`) and nowhere else. Throws
/// Error when libxml2 has no memory for it.
std::unique_ptr<xmlParserCtxt, CtxtDeleter> newParserContext(const std::string& name, void* owner,
                                                             xmlStructuredErrorFunc onError);

/// Routes this thread's libxml2 diagnostics to a collector for the length of one parse.
class ThreadErrorRoute {
public:
    explicit ThreadErrorRoute(ErrorCollector* collector);
    ~ThreadErrorRoute();
    ThreadErrorRoute(const ThreadErrorRoute&) = delete;
    ThreadErrorRoute& operator=(const ThreadErrorRoute&) = delete;

private:
    xmlStructuredErrorFunc previous_;
    void* previousContext_;
};

/// Makes the parser of `ctxt` forget the attribute defaults of a document type once its
/// declarations are read. Without the option that completes attributes, libxml2 leaves the
/// defaults out of its tree, yet it still compares every default of an element type with the
/// element's attributes at each use of the element: declared defaults would cost every element
/// the square of their number for nothing the tree shows. The documents read the same.
void dropAttributeDefaults(xmlParserCtxt* ctxt);

/// Closes a file descriptor at the end of its scope.
struct FdCloser {
    explicit FdCloser(int descriptor) : fd(descriptor) {}
    ~FdCloser();
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;
    int fd;
};

/// Sums the text that entity references add to a document when it is read, each entity
/// measured once. The sum stops growing past kMaxExpandedTextBytes, so neither the walk nor the
/// arithmetic can run away.
class ExpansionMeter {
public:
    /// Adds the expanded text of every reference in the element's attributes and content.
    void addElement(const xmlNode* element);
    /// True once the sum is past kMaxExpandedTextBytes.
    bool over() const { return total_ > kMaxExpandedTextBytes; }

private:
    void addReferences(const xmlNode* first);
    void add(std::size_t bytes);
    std::size_t entitySize(const xmlNode* decl, int depth);
    std::size_t listSize(const xmlNode* first, int depth);

    std::unordered_map<const xmlNode*, std::size_t> sizes_;
    std::size_t total_ = 0;
};

/// True when the document declares entities of its own: only then can it hold references to
/// expand.
bool declaresEntities(const xmlDoc* doc);

/// Throws Error when the entity references of the document below root expand to more than
/// kMaxExpandedTextBytes of text.
void checkExpansion(const xmlDoc* doc, const xmlNode* root, const std::string& name);

/// The message for a document of `bytes` bytes, past kMaxDocumentBytes.
std::string documentTooLarge(const std::string& name, std::uint64_t bytes);

/// Opens the document file at `path` for reading and answers its descriptor, which the caller
/// closes, with its size in `size`: only a regular file, and only within kMaxDocumentBytes, its
/// size checked before anything is read, so an oversized or sparse file costs nothing. Throws
/// Error naming the file and the cause otherwise.
int openDocumentFile(const std::string& path, std::uint64_t& size);

}  // namespace parlan::dom::libxml

#endif
