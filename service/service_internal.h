// Inner parts of the service query endpoint, for its tests and fuzz target.
#pragma once

#include <string>

namespace service_internal {

struct service_request {
    std::string mac, cmd, pass;
};

// "a=1&b=2": the values are taken as they stand; empty ones are ignored.
service_request parse_query(const char *query);

} // namespace service_internal
