// The recursive-descent parser that turns a rule-function argument into a tree of value nodes.

#include "engine/xml/expression/parser.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/xml/expression/number_text.h"
#include "platform/text/ascii.h"
#include "platform/text/convert.h"
#include "platform/text/utf.h"

namespace parlan::xml {
namespace {

// Longest numeric literal text, with the point, "E" and "-" included; one more character fails
// with "Bad numeric format".
constexpr std::size_t kMaxNumberLength = 28;
// Limit on a string literal's characters, counted after each '' pair has become one quote.
constexpr std::size_t kMaxStringLength = 256;
// A "$" run reaching this many hex digits fails at once, before leading zeros are stripped and
// kMaxHexDigits is checked.
constexpr std::size_t kMaxHexRun = 256;
constexpr int kMaxHexDigits = 8;

// Type-cast names in TExprType order.
constexpr const char* kCastNames[] = {"OBJECT",  "STRING",     "FLOAT",
                                      "INTEGER", "ENUMERATED", "BOOLEAN"};

// Operators spelt as words; NextOperator compares an upper-cased run of two or three characters
// against each entry.
struct WordOperator {
    const char16_t* word;
    TOperator op;
};
constexpr WordOperator kWordOperators[] = {{u"NOT", TOperator::opNot}, {u"DIV", TOperator::opDiv},
                                           {u"MOD", TOperator::opMod}, {u"AND", TOperator::opAnd},
                                           {u"SHL", TOperator::opShl}, {u"SHR", TOperator::opShr},
                                           {u"OR", TOperator::opOr},   {u"XOR", TOperator::opXor}};

// Every parse error leaves through EExpression; the half-built nodes held by locals are released
// as the stack unwinds.
[[noreturn]] void fail(const std::string& message) {
    throw EExpression(message);
}

bool isBlank(char16_t c) {
    // Control characters and the space are blanks; 0 never is, since Peek returns it for the end
    // of the text.
    return c >= 1 && c <= 32;
}
bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
bool isLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}
bool isIdentifierStart(char16_t c) {
    return isLetter(c) || c == u'_';
}
bool isIdentifierChar(char16_t c) {
    return isIdentifierStart(c) || isDigit(c);
}
bool isHexDigit(char16_t c) {
    return isDigit(c) || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// Called only on characters isHexDigit accepted; folding to upper case makes 'c' and 'C' both 12.
int hexValue(char16_t c) {
    if (isDigit(c)) return c - u'0';
    return text::asciiUpper(c) - u'A' + 10;
}

// Whole and case-sensitive: "INT" matches neither "INTEGER" nor the reverse; Identifier has
// already upper-cased the name.
bool equalsAscii(std::u16string_view text, const char* ascii) {
    std::size_t i = 0;
    for (; ascii[i] != '\0'; ++i) {
        if (i >= text.size() || text[i] != static_cast<char16_t>(ascii[i])) return false;
    }
    return i == text.size();
}

// 1 relation, 2 additive, 3 multiplicative, 4 power; 0 for NOT, which is only unary.
int levelOf(TOperator op) {
    // NOT lands on 0, which no Binary level equals, so in "1 NOT 2" every level stops and Run
    // fails with "N not appropriate".
    switch (op) {
        case TOperator::opEq:
        case TOperator::opNEq:
        case TOperator::opLT:
        case TOperator::opGT:
        case TOperator::opLTE:
        case TOperator::opGTE:
            return 1;
        case TOperator::opPlus:
        case TOperator::opMinus:
        case TOperator::opOr:
        case TOperator::opXor:
            return 2;
        case TOperator::opMult:
        case TOperator::opDivide:
        case TOperator::opDiv:
        case TOperator::opMod:
        case TOperator::opAnd:
        case TOperator::opShl:
        case TOperator::opShr:
            return 3;
        case TOperator::opExp:
            return 4;
        case TOperator::opNot:
            break;
    }
    return 0;
}

constexpr int kRelationLevel = 1;
// Binary recurses from kRelationLevel up to this level, where Chain takes over.
constexpr int kChainLevel = 5;

// length is how many characters the operator occupies: 1 or 2 for symbols, 2 or 3 for words.
struct Token {
    TOperator op;
    std::size_t length;
};

// A node with the height of the subtree under it, which bounds the recursion of every later
// read and of the release.
struct Parsed {
    IValuePtr value;
    int height = 1;
};

class Parser {
public:
    Parser(std::u16string_view text, const TIdentifierFunction& identifierFunction)
        : text_(text.substr(0, text.find(u'\0'))), identifierFunction_(identifierFunction) {}

    IValuePtr Run() {
        Parsed result = Binary(kRelationLevel);
        // Binary stops at ")" and "," without consuming them, so a stray one at top level, as in
        // "1)", is reported here as ") not appropriate".
        if (pos_ < text_.size()) {
            fail(text::toUtf8(text_.substr(pos_, 1)) + " not appropriate");
        }
        return std::move(result.value);
    }

private:
    // Counts the factors being parsed one inside the other.
    class NestingGuard {
    public:
        explicit NestingGuard(int& depth) : depth_(depth) {
            // The count is undone before throwing, since the destructor does not run when the
            // constructor throws.
            if (++depth_ > kMaxExpressionDepth) {
                --depth_;
                fail("Expression nested too deeply");
            }
        }
        ~NestingGuard() { --depth_; }
        NestingGuard(const NestingGuard&) = delete;
        NestingGuard& operator=(const NestingGuard&) = delete;

    private:
        int& depth_;
    };

    char16_t Peek(std::size_t ahead = 0) const {
        return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : u'\0';
    }

    void SkipBlanks() {
        while (pos_ < text_.size() && isBlank(text_[pos_])) ++pos_;
    }

    static int CheckedHeight(int height) {
        if (height > kMaxExpressionDepth) fail("Expression nested too deeply");
        return height;
    }

    // The operator token at the cursor, not consumed.
    std::optional<Token> NextOperator() const {
        const char16_t c = Peek();
        switch (c) {
            case u'<':
                // Two-character forms are tried first, so "<=" and "<>" are single tokens, not "<"
                // followed by another operator.
                if (Peek(1) == u'=') return Token{TOperator::opLTE, 2};
                if (Peek(1) == u'>') return Token{TOperator::opNEq, 2};
                return Token{TOperator::opLT, 1};
            case u'>':
                if (Peek(1) == u'=') return Token{TOperator::opGTE, 2};
                return Token{TOperator::opGT, 1};
            case u'=':
                return Token{TOperator::opEq, 1};
            case u'^':
                return Token{TOperator::opExp, 1};
            case u'*':
                return Token{TOperator::opMult, 1};
            case u'/':
                return Token{TOperator::opDivide, 1};
            case u'+':
                return Token{TOperator::opPlus, 1};
            case u'-':
                return Token{TOperator::opMinus, 1};
            default:
                break;
        }
        // Letters that start no word operator end the search at once, before the run is measured.
        if (std::u16string_view(u"ADMNOSX").find(text::asciiUpper(c)) ==
            std::u16string_view::npos) {
            return std::nullopt;
        }
        // A word operator is a whole run of two or three identifier characters, so AND3 and
        // ANDY are identifiers' business, not AND.
        std::size_t run = 0;
        while (run < 4 && isIdentifierChar(Peek(run))) ++run;
        if (run < 2 || run > 3) return std::nullopt;
        char16_t word[3] = {};
        for (std::size_t i = 0; i < run; ++i) word[i] = text::asciiUpper(Peek(i));
        const std::u16string_view candidate(word, run);
        for (const WordOperator& entry : kWordOperators) {
            if (candidate == entry.word) return Token{entry.op, run};
        }
        return std::nullopt;
    }

    // Levels 1 to 4: left-associative runs of the operators of one level.
    Parsed Binary(int level) {
        if (level == kChainLevel) return Chain();
        Parsed result = Binary(level + 1);
        for (;;) {
            SkipBlanks();
            const char16_t c = Peek();
            // End, ")" and "," belong to the enclosing Factor, Identifier or Run, so every level
            // stops there and leaves them unread.
            if (c == u'\0' || c == u')' || c == u',') break;
            const std::optional<Token> token = NextOperator();
            // An operator of another level is left for its owner: in "1+2*3", level 2 reads "+",
            // and its right operand, parsed at level 3, takes "2*3".
            if (!token || levelOf(token->op) != level) break;
            pos_ += token->length;
            Parsed right = Binary(level + 1);
            // The loop itself does not recurse, yet each operator adds one level of height, so
            // "1+1+...+1" fails once it passes kMaxExpressionDepth.
            const int height = CheckedHeight(std::max(result.height, right.height) + 1);
            if (level == kRelationLevel) {
                result.value = std::make_shared<TRelationalOp>(token->op, std::move(result.value),
                                                               std::move(right.value));
            } else {
                result.value = std::make_shared<TBinaryOp>(token->op, std::move(result.value),
                                                           std::move(right.value));
            }
            result.height = height;
        }
        return result;
    }

    // Level 5: "." name after an Object value, repeated.
    Parsed Chain() {
        Parsed value = Factor();
        SkipBlanks();
        // Asking the type here is also what rejects a misused unary operator while parsing.
        while (value.value->ExprType() == TExprType::Object && Peek() == u'.') {
            ++pos_;
            SkipBlanks();
            if (!isIdentifierStart(Peek())) {
                // The message names the object's class, or "nil" when AsObject gives none, for
                // example when a digit follows the ".".
                const THostObject* object = value.value->AsObject();
                fail("Invalid property of object " +
                     text::toUtf8(object != nullptr ? object->ClassName() : u"nil"));
            }
            const std::size_t start = pos_;
            while (isIdentifierChar(Peek())) ++pos_;
            // The property node keeps the object itself, not the node that produced it.
            value.value =
                std::make_shared<TObjectProperty>(value.value, text_.substr(start, pos_ - start));
            // Height restarts at 1 because nothing of the object's subtree hangs under the
            // property node.
            value.height = 1;
        }
        return value;
    }

    // Level 6.
    Parsed Factor() {
        // Counts every nested Factor, including unary operands and parenthesised expressions, so
        // "((((1))))" or "- - - 1" nested deeper than kMaxExpressionDepth fails.
        const NestingGuard guard(nesting_);
        SkipBlanks();
        if (const std::optional<Token> token = NextOperator()) {
            pos_ += token->length;
            // Only NOT, "+" and "-" may open a factor; "*2" fails with a message naming the
            // operator.
            if (token->op != TOperator::opNot && token->op != TOperator::opPlus &&
                token->op != TOperator::opMinus) {
                fail(std::string(OperatorName(token->op)) + " not allowed here");
            }
            // The operand is another Factor, so a unary operator binds tighter than any binary
            // one: "-2^2" reads as (-2)^2.
            Parsed operand = Factor();
            const int height = CheckedHeight(operand.height + 1);
            return {std::make_shared<TUnaryOp>(token->op, std::move(operand.value)), height};
        }
        const char16_t c = Peek();
        if (c == u'\'') return StringLiteral();
        if (c == u'$') return HexNumber();
        if (isDigit(c)) return Number();
        if (c == u'(') {
            ++pos_;
            Parsed inner = Binary(kRelationLevel);
            if (!inner.value) fail("invalid sub-expression");
            // No blank skip is needed here: Binary has already skipped blanks before it stopped.
            if (Peek() != u')') fail(" ) expected");
            ++pos_;
            return inner;
        }
        if (isIdentifierStart(c)) return Identifier();
        if (c == u'\0' || c == u')' || c == u',') fail("Unexpected end of factor");
        fail("Syntax error");
    }

    Parsed StringLiteral() {
        ++pos_;  // opening quote
        std::u16string value;
        for (;;) {
            if (pos_ >= text_.size()) fail("Unterminated string");
            char16_t c = text_[pos_++];
            if (c == u'\'') {
                // A quote followed by another quote is kept as one character, and a lone quote
                // ends the literal; for example 'it''s' reads it's.
                if (Peek() != u'\'') break;
                ++pos_;  // '' stands for one quote
            }
            // The check runs before each append, so exactly 256 characters fit.
            if (value.size() >= kMaxStringLength) fail("String too long");
            value += c;
        }
        return {std::make_shared<TStringLiteral>(std::move(value))};
    }

    Parsed HexNumber() {
        ++pos_;  // "$"
        const std::size_t start = pos_;
        while (isHexDigit(Peek())) {
            ++pos_;
            if (pos_ - start >= kMaxHexRun) fail("Hex string too long");
        }
        std::u16string_view digits = text_.substr(start, pos_ - start);
        if (digits.empty()) fail("Invalid char in hex number");
        while (!digits.empty() && digits.front() == u'0') digits.remove_prefix(1);
        if (digits.size() > kMaxHexDigits) fail("Invalid char in hex number");
        std::uint32_t pattern = 0;
        for (const char16_t d : digits) {
            pattern = (pattern << 4) | static_cast<std::uint32_t>(hexValue(d));
        }
        // Patterns from $80000000 up read as negative: "$FFFFFFFF" is -1.
        return {std::make_shared<TIntegerLiteral>(static_cast<std::int32_t>(pattern))};
    }

    Parsed Number() {
        std::string number;
        bool dot = false;
        bool exponent = false;
        const auto append = [&number](char16_t c) {
            if (number.size() >= kMaxNumberLength) fail("Bad numeric format");
            number += static_cast<char>(c);
        };
        for (;;) {
            const char16_t c = Peek();
            if (isDigit(c)) {
                append(c);
                ++pos_;
            } else if (c == u'.') {
                if (dot || exponent) fail("Bad numeric format");
                dot = true;
                append(c);
                ++pos_;
            } else if (c == u'E' || c == u'e') {
                if (exponent) fail("Bad numeric format");
                exponent = true;
                append(c);
                ++pos_;
                // Only "-" may follow the E: "1E+5" fails, since "+" is not a digit.
                if (Peek() == u'-') {
                    append(u'-');
                    ++pos_;
                }
                if (!isDigit(Peek())) fail("Bad numeric format");
            } else {
                break;
            }
        }
        // A plain run of digits is an integer, and a point or an exponent makes a float, so "3"
        // and "3.0" differ in type.
        if (!dot && !exponent) {
            std::int64_t value = 0;
            for (const char d : number) {
                value = value * 10 + (d - '0');
                // Checked after each digit in 64 bits: "2147483647" passes and "2147483648" fails;
                // there is no negative literal, because "-" is a unary operator.
                if (value > 2147483647) {
                    throw ConvertError("'" + number + "' is not a valid integer value");
                }
            }
            return {std::make_shared<TIntegerLiteral>(static_cast<std::int32_t>(value))};
        }
        // The text already has strtod's grammar, so only overflow, for example "1E400", returns
        // nothing.
        const std::optional<double> value = exprtext::DecimalToFloat(number);
        if (!value) {
            throw ConvertError("'" + number + "' is not a valid floating point value");
        }
        return {std::make_shared<TFloatLiteral>(*value)};
    }

    Parsed Identifier() {
        std::u16string name;
        while (isIdentifierChar(Peek())) name += text::asciiUpper(text_[pos_++]);
        // TRUE and FALSE take no parameters: in "TRUE(1)" the "(" stays unread and the parse fails
        // there.
        if (name == u"TRUE") return {std::make_shared<TBooleanLiteral>(true)};
        if (name == u"FALSE") return {std::make_shared<TBooleanLiteral>(false)};
        SkipBlanks();
        std::unique_ptr<TParameterList> parameters;
        int height = 1;
        if (Peek() == u'(') {
            parameters = std::make_unique<TParameterList>();
            // Each parameter is a full expression; "F()" fails with "Unexpected end of factor",
            // since the first parameter is empty.
            do {
                ++pos_;  // "(" or ","
                Parsed parameter = Binary(kRelationLevel);
                height = std::max(height, parameter.height + 1);
                parameters->AddExpression(std::move(parameter.value));
            } while (Peek() == u',');
            if (Peek() != u')') fail("Incorrectly formed parameters");
            ++pos_;
            // The call is one level above its tallest parameter, and that total must stay within
            // kMaxExpressionDepth.
            CheckedHeight(height);
        }
        // parameters is passed by reference, and whichever node Resolve builds takes it over; it
        // is null when no "(" followed the name.
        const IValuePtr node = Resolve(name, parameters);
        const std::string utf8Name = text::toUtf8(name);
        if (!node) fail("Unknown Identifier " + utf8Name);
        // A name that resolves is still refused when its node's TestParameters rejects the
        // parameters given.
        if (!node->TestParameters()) fail("Invalid parameters to " + utf8Name);
        return {node, height};
    }

    // Built-in names first, so the identifier function cannot redefine them.
    IValuePtr Resolve(const std::u16string& name, std::unique_ptr<TParameterList>& parameters) {
        // Names are tried in this order: IF, the casts, the math names, the string names, then the
        // identifier function.
        if (name == u"IF") return std::make_shared<TConditional>(std::move(parameters));
        // The index into kCastNames becomes the TExprType, so the table must keep the enum's
        // order.
        for (std::size_t i = 0; i < std::size(kCastNames); ++i) {
            if (equalsAscii(name, kCastNames[i])) {
                return std::make_shared<TTypeCast>(std::move(parameters),
                                                   static_cast<TExprType>(i));
            }
        }
        for (int i = 0; i < TMathExpression::kCount; ++i) {
            if (equalsAscii(name, TMathExpression::kNames[i])) {
                return std::make_shared<TMathExpression>(std::move(parameters), i);
            }
        }
        for (int i = 0; i < TStringExpression::kCount; ++i) {
            if (equalsAscii(name, TStringExpression::kNames[i])) {
                return std::make_shared<TStringExpression>(std::move(parameters), i);
            }
        }
        IValuePtr value;
        // value stays null when there is no identifier function or it leaves value unset;
        // Identifier then reports an unknown identifier.
        if (identifierFunction_) identifierFunction_(name, parameters, value);
        return value;
    }

    const std::u16string_view text_;
    const TIdentifierFunction& identifierFunction_;
    std::size_t pos_ = 0;
    int nesting_ = 0;
};

}  // namespace

IValuePtr ParseExpression(std::u16string_view text, const TIdentifierFunction& identifierFunction) {
    // Each call gets a fresh Parser, so the cursor and the nesting count start at zero.
    return Parser(text, identifierFunction).Run();
}

}  // namespace parlan::xml
