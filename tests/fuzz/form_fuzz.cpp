// Fuzz target of the form readers (frontend/form.h) on a request parsed from
// the input: the input is the query string of a GET request, and the readers
// read the values named
//   l  form_port_list      p  form_port        n  form_port_numbers (and
//                                                 bounded to the PoE ports)
//   v  form_vlan_list      u  form_ul          t  form_text (8 and 33 bytes)
//
// A port list reads as the platform reads the whole value, or fails with one
// warning; a port reads to the port whose name is the value; port numbers are
// ports that exist; a VLAN list prints and reads back; form_text stays within
// its buffer (a canary behind it) and gives the value's beginning.
#include "frontend/form.h"
#include "frontend/request.h"
#include "platform/sal.h"
#include "request/cgi_internal.h"

#include <jansson.h>
#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "form_fuzz: %s\n", what);
        std::abort();
    }
}

bool one_warning(json_t *msgs)
{
    if (json_array_size(msgs) != 1)
        return false;
    const char *text = json_string_value(json_array_get(msgs, 0));
    return text && std::strncmp(text, "warning|STR2LPM_rx|", 19) == 0;
}

void port_list(json_t *msgs)
{
    const char *v = form_value("l");
    sys_logic_portmask_t mask;
    std::memset(&mask, 0xff, sizeof mask);
    int rc = form_port_list(msgs, "l", mask);
    sys_logic_portmask_t whole;
    const bool whole_ok = v && sys_port_uStr2lPortmask(v, &whole) == SYS_ERR_OK;
    if (rc == 0) {
        check(json_array_size(msgs) == 0, "a port list read with a warning");
        check(!v || whole_ok, "a port list read that the platform refuses");
        sys_logic_portmask_t expected{};
        if (v)
            expected = whole;
        check(std::memcmp(&mask, &expected, sizeof mask) == 0, "a port list read to another mask");
    } else {
        check(rc == -1 && v && !whole_ok, "a port list refused that the platform reads");
        check(one_warning(msgs), "a refused port list without its warning");
    }
}

void port(json_t *msgs)
{
    const char *v = form_value("p");
    uint32_t p = 0xdeadbeef;
    int rc = form_port(msgs, "p", p);
    if (!v) {
        check(rc == 0 && p == 0xdeadbeef && json_array_size(msgs) == 0, "an absent port read");
    } else if (rc == 0) {
        check(p < sys_logic_port_num_ret(), "a port that does not exist");
        check(strcasecmp(port_name(p).c_str(), v) == 0, "a port read as another");
        check(json_array_size(msgs) == 0, "a port read with a warning");
    } else {
        check(rc == -1 && p == 0xdeadbeef, "a refused port was set");
        check(one_warning(msgs), "a refused port without its warning");
    }
}

void port_numbers()
{
    const char *v = form_value("n");
    std::vector<uint32_t> ports = form_port_numbers("n");
    size_t pieces = v ? 1 : 0;
    for (const char *c = v; c && *c; ++c)
        pieces += *c == ',';
    check(ports.size() <= pieces, "more port numbers than pieces");
    for (uint32_t p : ports) {
        check(p < sys_logic_port_num_ret(), "a port number that does not exist");
        check(v && std::strstr(v, std::to_string(p).c_str()), "a port number not in the value");
    }
    // Bounded to the PoE ports: each once, ascending, all among the others.
    const std::vector<uint32_t> bounded = form_port_numbers("n", 24);
    for (size_t i = 0; i < bounded.size(); ++i) {
        check(bounded[i] < 24 && (i == 0 || bounded[i - 1] < bounded[i]), "bounded port numbers out of order");
        check(std::find(ports.begin(), ports.end(), bounded[i]) != ports.end(), "a bounded port number not read");
    }
    for (uint32_t p : ports)
        check(p >= 24 || std::find(bounded.begin(), bounded.end(), p) != bounded.end(), "a PoE port number lost");
    uint32_t one = 0xdeadbeef;
    if (form_port_number("n", one))
        check(ports.size() == 1 && ports[0] == one, "one port number read otherwise");
    else
        check(one == 0xdeadbeef, "a refused port number was set");
}

void vlan_list()
{
    const char *v = form_value("v");
    sys_vlanmask_t mask;
    std::memset(&mask, 0xff, sizeof mask);
    int32_t rc = form_vlan_list("v", mask);
    if (!v || rc != 0) {
        check(sys_util_vlanmask2Cnt(&mask) == 0, "VLANs from an absent or refused list");
        return;
    }
    std::string text = vlan_list_text(mask);
    check(!text.empty(), "a VLAN list does not print");
    sys_vlanmask_t back;
    check(sys_util_str2Vlanmask(text.c_str(), &back) == SYS_ERR_OK && std::memcmp(&back, &mask, sizeof mask) == 0,
          "a VLAN list reads back to another mask");
}

void text(size_t max)
{
    const char *v = form_value("t");
    constexpr size_t CANARY = 16;
    std::vector<char> buf(max + 1 + CANARY, char(0xa5));
    bool present = form_text("t", buf.data(), max);
    check(present == (v != nullptr), "form_text and the value disagree");
    for (size_t i = max + 1; i < buf.size(); ++i)
        check(buf[i] == char(0xa5), "form_text wrote past its buffer");
    check(buf[max] == '\0', "form_text did not end its text");
    const std::string expected = v ? std::string(v).substr(0, max) : std::string();
    check(std::string(buf.data()) == expected, "form_text gave another text");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string query(reinterpret_cast<const char *>(data), size);
    query.resize(std::strlen(query.c_str()));
    cgi_source src;
    src.method = "GET";
    src.query_string = query.c_str();
    cgi = cgi_parse(src);

    json_t *msgs = json_array();
    port_list(msgs);
    json_array_clear(msgs);
    port(msgs);
    json_decref(msgs);
    port_numbers();
    vlan_list();
    const char *u = form_value("u");
    check(form_ul("u", 77) == (u ? sys_util_str2ul_ret(u) : 77), "form_ul gave another number");
    text(8);
    text(33);

    cgiFree(cgi);
    cgi = nullptr;
    return 0;
}
