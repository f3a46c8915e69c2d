// Internals of the simulated spanning tree (sim/stp.cpp) for switchsim and
// the simulator's tests.
#pragma once

#include <stdint.h>

// Puts a bridge behind logical port `port`: `bridge` is "<priority> <MAC>"
// (a bridge priority, a MAC like 00:11:22:33:44:55), or "none" to take it
// away. The topology-change time becomes now. SYS_ERR_INPUT for what does
// not fit.
int32_t sim_stp_neighbor_set(uint32_t port, const char *bridge);

// `count` hello times pass: every active port whose BPDU filter is off
// sends `count` BPDUs while designated and receives `count` from its
// neighbor (MSTP BPDUs with version MSTP, else configuration BPDUs).
int32_t sim_stp_hello(uint32_t count);
