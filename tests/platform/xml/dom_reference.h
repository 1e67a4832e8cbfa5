#ifndef PARLAN_TESTS_PLATFORM_XML_DOM_REFERENCE_H
#define PARLAN_TESTS_PLATFORM_XML_DOM_REFERENCE_H

#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xml/dom.h"

// The document tree of the XML layer as it was first built: libxml2's own tree behind the same
// interface. The differential tests hold the compact tree of platform/xml/dom.h against it.

// libxml2's node type, kept opaque so that users of this header need no libxml2 headers.
struct _xmlNode;
struct _xmlDoc;

namespace parlan::dom::reference {

class Node;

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
        bool operator==(const iterator& other) const { return node_ == other.node_; }

    private:
        friend class ChildRange;
        iterator(const std::shared_ptr<_xmlDoc>* doc, _xmlNode* node, bool elementsOnly)
            : doc_(doc), node_(node), elementsOnly_(elementsOnly) {}
        const std::shared_ptr<_xmlDoc>* doc_ = nullptr;
        _xmlNode* node_ = nullptr;
        bool elementsOnly_ = false;
    };

    iterator begin() const;
    iterator end() const { return {}; }
    /// Number of nodes in the range (walks the children).
    std::size_t size() const;
    bool empty() const { return begin() == end(); }

private:
    friend class Node;
    ChildRange(std::shared_ptr<_xmlDoc> doc, _xmlNode* parent, bool elementsOnly)
        : doc_(std::move(doc)), parent_(parent), elementsOnly_(elementsOnly) {}
    std::shared_ptr<_xmlDoc> doc_;
    _xmlNode* parent_ = nullptr;
    bool elementsOnly_ = false;
};

/// A node of a parsed document; it shares ownership of its document, so the tree stays valid
/// for as long as any node of it is held.
class Node {
public:
    /// The null node, which stands for "no node".
    Node() = default;

    explicit operator bool() const { return node_ != nullptr; }
    bool operator==(const Node& other) const { return node_ == other.node_; }

    /// The kind of this node.
    NodeKind kind() const;
    /// True for an element node.
    bool isElement() const { return kind() == NodeKind::Element; }

    /// The qualified name (prefix:local when the node has a namespace prefix) in UTF-8.
    std::string name() const;
    /// True when the qualified name equals `utf8Name` exactly (byte for byte, case-sensitive).
    bool hasName(std::string_view utf8Name) const;

    /// Every child node in document order, whatever its kind.
    ChildRange childNodes() const { return {doc_, node_, false}; }
    /// The element children in document order.
    ChildRange elements() const { return {doc_, node_, true}; }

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
    /// The qualified names of the element's attributes in document order.
    std::vector<std::string> attributeNames() const;

    /// Text content: the text and CDATA of the node and all its descendants, in document order;
    /// comments and processing instructions contribute nothing.
    std::u16string text() const;
    /// The same text in UTF-8.
    std::string textUtf8() const;

    /// Line of the node in its document (1-based), 0 when unknown.
    long line() const;

private:
    friend class Document;
    friend class ChildRange;
    Node(std::shared_ptr<_xmlDoc> doc, _xmlNode* node) : doc_(std::move(doc)), node_(node) {}

    std::shared_ptr<_xmlDoc> doc_;
    _xmlNode* node_ = nullptr;
};

/// A parsed XML document. Copies share the tree; it is freed with the last document or node
/// that refers to it.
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
    explicit Document(std::shared_ptr<_xmlDoc> doc) : doc_(std::move(doc)) {}
    std::shared_ptr<_xmlDoc> doc_;
};

}  // namespace parlan::dom::reference

#endif
