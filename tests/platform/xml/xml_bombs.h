#ifndef PARLAN_TESTS_PLATFORM_XML_XML_BOMBS_H
#define PARLAN_TESTS_PLATFORM_XML_XML_BOMBS_H

// XML documents whose text grows far past their size when entity references are expanded, for
// the DOM's budget tests and for measuring by hand.

#include <cstddef>
#include <string>

namespace parlan::dom::test {

/// Where the references stand and how big and how often the entity is.
struct EntityBomb {
    std::size_t entityBytes = 50'000;  ///< replacement text of the innermost entity
    std::size_t fanOut = 1;   ///< references to the innermost entity inside the outer one; 1: none
    std::size_t uses = 1;     ///< references in the document body
    bool inAttribute = true;  ///< in the "description" attribute, else in element text
};

/// A small document declaring the entities in its internal subset and using them as asked.
inline std::string EntityBombDocument(const EntityBomb& bomb) {
    std::string doc = "<?xml version=\"1.0\"?>\n<!DOCTYPE language [\n<!ENTITY inner \"" +
                      std::string(bomb.entityBytes, 'x') + "\">\n";
    std::string use = "&inner;";
    if (bomb.fanOut > 1) {
        doc += "<!ENTITY outer \"";
        for (std::size_t i = 0; i < bomb.fanOut; ++i) doc += "&inner;";
        doc += "\">\n";
        use = "&outer;";
    }
    doc += "]>\n";
    std::string uses;
    uses.reserve(use.size() * bomb.uses);
    for (std::size_t i = 0; i < bomb.uses; ++i) uses += use;
    if (bomb.inAttribute)
        doc += "<language><part description=\"" + uses + "\"/></language>\n";
    else
        doc += "<language><part>" + uses + "</part></language>\n";
    return doc;
}

}  // namespace parlan::dom::test

#endif
