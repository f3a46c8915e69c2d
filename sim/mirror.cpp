// Port mirroring on the simulated unit (platform/mirror.h).
//
// Running configuration, per group G (0-3):
//   mirror.G.target        target port, a physical logical port (absent: 0)
//   mirror.G.targetState   "1" while a target is set (absent: 0)
//   mirror.G.ingress       ingress state of the target, "0" / "1" (absent: 0)
//   mirror.G.state         "1" while the group is in use (absent: 0)
//   mirror.G.rx            received-traffic sources, "3,7" (absent: none)
//   mirror.G.tx            transmitted-traffic sources
//
// Setting the sources puts the group in use; deleting the group removes all
// of its keys, so target, sources and group state change together.
#include "platform/mirror.h"

#include <string>

#include "platform/masks.h"
#include "platform/sal.h"
#include "sim/codec.h"
#include "sim/profile.h"
#include "sim/sim.h"
#include "sim/store.h"

namespace {

std::string group_prefix(uint32_t group) { return "mirror." + std::to_string(group) + "."; }
std::string group_key(uint32_t group, const char *field) { return group_prefix(group) + field; }

bool group_ok(uint32_t group) { return group < SYS_MIRROR_GROUP_NUM; }

// A stored 0/1 value of the group; absent or unreadable: 0.
int32_t stored_flag(uint32_t group, const char *field, uint32_t &out)
{
    return sim::stored_number(STORE_CONFIG, group_key(group, field), 0u, out, 0, 1);
}

// True when `mask` holds only logical ports.
bool logical_only(const sys_logic_portmask_t &mask)
{
    for (uint32_t p = sim::kLogicalPorts; p < sizeof(mask.bits) * 8; p++)
        if (portmask_test(mask, p))
            return false;
    return true;
}

} // namespace

int32_t sal_mirror_group_del(uint32_t group)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    if (!group_ok(group))
        return SYS_ERR_OUT_OF_RANGE;
    return store_del_prefix(STORE_CONFIG, group_prefix(group));
}

int32_t sal_mirror_group_targetPort_get(uint32_t group, sys_logic_port_t *port, uint32_t *state)
{
    if (int32_t rc = sim_enter(__func__, port, state))
        return rc;
    if (!group_ok(group))
        return SYS_ERR_OUT_OF_RANGE;
    uint32_t target = 0, on = 0;
    if (int32_t rc = sim::stored_number(STORE_CONFIG, group_key(group, "target"), 0u, target, 0,
                                        sim::kPhysicalPorts - 1))
        return rc;
    if (int32_t rc = stored_flag(group, "targetState", on))
        return rc;
    *port = target;
    *state = on;
    return SYS_ERR_OK;
}

int32_t sal_mirror_group_targetPort_set(uint32_t group, sys_logic_port_t port, uint32_t state)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    if (!group_ok(group))
        return SYS_ERR_OUT_OF_RANGE;
    if (!sim::port_is_physical(port))
        return SYS_ERR_PORT_ID;
    StoreWrite w;
    w.put(STORE_CONFIG, group_key(group, "target"), sim::number_text(port));
    w.put(STORE_CONFIG, group_key(group, "targetState"), state ? "1" : "0");
    return w.commit();
}

int32_t sal_mirror_group_igrState_get(uint32_t group, uint32_t *state)
{
    if (int32_t rc = sim_enter(__func__, state))
        return rc;
    if (!group_ok(group))
        return SYS_ERR_OUT_OF_RANGE;
    return stored_flag(group, "ingress", *state);
}

int32_t sal_mirror_group_igrState_set(uint32_t group, uint32_t state)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    if (!group_ok(group))
        return SYS_ERR_OUT_OF_RANGE;
    if (state > 1)
        return SYS_ERR_INPUT;
    return store_put(STORE_CONFIG, group_key(group, "ingress"), sim::number_text(state));
}

int32_t sal_mirror_group_state_get(uint32_t group, uint32_t *state)
{
    if (int32_t rc = sim_enter(__func__, state))
        return rc;
    if (!group_ok(group))
        return SYS_ERR_OUT_OF_RANGE;
    return stored_flag(group, "state", *state);
}

int32_t sal_mirror_group_sourcePort_get(uint32_t group, sys_logic_portmask_t *rx, sys_logic_portmask_t *tx)
{
    if (int32_t rc = sim_enter(__func__, rx, tx))
        return rc;
    if (!group_ok(group))
        return SYS_ERR_OUT_OF_RANGE;
    sim::stored_ports(STORE_CONFIG, group_key(group, "rx"), sim::kLogicalPorts, *rx);
    sim::stored_ports(STORE_CONFIG, group_key(group, "tx"), sim::kLogicalPorts, *tx);
    return SYS_ERR_OK;
}

int32_t sal_mirror_group_sourcePort_set(uint32_t group, const sys_logic_portmask_t *rx,
                                        const sys_logic_portmask_t *tx)
{
    if (int32_t rc = sim_enter(__func__, rx, tx))
        return rc;
    if (!group_ok(group))
        return SYS_ERR_OUT_OF_RANGE;
    if (!logical_only(*rx) || !logical_only(*tx))
        return SYS_ERR_PORT_ID;
    StoreWrite w;
    w.put(STORE_CONFIG, group_key(group, "rx"), sim_ports_text(*rx));
    w.put(STORE_CONFIG, group_key(group, "tx"), sim_ports_text(*tx));
    w.put(STORE_CONFIG, group_key(group, "state"), "1");
    return w.commit();
}
