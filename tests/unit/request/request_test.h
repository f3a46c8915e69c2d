// Helpers of the request parser tests: requests parsed in memory, the
// temporary folder of the test unit, and reading what a request holds.
#pragma once

#include "request/cgi_internal.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct cgi_free_deleter {
    void operator()(s_cgi *c) const { cgiFree(c); }
};
using cgi_ptr = std::unique_ptr<s_cgi, cgi_free_deleter>;

struct test_request {
    const char *method = "POST";
    std::optional<std::string> content_type;
    std::optional<std::string> content_length; // unset: the body's size
    bool omit_length = false;                  // no CONTENT_LENGTH at all
    std::optional<std::string> query;
    std::string body;
    size_t max_read = 0; // bytes handed out per read, 0: all that is asked for
    cgi_limits limits{};
};

// Parses r with its body in memory; `consumed` receives the body bytes read.
cgi_ptr parse(const test_request &r, size_t *consumed = nullptr);

// A multipart/form-data request with this boundary and body.
test_request multipart_request(const std::string &boundary, std::string body);

// Parts of a multipart body, closing delimiter included in mp_close.
std::string mp_text(const std::string &boundary, const std::string &name,
                    const std::string &content);
std::string mp_file(const std::string &boundary, const std::string &name,
                    const std::string &filename, const std::string &type,
                    const std::string &content);
std::string mp_close(const std::string &boundary);

using value_list = std::vector<std::pair<std::string, std::string>>;

// Every value in cgiGetVariables order.
value_list values_of(s_cgi *cgi);

// The unit's temporary folder (SWITCH_ROOT/tmp) and the files in it.
std::string temp_dir();
std::vector<std::string> temp_files();

// Names the cases of a parameterised test after their `label`.
template <class Case>
std::string case_label(const ::testing::TestParamInfo<Case> &info)
{
    return info.param.label;
}

// Checks after each test that no temporary file was left behind.
class RequestTest : public ::testing::Test {
  protected:
    void TearDown() override;
};
