#ifndef PARLAN_ENGINE_COMMON_OBJECTMODEL_RECORDLINE_H
#define PARLAN_ENGINE_COMMON_OBJECTMODEL_RECORDLINE_H

// The engines keep many small records as TAB-separated lines (dictionary items, rules, tenses,
// books). Each record's fields are named once by an enum next to the code that builds it; the
// builder below takes those names, so the order a line is written in and the positions it is
// read at cannot drift apart.

#include <cassert>
#include <cstdint>
#include <string>
#include <string_view>

namespace parlan {

/// Builds one TAB-separated record line, field by field in the order of the record's enum.
class RecordLine {
public:
    /// Appends field (which must be the next one) with its text.
    template <class Field>
    RecordLine& add([[maybe_unused]] Field field, std::u16string_view value) {
        assert(static_cast<std::int32_t>(field) == next_ && "fields go in enum order");
        if (next_++ > 0) line_ += u'\t';
        line_ += value;
        return *this;
    }

    std::u16string take() { return std::move(line_); }

private:
    std::u16string line_;
    std::int32_t next_ = 0;
};

}  // namespace parlan

#endif
