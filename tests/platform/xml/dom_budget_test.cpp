#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/xml/dom.h"
#include "tests/platform/xml/xml_bombs.h"
#include "tests/support/scratch_folder.h"

namespace parlan::dom {
namespace {

using test::EntityBomb;
using test::EntityBombDocument;

// 1,400 uses of 50 KB: 70 MB of expanded text, past the 64 MiB budget.
TEST(DomBudgets, DocumentWhoseEntitiesExpandPastTheBudgetIsRefusedAtLoad) {
    struct Case {
        const char* name;
        EntityBomb bomb;
    };
    const std::vector<Case> cases = {
        {"one entity in an attribute", {.uses = 1400, .inAttribute = true}},
        {"one entity in element text", {.uses = 1400, .inAttribute = false}},
        {"nested entity in an attribute", {.fanOut = 10, .uses = 140, .inAttribute = true}},
        {"nested entity in element text", {.fanOut = 10, .uses = 140, .inAttribute = false}},
        {"many small references", {.entityBytes = 1000, .uses = 70'000, .inAttribute = true}},
    };
    for (const Case& c : cases) {
        try {
            const Document doc = Document::parse(EntityBombDocument(c.bomb), "bomb.xml");
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const Error& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.rfind("bomb.xml", 0), 0u) << c.name << ": " << message;
            EXPECT_NE(message.find("64 MiB"), std::string::npos) << c.name << ": " << message;
        }
    }
}

TEST(DomBudgets, EntitiesWithinTheBudgetExpandAsBefore) {
    struct Case {
        const char* name;
        EntityBomb bomb;
        std::size_t expanded;
    };
    const std::vector<Case> cases = {
        {"attribute", {.uses = 100, .inAttribute = true}, 5'000'000},
        {"element text", {.uses = 100, .inAttribute = false}, 5'000'000},
        {"nested", {.fanOut = 10, .uses = 10, .inAttribute = true}, 5'000'000},
    };
    for (const Case& c : cases) {
        const Document doc = Document::parse(EntityBombDocument(c.bomb), "fits.xml");
        const Node part = doc.root().child("part");
        const std::u16string value =
            c.bomb.inAttribute ? part.attribute("description").value_or(u"") : part.text();
        EXPECT_EQ(value.size(), c.expanded) << c.name;
        EXPECT_EQ(value.find_first_not_of(u'x'), std::u16string::npos) << c.name;
    }
}

TEST(DomBudgets, FileLargerThanTheLimitIsRefusedBeforeItIsRead) {
    struct Case {
        const char* name;
        off_t size;
    };
    const std::vector<Case> cases = {
        {"one byte past the limit", static_cast<off_t>(kMaxDocumentBytes) + 1},
        {"a sparse GiB", off_t{1} << 30},
        {"a sparse 1.5 GB", off_t{1'500'000'000}},
    };
    parlan::test::ScratchFolder folder;
    for (const Case& c : cases) {
        const std::string path = (folder / "big.xml").string();
        {
            const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
            ASSERT_GE(fd, 0) << c.name;
            const std::string start = "<language/>";
            ASSERT_EQ(::write(fd, start.data(), start.size()), static_cast<ssize_t>(start.size()));
            ASSERT_EQ(::ftruncate(fd, c.size), 0) << c.name;
            ::close(fd);
        }
        try {
            const Document doc = Document::open(path);
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const Error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(path), std::string::npos) << c.name << ": " << message;
            EXPECT_NE(message.find("64 MiB"), std::string::npos) << c.name << ": " << message;
        }
    }
}

TEST(DomBudgets, FileAtTheLimitIsRead) {
    parlan::test::ScratchFolder folder;
    const std::string path = (folder / "padded.xml").string();
    // Comments after the root element fill the file up to the limit exactly.
    std::string content = "<language>x</language>\n";
    const std::string comment = "<!--" + std::string(1000, '.') + "-->\n";
    while (content.size() + comment.size() <= kMaxDocumentBytes) content += comment;
    content += "<!--" + std::string(kMaxDocumentBytes - content.size() - 7, '.') + "-->";
    {
        const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, content.data(), content.size()),
                  static_cast<ssize_t>(content.size()));
        ::close(fd);
    }
    EXPECT_EQ(Document::open(path).root().text(), u"x");
}

}  // namespace
}  // namespace parlan::dom
