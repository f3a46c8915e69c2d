/*
 * Builds in-memory requests for the parser tests and reads their results back. parse copies a
 * test_request into a cgi_source whose reads are served by a cgi_memory over the body, so the body
 * and the local length text must outlive the cgi_parse call. The multipart helpers build a body
 * part by part, and values_of turns a parsed request into name/value pairs. RequestTest fails any
 * test that leaves files in the temporary folder, and a global environment compares the unit root
 * with program_unit_root's before any test runs.
 */
#include "request_test.h"

#include "platform/unit_path.h"
#include "tests/support/program_root.h"

namespace {

// The test program's unit root, made before the first unit_path().
class unit_root_environment : public ::testing::Environment {
  public:
    void SetUp() override
    {
        // program_unit_root is called first, so the root compared is the one the unit was given.
        const std::string &root = program_unit_root();
        ASSERT_EQ(unit_root(), root);
    }
};

::testing::Environment *const root_environment =
    ::testing::AddGlobalTestEnvironment(new unit_root_environment);

} // namespace

cgi_ptr parse(const test_request &r, size_t *consumed)
{
    cgi_memory mem;
    mem.data = r.body.data();
    mem.size = r.body.size();
    mem.max_read = r.max_read;
    // `length` lives to the end of the function, so the c_str() kept in src stays valid through
    // cgi_parse. Example: a 12-byte body with no content_length gives "12".
    std::string length = r.content_length.value_or(std::to_string(r.body.size()));
    cgi_source src;
    src.method = r.method;
    src.content_type = r.content_type ? r.content_type->c_str() : nullptr;
    // omit_length wins over content_length: the source then has no length at all.
    src.content_length = r.omit_length ? nullptr : length.c_str();
    src.query_string = r.query ? r.query->c_str() : nullptr;
    src.read = cgi_memory_read;
    src.read_ctx = &mem;
    src.limits = r.limits;
    cgi_ptr cgi(cgi_parse(src));
    // mem.pos is read after parsing and gives how far the parser read into the body; tests compare
    // it with the bytes they expect to be read.
    if (consumed)
        *consumed = mem.pos;
    return cgi;
}

test_request multipart_request(const std::string &boundary, std::string body)
{
    test_request r;
    r.content_type = "multipart/form-data; boundary=" + boundary;
    r.body = std::move(body);
    return r;
}

std::string mp_text(const std::string &boundary, const std::string &name,
                    const std::string &content)
{
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name +
           "\"\r\n\r\n" + content + "\r\n";
}

std::string mp_file(const std::string &boundary, const std::string &name,
                    const std::string &filename, const std::string &type,
                    const std::string &content)
{
    std::string part = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name +
                       "\"; filename=\"" + filename + "\"\r\n";
    if (!type.empty())
        part += "Content-Type: " + type + "\r\n";
    return part + "\r\n" + content + "\r\n";
}

std::string mp_close(const std::string &boundary) { return "--" + boundary + "--\r\n"; }

value_list values_of(s_cgi *cgi)
{
    value_list out;
    char **names = cgiGetVariables(cgi);
    if (!names) {
        ADD_FAILURE() << "cgiGetVariables gave no list";
        return out;
    }
    for (char **n = names; *n; ++n) {
        const char *v = cgiGetValue(cgi, *n);
        // A listed name with no value is recorded as "<null>", so the mismatch shows in the
        // comparison.
        out.emplace_back(*n, v ? v : "<null>");
    }
    // The list is freed only after every name and value has been copied into out.
    cgiFreeList(names);
    return out;
}

std::string temp_dir() { return unit_path("/tmp"); }

std::vector<std::string> temp_files() { return list_dir(temp_dir()); }

void RequestTest::TearDown()
{
    // Runs after every RequestTest, so a parse that writes a part to disk must have removed the
    // file by the time its cgi_ptr is gone.
    EXPECT_EQ(temp_files(), std::vector<std::string>()) << "temporary files left behind";
}
