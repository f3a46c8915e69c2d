// Text and process utilities, from tables of cases.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/base64.h"
#include "frontend/files.h"
#include "frontend/process.h"
#include "frontend/text.h"
#include "tests/support/files.h"

namespace {

// Copies a malloc'd C string and frees it. A null becomes "<null>", so a null result shows up in
// the comparison.
std::string take(char *s)
{
    std::string out = s ? s : "<null>";
    std::free(s);
    return out;
}

// Matches are found left to right and the replacement text is not searched again: "aaa" with
// "a"→"aa" gives six a's. A null search or replacement leaves the text as it is.
TEST(UtilsTest, ReplaceStr)
{
    struct {
        const char *text, *search, *repl, *expected;
    } cases[] = {
        {"10.0.0.1", ".", "_", "10_0_0_1"},
        {"aaa", "a", "aa", "aaaaaa"}, // the replacement is never searched again
        {"abcabc", "bc", "", "aa"},
        {"abc", "x", "y", "abc"},
        {"abc", "", "y", "abc"}, // an empty search text leaves the text as it is
        {"abc", nullptr, "y", "abc"},
        {"abc", "b", nullptr, "abc"},
        {"", "a", "b", ""},
        {"a|b||c", "|", "\\|", "a\\|b\\|\\|c"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(take(replace_str(c.text, c.search, c.repl)), c.expected) << c.text << " " << (c.search ? c.search : "");
    // replace_char edits in place, so the text must be a writable array and not a literal.
    char text[] = "a-b-c";
    EXPECT_STREQ(replace_char(text, '-', ':'), "a:b:c");
}

// Letters, digits, dots, dashes, underscores, colons and the empty text pass. Blanks, control
// characters, quotes, backslashes, shell signs and null all give -1.
TEST(UtilsTest, ArgCheck)
{
    for (const char *ok : {"switch-01.example_net", "10.0.0.1", "fe80::1", ""})
        EXPECT_EQ(argCheck(ok), 0) << ok;
    for (const char *bad : {"a b", "50%", "a;b", "a|b", "a\"b", "a>b", "a<b", "a&b", "$x", "a'b", "`id`", "a\\b",
                            "$(id)", "a\tb", "a\rb", "a\nb"})
        EXPECT_EQ(argCheck(bad), -1) << bad;
    EXPECT_EQ(argCheck(nullptr), -1);
}

// splitcount counts delimiters, so there is always one more piece than its result. "aaa" with "aa"
// matches once from the left, giving "" and "a".
TEST(UtilsTest, SplitAndCount)
{
    struct {
        const char *text, *delim;
        std::vector<std::string> pieces;
    } cases[] = {
        {"w,x,,y", ",", {"w", "x", "", "y"}},
        {"abc", ",", {"abc"}},
        {"", ",", {""}},
        {"a,", ",", {"a", ""}},
        {",", ",", {"", ""}},
        {"a::b:::c", "::", {"a", "b", ":c"}},
        {"aaa", "aa", {"", "a"}},
        {"abc", "", {"abc"}}, // an empty delimiter gives one piece
        {"ab", "abc", {"ab"}},
    };
    for (const auto &c : cases) {
        int count = splitcount(c.text, c.delim);
        // ASSERT ends the case before the loop could index past the expected pieces.
        ASSERT_EQ(count + 1, (int)c.pieces.size()) << c.text << " / " << c.delim;
        // Both the array and each piece are freed by the caller.
        char **pieces = split(c.text, c.delim);
        ASSERT_NE(pieces, nullptr);
        for (int i = 0; i <= count; ++i) {
            EXPECT_EQ(pieces[i], c.pieces[i]) << c.text << " piece " << i;
            std::free(pieces[i]);
        }
        std::free(pieces);
    }
}

// The size counts the terminator, so at most size - 1 bytes are decoded. Leading blanks are
// skipped, and decoding stops at the first character outside the alphabet.
TEST(UtilsTest, UudecodeBoundsAndLengths)
{
    struct {
        const char *in;
        size_t size;
        std::string expected;
    } cases[] = {
        {"aGVsbG8=", 80, "hello"},
        {"  \taGVsbG8gd29ybGQ=", 80, "hello world"},
        {"YQ==", 80, "a"},
        {"YWI=", 80, "ab"},
        {"YWJj", 80, "abc"},
        {"aGVsbG8=", 4, "hel"},   // cut to size - 1
        {"aGVsbG8=", 1, ""},
        {"", 80, ""},
        {"!!!", 80, ""},
        {"YWJj!YWJj", 80, "abc"}, // ends at the first character outside the alphabet
    };
    for (const auto &c : cases) {
        // Eight spare 'Z' bytes past the size show any write at or beyond index size.
        std::vector<char> out(c.size + 8, 'Z');
        int n = uudecode(c.in, out.data(), c.size);
        EXPECT_EQ(std::string(out.data(), n), c.expected) << c.in;
        EXPECT_EQ(out[n], '\0');
        EXPECT_EQ(out[c.size], 'Z') << "wrote past the buffer for " << c.in;
    }
    // A size of 80 never gets more than 79 bytes and the terminator.
    std::string big(400, 'Q');
    std::vector<char> out(96, 'Z');
    // 400 'Q' characters would decode to 300 bytes, but a size of 80 stops at 79.
    EXPECT_EQ(uudecode(big.c_str(), out.data(), 80), 79);
    EXPECT_EQ(out[79], '\0');
    EXPECT_EQ(out[80], 'Z');
    char one[1] = {'Z'};
    // A null input still writes the terminator and returns 0.
    EXPECT_EQ(uudecode(nullptr, one, 1), 0);
    EXPECT_EQ(one[0], '\0');
}

// "AAAA==" decodes to 3 bytes while calcDecodeLength promises 2, so the buffer must fit what is
// actually decoded. Every result is terminated and must be freed by the caller.
TEST(UtilsTest, Base64DecodeAllocatesEnough)
{
    struct {
        std::string in;
        std::string expected;
    } cases[] = {
        {"AAAA==", std::string(3, '\0')}, // more than the length formula promises
        {"aGVsbG8=", "hello"},
        {"aGVs\nbG8=", "hello"}, // characters outside the alphabet are skipped
        {"", ""},
        {"QQ", "A"},
        {std::string(4000, 'A'), std::string(3000, '\0')},
    };
    for (const auto &c : cases) {
        unsigned char *out = nullptr;
        int n = base64Decode(c.in.c_str(), c.in.size(), &out);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(out), n), c.expected) << c.in.substr(0, 16);
        EXPECT_EQ(out[n], '\0');
        std::free(out);
    }
    // The given length bounds the decoding, not the terminator.
    unsigned char *out = nullptr;
    // Only the first 4 characters, "aGVs", are read, which gives "hel".
    EXPECT_EQ(base64Decode("aGVsbG8=", 4, &out), 3);
    EXPECT_STREQ(reinterpret_cast<char *>(out), "hel");
    std::free(out);
}

// Three quarters of the length minus each '='. For "AAAAAA==", 8*3/4 = 6 and 6 - 2 = 4. For "QQ",
// 2*3/4 rounds down to 1.
TEST(UtilsTest, CalcDecodeLength)
{
    struct {
        const char *in;
        size_t expected;
    } cases[] = {{"AAAAAA==", 4}, {"AAAAAAA=", 5}, {"AAAAAAAA", 6}, {"AAAA==", 2}, {"=", 0}, {"", 0}, {"QQ", 1}};
    for (const auto &c : cases)
        EXPECT_EQ(calcDecodeLength(c.in, std::strlen(c.in)), c.expected) << c.in;
}

// Each invalid byte becomes EF BF BD. The overlong pair gives two, the three-byte surrogate gives
// three, and valid two- and four-byte sequences pass unchanged.
TEST(UtilsTest, Utf8ReplaceInvalid)
{
    struct {
        std::string in, expected;
    } cases[] = {
        {"plain", "plain"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"a\xff" "b", "a\xef\xbf\xbd" "b"},
        {"\xc3", "\xef\xbf\xbd"},                         // cut sequence
        {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},         // overlong
        {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"}, // surrogate
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(utf8_replace_invalid(c.in), c.expected);
}

// A fresh temporary folder for each test.
class FileUtilsTest : public ::testing::Test {
  protected:
    temp_folder dir{"webmgmt-utils"};
};

TEST_F(FileUtilsTest, WriteReadAndFirstLine)
{
    std::string path = dir.path() + "/f";
    std::string content = "first\r\nsecond\n";
    content.append(5000, 'x');
    writeFile(path.c_str(), content.data(), content.size());
    // More than 4,096 bytes come back whole, including the CRLF.
    EXPECT_EQ(take(read_file(path.c_str())), content);
    std::string line;
    // The line keeps its own ending. The second argument caps the bytes read, so 3 gives "fir".
    ASSERT_TRUE(read_first_line(path.c_str(), 4095, line));
    EXPECT_EQ(line, "first\r\n");
    ASSERT_TRUE(read_first_line(path.c_str(), 3, line));
    EXPECT_EQ(line, "fir");
    EXPECT_FALSE(read_first_line((dir.path() + "/none").c_str(), 10, line));
    EXPECT_EQ(read_file((dir.path() + "/none").c_str()), nullptr);
}

// writeFile replaces what is planted at the name, never writes through it,
// keeps the file to its owner, and fails without ending the process.
TEST_F(FileUtilsTest, WriteFileReplacesAndFailsSoftly)
{
    // A symlink planted at the name is replaced by a regular file with mode 0600, and the file it
    // pointed to keeps "kept".
    const std::string target = dir.path() + "/target", link_path = dir.path() + "/flag";
    write_text(target, "kept");
    ASSERT_EQ(symlink(target.c_str(), link_path.c_str()), 0);
    EXPECT_TRUE(writeFile(link_path.c_str(), "1\n", 2));
    EXPECT_EQ(read_text(target), "kept");
    struct stat st {};
    ASSERT_EQ(lstat(link_path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(read_text(link_path), "1\n");

    const std::string folder = dir.path() + "/folder";
    write_text(folder + "/inside", "kept");
    // A directory at the name makes writeFile return false without touching its contents. The
    // listing shows that no other file was left behind.
    EXPECT_FALSE(writeFile(folder.c_str(), "1\n", 2));
    EXPECT_EQ(read_text(folder + "/inside"), "kept");
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"flag", "folder", "target"}));
}

TEST(ProcessTest, RunCommandCutsOneTrailingBlank)
{
    // Only one trailing newline is cut: "a\r\n" leaves "a\r".
    EXPECT_EQ(take(run_command("printf '1\\n'")), "1");
    EXPECT_EQ(take(run_command("true")), "");
    EXPECT_EQ(take(run_command("printf 'a\\r\\n'")), "a\r");
    EXPECT_EQ(take(run_command("printf 'a b'")), "a b");
}

TEST(ProcessTest, RunProgramPassesArgumentsWithoutAShell)
{
    std::string out;
    run_options opts;
    opts.output = &out;
    // Arguments go to the program as they are, so shell signs print literally.
    EXPECT_EQ(run_program({"/bin/echo", "x';reboot;'", "$(id)", "a b"}, opts), 0);
    EXPECT_EQ(out, "x';reboot;' $(id) a b\n");
    // The program's exit status is returned, a missing program gives -1, and cat ends at once
    // because its input is empty.
    EXPECT_EQ(run_program({"/bin/sh", "-c", "exit 3"}), 3);
    EXPECT_EQ(run_program({"/bin/cat"}, opts), 0); // standard input is /dev/null
    EXPECT_EQ(out, "");
    EXPECT_EQ(run_program({"/nonexistent/tool"}), -1);
    EXPECT_EQ(run_program({"sh", "-c", "echo found"}, opts), 0); // a bare name is searched in PATH
    EXPECT_EQ(out, "found\n");
}

TEST(ProcessTest, RunProgramTimeoutAndCap)
{
    run_options opts;
    opts.timeout_s = 1;
    // 128 + 9: the sleep is killed by signal 9 after the one-second timeout.
    EXPECT_EQ(run_program({"/bin/sleep", "5"}, opts), 128 + 9);
    std::string out;
    opts.output = &out;
    opts.output_cap = 10;
    opts.timeout_s = 0;
    // The output is cut at output_cap bytes while the command still exits 0.
    EXPECT_EQ(run_program({"/bin/sh", "-c", "head -c 100000 /dev/zero"}, opts), 0);
    EXPECT_EQ(out.size(), 10u);
}

} // namespace
