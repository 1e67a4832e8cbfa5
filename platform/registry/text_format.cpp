// Reads and writes a registry root's text file, sections of keys with their values in the style
// of .reg files.
#include "platform/registry/text_format.h"

#include <array>
#include <cstdint>
#include <utility>

#include "platform/registry/names.h"

namespace parlan::registry {

namespace {

// Only spaces and tabs count as blanks for trim and skipBlanks; any other whitespace character
// stays part of the line.
constexpr std::string_view kBlank = " \t";
// A UTF-8 byte order mark, which parse removes once at the very start of the text so that a file
// saved with one still reads.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kDwordPrefix = "dword:";
constexpr std::string_view kBinaryPrefix = "hex:";
// Lower-case digits, so formatText always writes hex in lower case, while hexValue reads either
// case.
constexpr std::array<char, 16> kHexDigits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                             '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};

// Returns an empty view for a line made only of blanks; otherwise it cuts blanks from both ends,
// so " \tab \t" gives "ab".
std::string_view trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kBlank);
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(kBlank);
    return text.substr(first, last - first + 1);
}

// -1 marks a character that is not a hexadecimal digit; callers test for a negative result instead
// of checking the character first.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Compares the first name of a section with the root name, so a section such as
// "[hkey_current_user]" is still read into HKEY_CURRENT_USER.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return detail::matchForm(a) == detail::matchForm(b);
}

// Writes exactly two digits, high nibble first: 0x0A becomes "0a" and 0xFF becomes "ff".
void appendHexByte(std::string& out, unsigned char byte) {
    out.push_back(kHexDigits[byte >> 4]);
    out.push_back(kHexDigits[byte & 0x0F]);
}

// Escapes line breaks, control characters and bytes that are not UTF-8, and nothing else, so the
// file stays readable in any editor while every byte string survives the trip.
void appendQuoted(std::string& out, std::string_view text) {
    out.push_back('"');
    for (std::size_t pos = 0; pos < text.size();) {
        const char c = text[pos];
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // A printable ASCII byte passes through. A byte of 0x80 or above is copied with
                // its whole sequence only when utf8Length finds the sequence well formed, so the
                // two bytes C3 A9 go out unchanged. A lone C3, DEL and the bytes below 0x20 not
                // handled above all fall through to the \x escape.
                if (byte >= 0x20 && byte != 0x7F) {
                    const std::size_t length = byte < 0x80 ? 1 : detail::utf8Length(text, pos);
                    if (length != 0) {
                        out.append(text.substr(pos, length));
                        // The continue skips the single-byte step below, since pos has already
                        // moved past the whole sequence.
                        pos += length;
                        continue;
                    }
                }
                // Each such byte becomes \xHH, which quoted in TextParser turns back into the same
                // byte.
                out += "\\x";
                appendHexByte(out, byte);
        }
        ++pos;
    }
    out.push_back('"');
}

void appendValue(std::string& out, const Value& value) {
    // The default value has an empty name and is written as @. An explicit "" name would also
    // parse to the empty name, so both spellings reach the same value.
    if (value.name.empty()) {
        out.push_back('@');
    } else {
        appendQuoted(out, value.name);
    }
    out.push_back('=');
    switch (value.type()) {
        case ValueType::String:
            appendQuoted(out, std::get<std::string>(value.data));
            break;
        case ValueType::Dword: {
            const std::uint32_t number = std::get<std::uint32_t>(value.data);
            out += kDwordPrefix;
            // Always writes eight digits, high nibble first: 31 comes out as 0000001f, which dword
            // reads back because it accepts 1 to 8 digits.
            for (int shift = 28; shift >= 0; shift -= 4)
                out.push_back(kHexDigits[(number >> shift) & 0x0F]);
            break;
        }
        case ValueType::Binary: {
            out += kBinaryPrefix;
            // Bytes are joined by commas with none trailing; an empty vector gives a bare "hex:",
            // which binary reads back as no bytes.
            bool first = true;
            for (const std::uint8_t byte : std::get<std::vector<std::uint8_t>>(value.data)) {
                if (!first) out.push_back(',');
                first = false;
                appendHexByte(out, byte);
            }
            break;
        }
    }
    out.push_back('\n');
}

}  // namespace

// Builds a Tree from file text one line at a time. current_ is the node of the last section read,
// and the values below that section go into it. With ignored_ set, a line that throws a
// RegistryError is recorded and skipped instead of ending the parse.
class TextParser {
public:
    TextParser(Tree& tree, std::string_view rootName, std::string_view source,
               std::vector<std::string>* ignored = nullptr)
        : tree_(tree), rootName_(rootName), source_(source), ignored_(ignored) {}

    void parse(std::string_view text) {
        if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
        bool headerSeen = false;
        while (!text.empty()) {
            // line_ counts every line from 1, blank and comment lines included, so a message names
            // the line as an editor numbers it.
            ++line_;
            const std::size_t end = text.find('\n');
            std::string_view line = text.substr(0, end);
            // A last line without its line break is taken whole, and the loop then ends on the
            // emptied text.
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
            if (line.ends_with('\r')) line.remove_suffix(1);
            line = trim(line);
            // Blank lines may come before the header. The header check sits outside the try below,
            // so a missing header fails even when good lines are being kept. A text with no
            // nonblank line returns the tree untouched.
            if (!headerSeen) {
                if (line.empty()) continue;
                if (line != kFileHeader)
                    fail("expected the header \"" + std::string(kFileHeader) + "\"");
                headerSeen = true;
                continue;
            }
            if (line.empty() || line.front() == ';') continue;
            try {
                entry(line);
            } catch (const RegistryError& error) {
                // Without an ignored list the error passes on unchanged; fail has already put the
                // source and line at the front of its message.
                if (ignored_ == nullptr) throw;
                ignored_->push_back(error.what());
                // The values below a section left out belong to no key that was read.
                if (line.front() == '[') current_ = nullptr;
            }
        }
    }

private:
    void entry(std::string_view line) {
        if (line.front() == '[') {
            section(line);
        } else if (line.front() == '@' || line.front() == '"') {
            value(line);
        } else {
            fail("expected a [key] section or a value");
        }
    }

    [[noreturn]] void fail(const std::string& what) const {
        throw RegistryError(std::string(source_) + ":" + std::to_string(line_) + ": " + what);
    }

    void section(std::string_view line) {
        if (!line.ends_with(']')) fail("section without its closing \"]\"");
        // The brackets are dropped, and the text up to the first backslash must be the root name.
        // The rest goes to Tree::make, so a section naming A\B under the root creates both A and
        // B, while the bare root name selects the root itself.
        const std::string_view path = line.substr(1, line.size() - 2);
        const std::size_t cut = path.find('\\');
        const std::string_view first = path.substr(0, cut);
        if (!sameIgnoringCase(first, rootName_)) {
            fail("section \"" + std::string(first) + "\" outside " + std::string(rootName_));
        }
        const std::string_view rest =
            cut == std::string_view::npos ? std::string_view{} : path.substr(cut + 1);
        try {
            current_ = &tree_.make(rest);
        } catch (const RegistryError& error) {
            // Rethrown through fail so that a bad key name reported by splitPath gets this file's
            // name and line in front of it.
            fail(error.what());
        }
    }

    // Reads @ or a quoted name, then "=", then one of the three data forms. Blanks may surround
    // the "="; parse has already cut trailing blanks from the line.
    void value(std::string_view line) {
        if (current_ == nullptr) fail("value before the first [key] section");
        std::size_t pos = 0;
        std::string name;
        if (line.front() == '@') {
            pos = 1;
        } else {
            name = quoted(line, pos);
        }
        skipBlanks(line, pos);
        if (pos >= line.size() || line[pos] != '=') fail("expected \"=\" after the value name");
        ++pos;
        skipBlanks(line, pos);
        // The test ignores case through Node::value, so "A" and "a" in one section count as the
        // same value; without it, store would silently overwrite the first one.
        if (current_->value(name) != nullptr) {
            fail("value " + (name.empty() ? std::string("@") : "\"" + name + "\"") +
                 " appears twice in its key");
        }
        const std::string_view data = line.substr(pos);
        if (data.starts_with('"')) {
            std::string text = quoted(line, pos);
            // Only a quoted string checks for text after it here. dword and binary reject extra
            // characters themselves, because each character they read must be a digit, a comma or
            // a blank.
            if (pos != line.size()) fail("unexpected text after the value");
            tree_.store(*current_, name, std::move(text));
        } else if (data.starts_with(kDwordPrefix)) {
            tree_.store(*current_, name, dword(data.substr(kDwordPrefix.size())));
        } else if (data.starts_with(kBinaryPrefix)) {
            tree_.store(*current_, name, binary(data.substr(kBinaryPrefix.size())));
        } else {
            // The message quotes the data up to its first colon, so "qword:1" is reported as
            // "qword".
            fail("unsupported value \"" + std::string(data.substr(0, data.find(':'))) + "\"");
        }
    }

    static void skipBlanks(std::string_view line, std::size_t& pos) {
        while (pos < line.size() && kBlank.find(line[pos]) != std::string_view::npos) ++pos;
    }

    // Reads the quoted text at line[pos] and leaves pos after its closing quote.
    std::string quoted(std::string_view line, std::size_t& pos) const {
        std::string out;
        // Steps over the opening quote, which the caller has already seen at line[pos].
        ++pos;
        while (true) {
            if (pos >= line.size()) fail("text without its closing quote");
            const char c = line[pos++];
            if (c == '"') return out;
            // Any other byte, including tabs and bytes that are not UTF-8, is kept as it stands,
            // so a hand-edited file need not escape them.
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (pos >= line.size()) fail("text without its closing quote");
            const char escaped = line[pos++];
            switch (escaped) {
                case '\\':
                case '"':
                    out.push_back(escaped);
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'x': {
                    // Exactly two digits must follow \x, in either case, and the bounds are
                    // checked before each digit is read: \x41 yields 'A', while \x4 at the end of
                    // a line fails.
                    const int high = pos < line.size() ? hexValue(line[pos]) : -1;
                    const int low = pos + 1 < line.size() ? hexValue(line[pos + 1]) : -1;
                    if (high < 0 || low < 0) fail("\\x without two hexadecimal digits");
                    out.push_back(static_cast<char>(high << 4 | low));
                    pos += 2;
                    break;
                }
                default:
                    fail("unknown escape \"\\" + std::string(1, escaped) + "\"");
            }
        }
    }

    std::uint32_t dword(std::string_view digits) const {
        // At most eight digits, so shifting four bits per digit cannot overflow 32 bits:
        // "ffffffff" gives 4294967295. A sign or a 0x prefix fails the digit test.
        if (digits.empty() || digits.size() > 8)
            fail("dword with other than 1 to 8 hexadecimal digits");
        std::uint32_t number = 0;
        for (const char c : digits) {
            const int digit = hexValue(c);
            if (digit < 0) fail("dword with other than 1 to 8 hexadecimal digits");
            number = number << 4 | static_cast<std::uint32_t>(digit);
        }
        return number;
    }

    std::vector<std::uint8_t> binary(std::string_view list) const {
        std::vector<std::uint8_t> bytes;
        // "hex:" followed by nothing, or only by blanks, is an empty binary value.
        if (trim(list).empty()) return bytes;
        while (true) {
            // Each item between commas is trimmed and must be exactly two digits, so "00, 80 ,3f"
            // gives the bytes 00 80 3f. An empty item, as in "00,,01" or after a trailing comma,
            // fails.
            const std::size_t comma = list.find(',');
            const std::string_view item = trim(list.substr(0, comma));
            const int high = item.size() == 2 ? hexValue(item[0]) : -1;
            const int low = item.size() == 2 ? hexValue(item[1]) : -1;
            if (high < 0 || low < 0) fail("hex byte other than two hexadecimal digits");
            bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
            if (comma == std::string_view::npos) return bytes;
            list.remove_prefix(comma + 1);
        }
    }

    Tree& tree_;
    std::string_view rootName_;
    std::string_view source_;
    std::vector<std::string>* ignored_;
    // Points into tree_, whose nodes are each held by a unique_ptr, so later sections that add
    // keys do not move the node it refers to. It is null until the first good section, and again
    // after a section that was left out.
    Tree::Node* current_ = nullptr;
    std::size_t line_ = 0;
};

Tree parseText(std::string_view text, Root root, std::string_view source) {
    Tree tree;
    // The parser is a temporary that lives only for this call; rootName returns a view of a string
    // literal, so rootName_ stays valid throughout.
    TextParser(tree, rootName(root), source).parse(text);
    return tree;
}

Tree parseTextKeepingGood(std::string_view text, Root root, std::string_view source,
                          std::vector<std::string>& ignored) {
    Tree tree;
    TextParser(tree, rootName(root), source, &ignored).parse(text);
    return tree;
}

// Writes the header, then one section for each key in forEachKey order with a blank line before
// it; the root key's section carries the bare root name.
std::string formatText(const Tree& tree, Root root) {
    const std::string_view name = rootName(root);
    std::string out(kFileHeader);
    out.push_back('\n');
    tree.forEachKey([&](std::string_view path, std::span<const Value> values) {
        // Every key gets its section, so keys without values survive the trip as well.
        if (path.empty() && values.empty()) return;
        out += "\n[";
        out += name;
        if (!path.empty()) {
            out.push_back('\\');
            out += path;
        }
        out += "]\n";
        for (const Value& value : values) appendValue(out, value);
    });
    return out;
}

}  // namespace parlan::registry
