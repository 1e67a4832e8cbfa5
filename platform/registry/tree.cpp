// The registry's keys and values in memory: lookups by case-blind path, typed values, and the
// edits a write applies.
#include "platform/registry/tree.h"

#include <algorithm>
#include <utility>

#include "platform/registry/names.h"

namespace parlan::registry {

namespace {

// Every path error goes through here, so its message quotes the whole path that was given, not
// just the bad name.
[[noreturn]] void badPath(std::string_view path, std::string_view why) {
    throw RegistryError("invalid key path \"" + std::string(path) + "\": " + std::string(why));
}

// Names come from splitPath and so hold no backslash. An empty name, which two backslashes in a
// row produce, is refused here, as are bytes below 0x20, DEL and text that is not well-formed
// UTF-8.
void checkKeyName(std::string_view path, std::string_view name) {
    if (name.empty()) badPath(path, "empty key name");
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) badPath(path, "key name with a control character");
    }
    if (!detail::isUtf8(name)) badPath(path, "key name that is not UTF-8");
}

// Splits a path into key names. The root is reached with an empty path, and callers may
// begin a path with "\", as a path from the root is often written.
std::vector<std::string_view> splitPath(std::string_view path) {
    std::string_view rest = path;
    if (rest.starts_with('\\')) rest.remove_prefix(1);
    if (rest.ends_with('\\')) rest.remove_suffix(1);
    std::vector<std::string_view> names;
    // An empty path, or a lone backslash, names the root and yields no names.
    if (rest.empty()) return names;
    while (true) {
        const std::size_t cut = rest.find('\\');
        const std::string_view name = rest.substr(0, cut);
        checkKeyName(path, name);
        names.push_back(name);
        // The depth is checked as each name is added, so a path deeper than kMaxKeyDepth fails as
        // soon as one name too many appears, before the rest of the path is examined.
        if (names.size() > kMaxKeyDepth) {
            badPath(path, "more than " + std::to_string(kMaxKeyDepth) + " levels");
        }
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 1);
    }
    return names;
}

}  // namespace

std::string_view rootName(Root root) {
    switch (root) {
        case Root::CurrentUser:
            return "HKEY_CURRENT_USER";
        case Root::ClassesRoot:
            return "HKEY_CLASSES_ROOT";
    }
    // Reached only for a value outside the named roots, such as one made by a cast.
    throw RegistryError("unknown registry root " + std::to_string(static_cast<int>(root)));
}

Tree::Tree() : root_(std::make_unique<Node>()) {}
Tree::~Tree() = default;
Tree::Tree(Tree&&) noexcept = default;
Tree& Tree::operator=(Tree&&) noexcept = default;

const Value* Tree::Node::value(std::string_view valueName) const {
    // valueIndex maps each name's match form to the value's position in values; values keeps the
    // order in which names were first stored.
    const auto it = valueIndex.find(detail::matchForm(valueName));
    return it == valueIndex.end() ? nullptr : &values[it->second];
}

bool Tree::Node::erase(std::string_view valueName) {
    const auto it = valueIndex.find(detail::matchForm(valueName));
    if (it == valueIndex.end()) return false;
    const std::size_t gone = it->second;
    values.erase(values.begin() + static_cast<std::ptrdiff_t>(gone));
    valueIndex.erase(it);
    // Erasing from values moves every later value down one place, so each index above the removed
    // one is lowered to match: removing position 1 of three turns index 2 into 1.
    for (auto& [key, position] : valueIndex) {
        if (position > gone) --position;
    }
    return true;
}

const Tree::Node* Tree::find(std::string_view path) const {
    const Node* node = root_.get();
    for (const std::string_view name : splitPath(path)) {
        const auto it = node->subkeys.find(detail::matchForm(name));
        if (it == node->subkeys.end()) return nullptr;
        node = it->second.get();
    }
    return node;
}

Tree::Node* Tree::find(std::string_view path) {
    // The const overload does the walk; casting its result back is sound because this object is
    // not const.
    return const_cast<Node*>(std::as_const(*this).find(path));
}

Tree::Node& Tree::makeBelow(Node& node, std::string_view name) {
    // Subkeys are keyed by match form but keep the spelling used first. A spelling that differs
    // only in case finds the existing node and changes nothing, and revision_ moves only when a
    // node is really added.
    auto [it, inserted] = node.subkeys.try_emplace(detail::matchForm(name));
    if (inserted) {
        it->second = std::make_unique<Node>();
        it->second->name = std::string(name);
        ++revision_;
    }
    return *it->second;
}

Tree::Node& Tree::make(std::string_view path) {
    Node* node = root_.get();
    for (const std::string_view name : splitPath(path)) node = &makeBelow(*node, name);
    return *node;
}

void Tree::store(Node& node, std::string_view name, Value::Data data) {
    // A new name is given the index values.size(), which is the slot push_back fills next, so
    // valueIndex and values stay in step.
    auto [it, inserted] = node.valueIndex.try_emplace(detail::matchForm(name), node.values.size());
    if (inserted) {
        node.values.push_back(Value{std::string(name), std::move(data)});
        ++revision_;
        return;
    }
    // An existing value keeps the case of its name when it is overwritten: names match without
    // regard to case, so the first spelling stays the one listed.
    Value& value = node.values[it->second];
    // Storing equal data leaves revision_ alone, so an edit that writes back the same value counts
    // as no change and editRoot writes no file.
    if (value.data != data) {
        value.data = std::move(data);
        ++revision_;
    }
}

bool Tree::exists(std::string_view path) const {
    return find(path) != nullptr;
}

void Tree::createKey(std::string_view path) {
    make(path);
}

bool Tree::deleteKey(std::string_view path) {
    // Walks to the parent by match form without creating anything, and erasing the child's entry
    // frees its whole subtree. Deleting the root throws instead of returning false.
    const std::vector<std::string_view> names = splitPath(path);
    if (names.empty()) throw RegistryError("the root key cannot be deleted");
    Node* parent = root_.get();
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        const auto it = parent->subkeys.find(detail::matchForm(names[i]));
        if (it == parent->subkeys.end()) return false;
        parent = it->second.get();
    }
    if (parent->subkeys.erase(detail::matchForm(names.back())) == 0) return false;
    ++revision_;
    return true;
}

std::vector<std::string> Tree::subkeyNames(std::string_view path) const {
    std::vector<std::string> names;
    if (const Node* node = find(path)) {
        names.reserve(node->subkeys.size());
        // Each subkey is listed in the spelling stored when it was made, not in its match form.
        for (const auto& [key, child] : node->subkeys) names.push_back(child->name);
    }
    return names;
}

std::vector<std::string> Tree::valueNames(std::string_view path) const {
    std::vector<std::string> names;
    if (const Node* node = find(path)) {
        names.reserve(node->values.size());
        for (const Value& value : node->values) names.push_back(value.name);
    }
    return names;
}

std::optional<ValueType> Tree::valueType(std::string_view path, std::string_view name) const {
    const Node* node = find(path);
    if (node == nullptr) return std::nullopt;
    const Value* value = node->value(name);
    if (value == nullptr) return std::nullopt;
    return value->type();
}

namespace {

template <typename T, typename Node>
std::optional<T> readAs(const Node* node, std::string_view name) {
    if (node == nullptr) return std::nullopt;
    const Value* value = node->value(name);
    if (value == nullptr) return std::nullopt;
    if (const T* data = std::get_if<T>(&value->data)) return *data;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> Tree::readString(std::string_view path, std::string_view name) const {
    return readAs<std::string>(find(path), name);
}

std::optional<std::uint32_t> Tree::readDword(std::string_view path, std::string_view name) const {
    return readAs<std::uint32_t>(find(path), name);
}

std::optional<std::vector<std::uint8_t>> Tree::readBinary(std::string_view path,
                                                          std::string_view name) const {
    return readAs<std::vector<std::uint8_t>>(find(path), name);
}

void Tree::writeString(std::string_view path, std::string_view name, std::string_view value) {
    store(make(path), name, std::string(value));
}

void Tree::writeDword(std::string_view path, std::string_view name, std::uint32_t value) {
    store(make(path), name, value);
}

void Tree::writeBinary(std::string_view path, std::string_view name,
                       std::span<const std::uint8_t> value) {
    store(make(path), name, std::vector<std::uint8_t>(value.begin(), value.end()));
}

bool Tree::deleteValue(std::string_view path, std::string_view name) {
    Node* node = find(path);
    if (node == nullptr || !node->erase(name)) return false;
    ++revision_;
    return true;
}

void Tree::forEachKey(
    const std::function<void(std::string_view path, std::span<const Value> values)>& visit) const {
    std::string path;
    // path grows by one name on the way down and is cut back to mark on the way up, so each visit
    // sees its key's full backslash-joined path in stored spelling. The root is visited first with
    // an empty path, and each key comes before its subkeys.
    const std::function<void(const Node&)> walk = [&](const Node& node) {
        visit(path, node.values);
        for (const auto& [key, child] : node.subkeys) {
            const std::size_t mark = path.size();
            if (!path.empty()) path.push_back('\\');
            path += child->name;
            walk(*child);
            path.resize(mark);
        }
    };
    walk(*root_);
}

namespace {

template <typename Node>
bool sameNodes(const Node& a, const Node& b) {
    // Stored names and values are compared in order, so trees that differ only in the case of a
    // name, or in the order of values, are not equal.
    if (a.name != b.name || a.values != b.values || a.subkeys.size() != b.subkeys.size()) {
        return false;
    }
    return std::equal(a.subkeys.begin(), a.subkeys.end(), b.subkeys.begin(),
                      [](const auto& x, const auto& y) {
                          // Subkeys are paired in iteration order; each pair needs the same
                          // match-form key and equal subtrees.
                          return x.first == y.first && sameNodes(*x.second, *y.second);
                      });
}

}  // namespace

bool operator==(const Tree& a, const Tree& b) {
    return sameNodes(*a.root_, *b.root_);
}

}  // namespace parlan::registry
