// Names the browser looks up must each lead to one place: every command of
// the dispatch table, and every operation within a page's operation table.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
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

// Every "page_op NAME[] = {...};" of a page file: the table's name and the
// operation names of its rows (the first string of each "{"), in order.
std::map<std::string, std::vector<std::string>> op_tables(const std::string &source)
{
    std::map<std::string, std::vector<std::string>> out;
    const std::string marker = "page_op ";
    for (size_t at = source.find(marker); at != std::string::npos; at = source.find(marker, at + 1)) {
        const size_t name = at + marker.size();
        const size_t bracket = source.find("[] = {", name);
        const size_t end = source.find("};", name);
        if (bracket == std::string::npos || end == std::string::npos || bracket > end ||
            source.find_first_of(" \n;(", name) < bracket)
            continue; // a declaration or a parameter, not a table
        std::vector<std::string> &names = out[source.substr(name, bracket - name)];
        for (size_t row = source.find("{\"", bracket + 6); row < end; row = source.find("{\"", row + 1)) {
            const size_t close = source.find('"', row + 2);
            names.push_back(source.substr(row + 2, close - row - 2));
        }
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
