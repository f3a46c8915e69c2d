// The pending error message, handed out once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "frontend/pending.h"
#include "platform/unit_path.h"
#include "tests/support/capture.h"

namespace {

// The caller level that error_code_get_message_for reads through level().
int g_level;
int level() { return g_level; }

// Plants the query and level, captures the printed envelope, and clears the request so each reply
// starts fresh.
std::string reply(const std::string &query, int lvl)
{
    set_request(query);
    g_level = lvl;
    std::string out = capture_stdout([] { error_code_get_message_for(level); });
    clear_request();
    return out;
}

TEST(PendingMessageTest, ShownOnceThenGone)
{
    // unit_path places the message file under the test program's unit root.
    const std::string file = unit_path("/tmp/cgi_error_msg");
    std::ofstream(file) << "Port 3 \"uplink\" is down\nsecond line\n";
    const std::string q = "config=x&section_name=y";

    // Without both form values, or without a session, the file stays.
    EXPECT_EQ(reply("config=x", 7), R"({"response": {"status": -2, "startRows": 0, "endRows": 0, "totalRows": 0}})");
    // Without a session the level is printed as the status with no data: -10 here, and 0 on the
    // next line. The file is left for a later read.
    EXPECT_EQ(reply(q, -10), R"({"response": {"status": -10, "startRows": 0, "endRows": 0, "totalRows": 0}})");
    EXPECT_EQ(reply(q, 0), R"({"response": {"status": 0, "startRows": 0, "endRows": 0, "totalRows": 0}})");

    // Only the first line is returned, with its line break kept and its quotes escaped. The second
    // reply is empty, so the message is handed out once.
    EXPECT_EQ(reply(q, 1),
              R"({"response": {"data": [{"label": "Port 3 \"uplink\" is down\n"}], "status": 0, "startRows": 0, "endRows": 1, "totalRows": 1}})");
    EXPECT_EQ(reply(q, 1), R"({"response": {"data": [], "status": 0, "startRows": 0, "endRows": 0, "totalRows": 0}})");
}

} // namespace
