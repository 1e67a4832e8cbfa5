#ifndef PARLAN_ENGINE_XML_EXPRESSION_PARSER_H
#define PARLAN_ENGINE_XML_EXPRESSION_PARSER_H

// The expression evaluator's parser: a recursive-descent parser with four binary precedence
// levels (relation, additive, multiplicative, power), a property chain and the factor. It
// turns an expression text into a tree of value nodes (values.h).

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/xml/expression/values.h"

namespace parlan::xml {

/// Resolves an identifier the parser does not know: called with the identifier in upper case,
/// the parameter list that followed it (null without parentheses) and the output node. It
/// sets `value` to a node, moving `parameters` into it if it takes them, or leaves `value`
/// empty when it does not know the identifier.
using TIdentifierFunction =
    std::function<void(const std::u16string& identifier,
                       std::unique_ptr<TParameterList>& parameters, IValuePtr& value)>;

/// Deepest nesting the parser accepts, counted both as nested factors (parentheses, unary
/// operators, parameter lists) and as the height of the tree it builds (a chain such as
/// 1+1+...+1 is one level per operator). Reading and releasing a tree recurse once per level,
/// so without a bound a long enough text would exhaust the stack; real expressions (rule
/// arguments of a few tokens) stay far below it. At the bound an optimised build needs about
/// 400 KiB of stack, a debug build with the sanitizers about 2 MiB.
inline constexpr int kMaxExpressionDepth = 256;

/// Parses `text` into a value tree; every error raises, and no partial tree survives it.
IValuePtr ParseExpression(std::u16string_view text,
                          const TIdentifierFunction& identifierFunction = {});

}  // namespace parlan::xml

#endif
