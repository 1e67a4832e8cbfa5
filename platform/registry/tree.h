#ifndef PARLAN_PLATFORM_REGISTRY_TREE_H
#define PARLAN_PLATFORM_REGISTRY_TREE_H

// The registry's key tree in memory: roots, key paths, values and their kinds.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace parlan::registry {

/// The registry roots the project uses.
enum class Root { CurrentUser, ClassesRoot };

/// The full name of a root ("HKEY_CURRENT_USER"), used for its file and in its sections.
std::string_view rootName(Root root);

/// The kinds of value a key can hold: REG_SZ, REG_DWORD and REG_BINARY.
enum class ValueType { String, Dword, Binary };

/// Every registry failure: a bad key path, an unreadable or malformed file, a failed write.
class RegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Most key levels a path may have: far more than any class registration needs, few enough
/// that no path can make a walk of the tree run deep.
inline constexpr std::size_t kMaxKeyDepth = 512;

/// One named value of a key; the default value of a key has the empty name.
struct Value {
    /// The alternatives are in the order of ValueType.
    using Data = std::variant<std::string, std::uint32_t, std::vector<std::uint8_t>>;

    std::string name;
    Data data;

    ValueType type() const { return static_cast<ValueType>(data.index()); }
    friend bool operator==(const Value&, const Value&) = default;
};

/// The keys and values of one root, held in memory.
///
/// Paths name keys from the root down, separated by "\" ("CLSID\{...}\InprocServer32"); one
/// leading and one trailing "\" are ignored and "" names the root itself. An empty key name
/// inside a path, a key name with a control character or invalid UTF-8, and a path deeper than
/// kMaxKeyDepth are refused with RegistryError. Key and value names match without regard to
/// case and keep the case they were created with. Subkeys enumerate in case-blind alphabetical
/// order, values in the order they were first written.
///
/// A moved-from tree may only be assigned to or destroyed.
class Tree {
public:
    Tree();
    ~Tree();
    Tree(Tree&&) noexcept;
    Tree& operator=(Tree&&) noexcept;
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    /// Whether the key exists.
    bool exists(std::string_view path) const;
    /// Creates the key and any missing parents; an existing key is left as it is.
    void createKey(std::string_view path);
    /// Removes the key with all its subkeys and values; false when there was no such key.
    bool deleteKey(std::string_view path);

    /// Names of the direct subkeys; empty when the key does not exist.
    std::vector<std::string> subkeyNames(std::string_view path) const;
    /// Names of the key's values; empty when the key does not exist.
    std::vector<std::string> valueNames(std::string_view path) const;
    /// The type of a value, or nothing when the key or the value is missing.
    std::optional<ValueType> valueType(std::string_view path, std::string_view name) const;

    /// A string value; nothing when missing or of another type.
    std::optional<std::string> readString(std::string_view path, std::string_view name) const;
    /// A DWORD value; nothing when missing or of another type.
    std::optional<std::uint32_t> readDword(std::string_view path, std::string_view name) const;
    /// A binary value; nothing when missing or of another type.
    std::optional<std::vector<std::uint8_t>> readBinary(std::string_view path,
                                                        std::string_view name) const;

    /// Stores a string value, creating the key path; replaces a value of any type.
    void writeString(std::string_view path, std::string_view name, std::string_view value);
    /// Stores a DWORD value, creating the key path; replaces a value of any type.
    void writeDword(std::string_view path, std::string_view name, std::uint32_t value);
    /// Stores a binary value, creating the key path; replaces a value of any type.
    void writeBinary(std::string_view path, std::string_view name,
                     std::span<const std::uint8_t> value);
    /// Removes a value; false when there was no such key or value.
    bool deleteValue(std::string_view path, std::string_view name);

    /// Visits every key, parents before subkeys, with its path ("" for the root) and values.
    void forEachKey(const std::function<void(std::string_view path, std::span<const Value> values)>&
                        visit) const;

    /// Counts the changes made so far, so a caller can tell whether anything needs saving.
    std::uint64_t revision() const noexcept { return revision_; }

    /// Same keys with the same names, values in the same order; revisions do not count.
    friend bool operator==(const Tree& a, const Tree& b);

private:
    struct Node {
        std::string name;
        // Keyed by the name's match form, which also gives the enumeration order.
        std::map<std::string, std::unique_ptr<Node>> subkeys;
        std::vector<Value> values;
        // Position in `values` by match form, so that large keys stay fast to fill and search.
        std::map<std::string, std::size_t, std::less<>> valueIndex;

        const Value* value(std::string_view valueName) const;
        bool erase(std::string_view valueName);
    };

    const Node* find(std::string_view path) const;
    Node* find(std::string_view path);
    Node& make(std::string_view path);
    Node& makeBelow(Node& node, std::string_view name);
    void store(Node& node, std::string_view name, Value::Data data);

    // The file reader fills nodes directly so a large file costs one walk per section.
    friend class TextParser;

    std::unique_ptr<Node> root_;
    std::uint64_t revision_ = 0;
};

}  // namespace parlan::registry

#endif
