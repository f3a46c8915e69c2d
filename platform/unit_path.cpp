/*
 * Computes the unit's root once, from SWITCH_ROOT on a host and empty on the device, and puts it
 * in front of each system path.
 */
#include "platform/unit_path.h"

#include <cstdlib>

const std::string &unit_root()
{
    static const std::string root = [] {
#ifdef WEBMGMT_DEVICE
        return std::string();
#else
        const char *env = std::getenv("SWITCH_ROOT");
        std::string r = env ? env : "";
        // Paths begin with "/", so the root "/tmp/u1/" becomes "/tmp/u1" and "/etc" maps to
        // "/tmp/u1/etc", not "/tmp/u1//etc".
        while (!r.empty() && r.back() == '/')
            r.pop_back();
        return r;
#endif
    }();
    return root;
}

std::string unit_path(std::string_view path)
{
    std::string out = unit_root();
    out.append(path);
    return out;
}
