#ifndef PARLAN_TESTS_PLATFORM_XML_DOM_REFERENCE_H
#define PARLAN_TESTS_PLATFORM_XML_DOM_REFERENCE_H

// The document tree of the XML layer read straight from libxml2's own tree, behind the interface
// of platform/xml/dom.h: the differential tests hold the compact tree against it.

#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xml/dom.h"

// libxml2's node type, kept opaque so that users of this header need no libxml2 headers.
struct _xmlNode;
struct _xmlDoc;

namespace parlan::dom::reference {

// Every member answers as the member of the same name of platform/xml/dom.h does; only what the
// differential tests ask of both trees is here.

class Node;

class ChildRange {
public:
    // A forward iterator whose values are the nodes themselves.
    class iterator {
    public:
        using value_type = Node;
        using reference = Node;
        using pointer = void;
        using difference_type = std::ptrdiff_t;
        using iterator_category = std::forward_iterator_tag;

        iterator() = default;
        iterator& operator++();
        Node operator*() const;
        iterator operator++(int) {
            const iterator was = *this;
            operator++();
            return was;
        }
        friend bool operator==(const iterator& a, const iterator& b) { return a.at_ == b.at_; }

    private:
        friend class ChildRange;
        iterator(const ChildRange* range, _xmlNode* at) : range_(range), at_(at) {}
        const ChildRange* range_ = nullptr;
        _xmlNode* at_ = nullptr;
    };

    bool empty() const { return !(begin() != end()); }
    std::size_t size() const;
    iterator end() const { return {}; }
    iterator begin() const;

private:
    friend class Node;
    ChildRange(std::shared_ptr<_xmlDoc> doc, _xmlNode* parent, bool elementsOnly)
        : doc_(std::move(doc)), parent_(parent), elementsOnly_(elementsOnly) {}
    std::shared_ptr<_xmlDoc> doc_;
    _xmlNode* parent_ = nullptr;
    bool elementsOnly_ = false;
};

// A node holds its document, which lives as long as any of its nodes does.
class Node {
public:
    Node() = default;
    explicit operator bool() const { return node_ != nullptr; }
    bool operator==(const Node& other) const { return node_ == other.node_; }

    std::u16string text() const;
    std::string textUtf8() const;

    bool hasAttribute(std::string_view utf8Name) const;
    std::optional<std::u16string> attribute(std::string_view utf8Name) const;
    std::vector<std::string> attributeNames() const;

    Node child(std::u16string_view name) const;
    Node child(std::string_view utf8Name) const;
    Node findChild(std::string_view utf8Name) const;
    ChildRange elements() const { return {doc_, node_, true}; }
    ChildRange childNodes() const { return {doc_, node_, false}; }

    long line() const;
    bool hasName(std::string_view utf8Name) const;
    std::string name() const;
    bool isElement() const { return kind() == NodeKind::Element; }
    NodeKind kind() const;

private:
    friend class Document;
    friend class ChildRange;
    Node(std::shared_ptr<_xmlDoc> doc, _xmlNode* node) : doc_(std::move(doc)), node_(node) {}

    std::shared_ptr<_xmlDoc> doc_;
    _xmlNode* node_ = nullptr;
};

// The document owns libxml2's tree, freed with the last copy of it or node of it.
class Document {
public:
    Document() = default;
    static Document open(const std::string& utf8Path);
    static Document parse(std::string_view bytes, const std::string& name = "(memory)");

    explicit operator bool() const { return doc_ != nullptr; }
    Node root() const;

private:
    explicit Document(std::shared_ptr<_xmlDoc> doc) : doc_(std::move(doc)) {}
    std::shared_ptr<_xmlDoc> doc_;
};

}  // namespace parlan::dom::reference

#endif
