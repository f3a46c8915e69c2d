// Reset to factory defaults, reset with kept settings, and restart.
#include "maintenance/reset.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/frame.h"
#include "frontend/process.h"
#include "frontend/request.h"
#include "frontend/status.h"
#include "maintenance/shared.h"
#include "platform/unit_path.h"
#include "session/auth.h"

using maintenance::comma_items;
using maintenance::config_folder;
using maintenance::numbered;
using maintenance::plain_name;
using maintenance::reply;

namespace {

// The configuration folder that `path` names in any of its forms (a
// trailing "/", "//", "." parts); empty when it names none of them or
// climbs with "..".
std::string config_folder_of(const char *path)
{
    if (path[0] != '/')
        return {};
    std::string folder;
    for (std::string_view rest = path; !rest.empty();) {
        size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
            return {};
        folder += '/';
        folder += part;
    }
    return config_folder(folder.c_str()) ? folder : std::string();
}

struct kept_folder {
    std::string path;
    std::string items; // joined by "|"
};

// The folders whose listed items a reset keeps; STATUS_OK or
// STATUS_BAD_VALUE. A value list shorter than three characters keeps
// nothing of its folder.
int read_kept_folders(std::vector<kept_folder> &out)
{
    for (int i = 1;; ++i) {
        const char *path = form_value(numbered("path", i).c_str());
        if (!path)
            return STATUS_OK;
        const char *value = form_value(numbered("value", i).c_str());
        if (!value || std::strlen(value) < 3)
            continue;
        std::string folder = config_folder_of(path);
        if (folder.empty())
            return STATUS_BAD_VALUE;
        kept_folder kept{std::move(folder), {}};
        for (std::string_view item : comma_items(value)) {
            // An item is a name, never an option of the tool.
            if (!plain_name(item) || item.find('|') != std::string_view::npos || item.front() == '-')
                return STATUS_BAD_VALUE;
            if (!kept.items.empty())
                kept.items += '|';
            kept.items += item;
        }
        if (!kept.items.empty())
            out.push_back(std::move(kept));
    }
}

} // namespace

int reboot()
{
    if (getIsDemoMode())
        return reply(STATUS_DEMO_MODE);
    if (!require_level(LEVEL_ADMIN, check_authUser))
        return 0;
    const char *config = form_value("config");
    int rc;
    if (config && std::strcmp(config, "default") == 0) {
        const char *act = form_value("act");
        rc = act && std::strcmp(act, "clearCrt") == 0 ? run_program({"/sbin/reset", "default", "clearCrt"})
                                                       : run_program({"/sbin/reset", "default"});
    } else if (config && std::strcmp(config, "keep") == 0) {
        std::vector<kept_folder> kept;
        if (read_kept_folders(kept) != STATUS_OK)
            return reply(STATUS_BAD_VALUE);
        for (const kept_folder &k : kept) {
            const std::string folder = unit_path(k.path);
            run_program({"/sbin/reverseremove", folder.c_str(), k.items.c_str()});
        }
        rc = run_program({"/sbin/reset"});
    } else {
        rc = run_program({"/sbin/reset"});
    }
    return reply(rc == 0 ? STATUS_OK : STATUS_FAILED);
}
