// Process entry and command dispatch.
#include "frontend/commands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/headers.h"
#include "frontend/pending.h"
#include "frontend/request.h"
#include "session/login.h"

namespace {

// In the order the browser's commands are looked up; the first row of a name
// wins.
constexpr command_row items[] = {
    {"get_validation_code", get_validation_code, plainHeader},
    {"get_RSA_Key", get_RSA_Key, plainHeader},
    {"login", login, noHeader},
    {"logout", logout, noHeader},
    {"set_timeout", set_timeout, jsonHeader},
    {"is_default_pw", is_default_pw, plainHeader},
    {"polling_session", polling_session, jsonHeader},
    {"error_code_get_message", error_code_get_message, jsonHeader},
    {"error_code_dialog", error_code_dialog, jsonHeader},
};

const char *base_name(const char *path)
{
    if (!path)
        return "";
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

} // namespace

const command_row *getHashItem(const char *name)
{
    if (!name)
        return nullptr;
    for (const command_row &row : items)
        if (std::strcmp(row.name, name) == 0)
            return &row;
    return nullptr;
}

int webmgmt_main(int argc, char **argv, char **envp)
{
    cgi = cgiInit(argc, argv, envp);
    cgienv = envp;

    if (std::strcmp(base_name(argc > 0 ? argv[0] : nullptr), "setget.cgi") == 0) {
        // The service query endpoint answers in plain text.
        plainHeader();
    } else if (std::getenv("PATH_INFO")) {
        // No upload or download endpoint answers to this path.
        cgiHeader();
    } else if (const char *action = form_value("action")) {
        if (const command_row *row = getHashItem(action)) {
            row->header();
            row->handler();
        } else {
            cgiHeader();
        }
    }

    std::fflush(stdout);
    cgiFree(cgi);
    cgi = nullptr;
    return 0;
}
