// Fuzz target of the service endpoint's query reading
// (service_internal::parse_query, on QUERY_STRING). The input is the query
// (a C string: it ends at a zero byte).
//
// The result must be the model's: pieces separated by "&", each "key=value"
// split at its first "="; a non-empty value of "mac", "cmd" or "pass" is
// taken, the last one winning.
#include "service/service_internal.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "service_fuzz: %s\n", what);
        std::abort();
    }
}

service_internal::service_request model(std::string_view q)
{
    service_internal::service_request r;
    for (;;) {
        size_t amp = q.find('&');
        std::string_view piece = q.substr(0, amp);
        size_t eq = piece.find('=');
        if (eq != std::string_view::npos && eq + 1 < piece.size()) {
            std::string_view key = piece.substr(0, eq), value = piece.substr(eq + 1);
            std::string *slot = key == "mac" ? &r.mac : key == "cmd" ? &r.cmd : key == "pass" ? &r.pass : nullptr;
            if (slot)
                *slot = std::string(value);
        }
        if (amp == std::string_view::npos)
            return r;
        q.remove_prefix(amp + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string query(reinterpret_cast<const char *>(data), size);
    query.resize(std::strlen(query.c_str()));
    const service_internal::service_request r = service_internal::parse_query(query.c_str());
    const service_internal::service_request m = model(query);
    check(r.mac == m.mac, "another mac");
    check(r.cmd == m.cmd, "another cmd");
    check(r.pass == m.pass, "another pass");
    for (const std::string *v : {&r.mac, &r.cmd, &r.pass})
        check(v->find('&') == std::string::npos && (v->empty() || query.find(*v) != std::string::npos),
              "a value that is not a piece of the query");
    const service_internal::service_request none = service_internal::parse_query(nullptr);
    check(none.mac.empty() && none.cmd.empty() && none.pass.empty(), "values without a query");
    return 0;
}
