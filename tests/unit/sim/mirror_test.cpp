// The mirror group model beyond what the page shows: refused values change
// nothing, setting sources puts a group in use and deleting it clears target,
// ingress, sources and state together.
#include <string>

#include "platform/masks.h"
#include "platform/mirror.h"
#include "sim/sim.h"
#include "sim_test.h"

namespace {

// Checks the simulated mirror groups through the platform calls. The fixture's group helper reads
// a group's target port and target state, its ingress state, its group state and its rx and tx
// source masks, and joins them into one string, so a test compares a whole group at once. One test
// sends an out-of-range group, a target port the model refuses, an ingress value other than 0 or 1
// and a source mask with port 40, then finds group 0 still empty. The other test builds group 3
// step by step and checks that group 2 stays untouched and that deleting group 3 clears it again.
class MirrorModel : public UnitTest {
  protected:
    // "target/targetState ingress state rx|tx" of a group.
    static std::string group(uint32_t g)
    {
        sys_logic_port_t port = 0;
        uint32_t target_state = 0, ingress = 0, state = 0;
        sys_logic_portmask_t rx, tx;
        EXPECT_EQ(sal_mirror_group_targetPort_get(g, &port, &target_state), SYS_ERR_OK);
        EXPECT_EQ(sal_mirror_group_igrState_get(g, &ingress), SYS_ERR_OK);
        EXPECT_EQ(sal_mirror_group_state_get(g, &state), SYS_ERR_OK);
        EXPECT_EQ(sal_mirror_group_sourcePort_get(g, &rx, &tx), SYS_ERR_OK);
        return std::to_string(port) + "/" + std::to_string(target_state) + " " + std::to_string(ingress) + " " +
               std::to_string(state) + " " + sim_ports_text(rx) + "|" + sim_ports_text(tx);
    }
};

} // namespace

TEST_F(MirrorModel, RefusedValuesChangeNothing)
{
    sys_logic_portmask_t ok, beyond;
    portmask_clear(ok);
    portmask_set(ok, 2);
    portmask_clear(beyond);
    portmask_set(beyond, 40);
    sys_logic_port_t port;
    uint32_t state;
    // Group 4 is refused while group 3 is accepted below, so group numbers here stop at 3.
    EXPECT_EQ(sal_mirror_group_targetPort_get(4, &port, &state), SYS_ERR_OUT_OF_RANGE);
    EXPECT_EQ(sal_mirror_group_del(4), SYS_ERR_OUT_OF_RANGE);
    EXPECT_EQ(sal_mirror_group_targetPort_set(0, 28, 1), SYS_ERR_PORT_ID); // a group port
    EXPECT_EQ(sal_mirror_group_igrState_set(0, 2), SYS_ERR_INPUT);
    EXPECT_EQ(sal_mirror_group_sourcePort_set(0, &ok, &beyond), SYS_ERR_PORT_ID);
    // Empty masks print as nothing, so an untouched group reads "0/0 0 0 |". That none of the
    // calls above left a trace shows they failed before changing anything.
    EXPECT_EQ(group(0), "0/0 0 0 |");
}

TEST_F(MirrorModel, SourcesPutTheGroupInUseAndDeleteClearsIt)
{
    sys_logic_portmask_t rx, none;
    portmask_clear(rx);
    portmask_set(rx, 1);
    portmask_set(rx, 29);
    portmask_clear(none);
    ASSERT_EQ(sal_mirror_group_targetPort_set(3, 5, 1), SYS_ERR_OK);
    ASSERT_EQ(sal_mirror_group_igrState_set(3, 1), SYS_ERR_OK);
    // Target and ingress are set, but the group state stays 0 until sources are given.
    EXPECT_EQ(group(3), "5/1 1 0 |");
    ASSERT_EQ(sal_mirror_group_sourcePort_set(3, &rx, &none), SYS_ERR_OK);
    // Setting rx sources alone turns the group state to 1, and the tx side stays empty.
    EXPECT_EQ(group(3), "5/1 1 1 1,29|");
    EXPECT_EQ(group(2), "0/0 0 0 |");
    ASSERT_EQ(sal_mirror_group_del(3), SYS_ERR_OK);
    // Delete clears target, ingress, sources and state together, back to the untouched form.
    EXPECT_EQ(group(3), "0/0 0 0 |");
}
