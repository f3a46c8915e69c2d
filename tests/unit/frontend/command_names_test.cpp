// Names the browser looks up must each lead to one place: every command of
// the dispatch table, and every operation within a page's operation table.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "frontend/commands.h"
#include "tests/support/files.h"

namespace {

// The names of `names` that stand more than once.
std::vector<std::string> repeated(const std::vector<std::string> &names)
{
    std::map<std::string, int> count;
    for (const std::string &n : names)
        ++count[n];
    std::vector<std::string> out;
    for (const auto &[name, n] : count)
        if (n > 1)
            out.push_back(name);
    return out;
}

// Every "constexpr page_op NAME[] = {...};" of a page file: the table's name
// and the operation names of its rows, in order.
std::map<std::string, std::vector<std::string>> op_tables(const std::string &source)
{
    static const std::regex table(R"(page_op\s+(\w+)\s*\[\]\s*=\s*\{([^;]*)\};)");
    static const std::regex row(R"(\{\s*"([^"]*)\")");
    std::map<std::string, std::vector<std::string>> out;
    for (std::sregex_iterator t(source.begin(), source.end(), table), end; t != end; ++t) {
        const std::string rows = (*t)[2];
        std::vector<std::string> &names = out[(*t)[1]];
        for (std::sregex_iterator r(rows.begin(), rows.end(), row); r != end; ++r)
            names.push_back((*r)[1]);
    }
    return out;
}

TEST(CommandNames, DispatchTableNamesAreUnique)
{
    std::vector<std::string> names;
    for (const command_row &row : command_table())
        names.push_back(row.name);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(repeated(names), std::vector<std::string>{});
    // The lookup finds each row itself.
    for (const command_row &row : command_table())
        EXPECT_EQ(getHashItem(row.name), &row) << row.name;
}

TEST(CommandNames, OperationNamesAreUniqueWithinEachPageTable)
{
    const std::filesystem::path pages = std::filesystem::path(WEBMGMT_SOURCE_DIR) / "pages";
    int tables = 0;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(pages)) {
        if (entry.path().extension() != ".cpp")
            continue;
        const std::string source = read_text(entry.path().string());
        const auto found = op_tables(source);
        // A page that hands a table to the frame has it in the form read
        // here; otherwise this check would pass it over.
        if (source.find("page_frame(k") != std::string::npos) {
            EXPECT_FALSE(found.empty()) << entry.path() << ": no operation table found";
        }
        for (const auto &[name, ops] : found) {
            ++tables;
            EXPECT_FALSE(ops.empty()) << entry.path() << ": " << name;
            EXPECT_EQ(repeated(ops), std::vector<std::string>{}) << entry.path() << ": " << name;
        }
    }
    EXPECT_GT(tables, 0);
}

TEST(CommandNames, TheTableReaderSeesARepeatedOperation)
{
    const auto found = op_tables(R"(constexpr page_op kOps[] = {
    {"get", get, LEVEL_USER},
    {"set", set, LEVEL_ADMIN},
    {"get", other, LEVEL_USER},
};)");
    ASSERT_EQ(found.count("kOps"), 1u);
    EXPECT_EQ(found.at("kOps"), (std::vector<std::string>{"get", "set", "get"}));
    EXPECT_EQ(repeated(found.at("kOps")), std::vector<std::string>{"get"});
}

} // namespace
