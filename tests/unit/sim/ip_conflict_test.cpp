// The IP conflict binding entries as the hardware model holds them: read in
// one scan and kept, yet every change to them shows at the next call.
#include <arpa/inet.h>
#include <string.h>

#include <functional>
#include <string>

#include "platform/ip_conflict.h"
#include "platform/isg.h"
#include "platform/types.h"
#include "sim/store.h"
#include "sim_test.h"

namespace {

class IcpModel : public UnitTest {};

// Entry `index` as "IP PORT KIND", "-" when unused.
std::string entry_text(uint32_t index)
{
    // Filled with a nonzero pattern so a get that skips the entry is caught; ip is held in host
    // order, hence htonl before inet_ntoa.
    sys_icp_bind_entry_t e;
    memset(&e, 0x5a, sizeof e);
    EXPECT_EQ(sal_icp_bind_entry_get(index, &e), SYS_ERR_OK) << index;
    if (!e.used)
        return "-";
    in_addr a;
    a.s_addr = htonl(e.ip);
    return std::string(inet_ntoa(a)) + " " + std::to_string(e.port) + " " + std::to_string(e.kind);
}

} // namespace

TEST_F(IcpModel, EntriesShowEveryChange)
{
    const uint32_t size = sys_isg_bindingMaxEntryNum_ret();
    sys_icp_bind_entry_t e;
    // An index equal to the table size is out of range, so valid indexes run from 0 to size - 1.
    EXPECT_EQ(sal_icp_bind_entry_get(size, &e), SYS_ERR_OUT_OF_RANGE);
    EXPECT_EQ(sal_icp_bind_entry_get(0, nullptr), SYS_ERR_NULL_POINTER);

    // Entries live in the state store as "sim.icp.bind.N" with text "IP PORT KIND". The key "03"
    // names no entry, so entry 3 keeps its value; an unparsable port leaves entry 5 unused; key
    // 128 leaves entry 127 as it was; deleting a key empties its entry.
    struct Step {
        const char *name;
        std::function<void()> change;
        uint32_t index;
        std::string shown;
    } steps[] = {
        {"none", [] {}, 3, "-"},
        {"put here", [] { ASSERT_EQ(store_put(STORE_STATE, "sim.icp.bind.3", "192.168.1.20 4 1"), SYS_ERR_OK); }, 3,
         "192.168.1.20 4 1"},
        {"put by another process",
         [] {
             // The put is made in a child process, so the entry must reflect a change made outside
             // this process.
             ASSERT_EQ(run_in_child([] {
                           return store_put(STORE_STATE, "sim.icp.bind.127", "10.0.0.9 27 4") == SYS_ERR_OK ? 0 : 1;
                       }),
                       0);
         },
         127, "10.0.0.9 27 4"},
        {"changed by switchsim",
         [] { ASSERT_EQ(run_switchsim("state-set", sim_test_root(), {"sim.icp.bind.3", "192.168.1.21 5 2"}), 0); },
         3, "192.168.1.21 5 2"},
        {"a key that is not an entry's",
         [] { ASSERT_EQ(store_put(STORE_STATE, "sim.icp.bind.03", "10.1.1.1 1 1"), SYS_ERR_OK); }, 3,
         "192.168.1.21 5 2"},
        {"a text that does not parse",
         [] { ASSERT_EQ(store_put(STORE_STATE, "sim.icp.bind.5", "10.1.1.1 x 1"), SYS_ERR_OK); }, 5, "-"},
        {"beyond the table", [] { ASSERT_EQ(store_put(STORE_STATE, "sim.icp.bind.128", "10.1.1.1 1 1"), SYS_ERR_OK); },
         127, "10.0.0.9 27 4"},
        {"removed", [] { ASSERT_EQ(store_del(STORE_STATE, "sim.icp.bind.3"), SYS_ERR_OK); }, 3, "-"},
    };
    // Each step applies its change, reads its entry twice to check a repeated read gives the same
    // text, and checks that entry 0, never written, stays unused.
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        EXPECT_EQ(entry_text(step.index), step.shown);
        EXPECT_EQ(entry_text(step.index), step.shown) << "read again";
        EXPECT_EQ(entry_text(0), "-");
    }
}
