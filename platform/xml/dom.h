#ifndef PARLAN_PLATFORM_XML_DOM_H
#define PARLAN_PLATFORM_XML_DOM_H

// The parsed XML document the engines read: a compact immutable tree, and its budgets.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace parlan::dom {

namespace detail {
// The parsed document: every node in one array, every text in one pool (dom.cpp).
class Tree;
struct Attribute;
using TreePtr = std::shared_ptr<const Tree>;
// Index of "no node" in a tree's node array.
inline constexpr std::uint32_t kNoNode = 0xFFFFFFFFu;
}  // namespace detail

/// Failure of the XML layer: unreadable or malformed documents and missing named children.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A document that is not well-formed XML; the message names the file, the line and the
/// parser's reason, which are also given one by one for callers that word it for their users.
class ParseError : public Error {
public:
    ParseError(const std::string& message, std::string file, int line, std::string reason)
        : Error(message), file_(std::move(file)), line_(line), reason_(std::move(reason)) {}
    const std::string& file() const { return file_; }
    /// The line the parser stopped at; 0 when it named none.
    int line() const { return line_; }
    const std::string& reason() const { return reason_; }

private:
    std::string file_;
    int line_;
    std::string reason_;
};

/// Kinds of node that a document tree holds; everything libxml2 knows beyond these is `Other`.
enum class NodeKind {
    Element,
    Text,
    CData,
    Comment,
    ProcessingInstruction,
    EntityReference,
    Other
};

class Node;

/// An attribute that `Node::findAttributes` found, or none; valid while its document is held.
class AttributeValue {
public:
    AttributeValue() = default;
    explicit operator bool() const { return attribute_ != nullptr; }
    /// Appends the value in UTF-16 to out; nothing for no attribute.
    void appendTo(std::u16string& out) const;
    /// The value in UTF-8: a view of the document's text, or of `expanded` for a value built
    /// from entity references; empty for no attribute.
    std::string_view utf8(std::string& expanded) const;

private:
    friend class Node;
    AttributeValue(const detail::Tree* tree, const detail::Attribute* attribute)
        : tree_(tree), attribute_(attribute) {}
    const detail::Tree* tree_ = nullptr;
    const detail::Attribute* attribute_ = nullptr;
};

/// Attribute names that a reader asks of many elements of one document, matched once to the
/// names the document holds: each element's attributes are then found in one pass over them,
/// without comparing any text. Asked of an element of another document, the names are looked
/// up one by one and the answers are the same.
class AttributeNames {
public:
    /// `names` (distinct, UTF-8) must outlive this object.
    AttributeNames(const Node& ofDocument, std::initializer_list<std::string_view> names);
    std::size_t size() const { return names_.size(); }

private:
    friend class Node;
    detail::TreePtr doc_;
    std::vector<std::string_view> names_;
    // By the document's number of a name: its position in names_ plus one, 0 for none.
    std::vector<std::uint32_t> positions_;
};

/// Forward range over the children of a node, optionally only its elements.
class ChildRange {
public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Node;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Node;

        iterator() = default;
        Node operator*() const;
        iterator& operator++();
        iterator operator++(int) {
            iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const iterator& other) const { return index_ == other.index_; }

    private:
        friend class ChildRange;
        iterator(const detail::TreePtr* doc, std::uint32_t index, bool elementsOnly)
            : doc_(doc), index_(index), elementsOnly_(elementsOnly) {}
        const detail::TreePtr* doc_ = nullptr;
        std::uint32_t index_ = detail::kNoNode;
        bool elementsOnly_ = false;
    };

    iterator begin() const;
    iterator end() const { return {}; }
    /// Number of nodes in the range (walks the children).
    std::size_t size() const;
    bool empty() const { return begin() == end(); }

private:
    friend class Node;
    ChildRange(detail::TreePtr doc, std::uint32_t parent, bool elementsOnly)
        : doc_(std::move(doc)), parent_(parent), elementsOnly_(elementsOnly) {}
    detail::TreePtr doc_;
    std::uint32_t parent_ = detail::kNoNode;
    bool elementsOnly_ = false;
};

/// A node of a parsed document; it shares ownership of its document, so the tree stays valid
/// for as long as any node of it is held.
class Node {
public:
    /// The null node, which stands for "no node".
    Node() = default;

    explicit operator bool() const { return index_ != detail::kNoNode; }
    bool operator==(const Node& other) const {
        return index_ == other.index_ && doc_ == other.doc_;
    }

    /// The kind of this node.
    NodeKind kind() const;
    /// True for an element node.
    bool isElement() const { return kind() == NodeKind::Element; }

    /// The qualified name (prefix:local when the node has a namespace prefix) in UTF-8.
    std::string name() const;
    /// True when the qualified name equals `utf8Name` exactly (byte for byte, case-sensitive).
    bool hasName(std::string_view utf8Name) const;

    /// Every child node in document order, whatever its kind.
    /// An entity reference has none: its replacement is read through `text`.
    ChildRange childNodes() const { return {doc_, index_, false}; }
    /// The element children in document order.
    ChildRange elements() const { return {doc_, index_, true}; }

    /// The first element child of exactly that name, or the null node.
    Node findChild(std::string_view utf8Name) const;
    /// The first element child of exactly that name; fails with "Node "%s" not found".
    Node child(std::string_view utf8Name) const;
    /// UTF-16 spelling of `child` for names that come from the document itself.
    Node child(std::u16string_view name) const;

    /// True when the element carries an attribute of exactly that qualified name.
    bool hasAttribute(std::string_view utf8Name) const;
    /// The attribute's value in UTF-16, or nothing when the element lacks it.
    std::optional<std::u16string> attribute(std::string_view utf8Name) const;
    /// Appends the attribute's value in UTF-16 to out; false, with out unchanged, when the
    /// element lacks it. Spares a loader that builds one line from many values a string each.
    bool appendAttribute(std::string_view utf8Name, std::u16string& out) const;
    /// The element's attributes of `names` in one pass: `found[k]` is the one named k-th in
    /// `names`, none when the element lacks it (or is no element). Positions past `found` are
    /// not looked for.
    void findAttributes(const AttributeNames& names, std::span<AttributeValue> found) const;
    /// The qualified names of the element's attributes in document order.
    std::vector<std::string> attributeNames() const;

    /// Text content: the text and CDATA of the node and all its descendants, in document order;
    /// comments and processing instructions contribute nothing.
    std::u16string text() const;
    /// Appends `text()` to out.
    void appendText(std::u16string& out) const;
    /// The same text in UTF-8.
    std::string textUtf8() const;

    /// Line of the node in its document (1-based), 0 when unknown.
    long line() const;

private:
    friend class Document;
    friend class ChildRange;
    friend class AttributeNames;
    Node(detail::TreePtr doc, std::uint32_t index) : doc_(std::move(doc)), index_(index) {}

    detail::TreePtr doc_;
    std::uint32_t index_ = detail::kNoNode;
};

/// A parsed XML document. Copies share the tree; it is freed with the last document or node
/// that refers to it. The tree is immutable, so any number of threads may read it at once.
class Document {
public:
    /// Reads and parses the file at `utf8Path`; a missing file or an XML error fails with the
    /// parser's message naming the file and line.
    static Document open(const std::string& utf8Path);
    /// Parses a document held in memory; `name` stands for the file name in messages.
    static Document parse(std::string_view bytes, const std::string& name = "(memory)");

    /// The empty document, with no root element.
    Document() = default;

    /// The root element; the null node for the empty document.
    Node root() const;
    /// True when a document is held.
    explicit operator bool() const { return doc_ != nullptr; }

private:
    explicit Document(detail::TreePtr doc) : doc_(std::move(doc)) {}
    detail::TreePtr doc_;
};

/// Maximum document size in bytes that `open` and `parse` accept: the largest real language
/// definition is a few MB, and a file past this is refused before any of it is read.
inline constexpr std::size_t kMaxDocumentBytes = std::size_t{64} << 20;
/// Maximum text that entity references add to a document when expanded, summed over every
/// reference: real definitions use entities for short repeated pieces, and a document past this
/// is refused at load, before any reader copies the expansion.
inline constexpr std::size_t kMaxExpandedTextBytes = std::size_t{64} << 20;
/// Maximum number of attributes that one element of a document may carry: real definitions use
/// a handful, and the parser's duplicate check costs the square of the number, so an element
/// past this is refused, naming its line, before the parser reads the rest of it.
inline constexpr std::size_t kMaxAttributesPerElement = 256;

}  // namespace parlan::dom

#endif
