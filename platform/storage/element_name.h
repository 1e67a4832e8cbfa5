#ifndef PARLAN_PLATFORM_STORAGE_ELEMENT_NAME_H
#define PARLAN_PLATFORM_STORAGE_ELEMENT_NAME_H

// The names of compound-file elements: their limit, case mapping and order.

#include <cstddef>
#include <string>
#include <string_view>

namespace parlan::storage {

/// Longest element name, in UTF-16 code units.
inline constexpr std::size_t kMaxElementNameLength = 31;

/// Upper-cases a name code unit by code unit with Unicode simple case mapping, as the directory
/// does before it compares names.
std::u16string upperElementName(std::u16string_view name);

/// Orders names as the directory tree does: shorter names first, then upper-cased code units.
/// Returns a negative number, 0 or a positive number.
int compareElementNames(std::u16string_view a, std::u16string_view b);

/// True when both names denote the same element (equal without regard to case).
bool sameElementName(std::u16string_view a, std::u16string_view b);

/// A hash of a name that is equal for names sameElementName finds equal.
std::size_t hashElementName(std::u16string_view name);

/// Why a name cannot be given to a new element, or an empty text when it can.
std::string elementNameProblem(std::u16string_view name);

}  // namespace parlan::storage

#endif
