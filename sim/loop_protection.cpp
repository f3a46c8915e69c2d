// Loop protection on the simulated unit (platform/loop_protection.h).
//
// Hardware model (state):
//   sim.loop.blocked       ports loop protection has blocked, "3,7"
#include "platform/loop_protection.h"

#include "platform/masks.h"
#include "platform/sal.h"
#include "sim/codec.h"
#include "sim/profile.h"
#include "sim/sim.h"
#include "sim/store.h"

namespace {

// The blocked set lives in the state store rather than the running configuration.
constexpr char kLoopKey[] = "sim.loop.blocked";

} // namespace

int32_t sal_loop_block_ports_get(sys_logic_portmask_t *mask)
{
    if (int32_t rc = sim_enter(__func__, mask))
        return rc;
    // The read's outcome is not checked, so once sim_enter succeeds this returns SYS_ERR_OK.
    sim::stored_ports(STORE_STATE, kLoopKey, sim::kLogicalPorts, *mask);
    return SYS_ERR_OK;
}

int32_t sal_loop_ports_unlock_set(uint32_t port)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    if (port >= sim::kLogicalPorts)
        return SYS_ERR_PORT_ID;
    StoreWrite w;
    sys_logic_portmask_t blocked;
    // Read through `w` in the same write. Only `port` leaves the set, and the key is rewritten
    // even if that port was not blocked.
    sim::stored_ports(w, STORE_STATE, kLoopKey, sim::kLogicalPorts, blocked);
    portmask_unset(blocked, port);
    w.put(STORE_STATE, kLoopKey, sim_ports_text(blocked));
    return w.commit();
}
