// The hardware profile of the simulated unit: one model with 24 copper PoE
// ports, 4 fiber ports and 8 link aggregation groups.
//
// Logical ports: physical ports are 0 to 27 (copper 0 to 23, fiber 24 to 27),
// LAG t (0 to 7) is logical port 28 + t. PoE ports are logical 0 to 23.
#pragma once

#include <stdint.h>

namespace sim {

inline constexpr char kModelName[] = "SWS-2804P";
inline constexpr char kFirmwareVersion[] = "1.0.0.1";
inline constexpr char kBaseMac[] = "02:53:57:00:00:01";

inline constexpr uint32_t kCopperPorts = 24;
inline constexpr uint32_t kFiberPorts = 4;
inline constexpr uint32_t kLagCount = 8;
inline constexpr uint32_t kPhysicalPorts = kCopperPorts + kFiberPorts;
inline constexpr uint32_t kLogicalPorts = kPhysicalPorts + kLagCount;
inline constexpr uint32_t kFirstLag = kPhysicalPorts;
inline constexpr uint32_t kPoePorts = kCopperPorts;
inline constexpr int32_t kPoeBudgetWatts = 370;
// The switch chip's own port towards the CPU.
inline constexpr uint32_t kCpuPort = 28;

constexpr bool port_is_physical(uint32_t port) { return port < kPhysicalPorts; }
constexpr bool port_is_lag(uint32_t port) { return port >= kFirstLag && port < kLogicalPorts; }
constexpr bool port_is_fiber(uint32_t port) { return port >= kCopperPorts && port < kPhysicalPorts; }
constexpr bool port_has_poe(uint32_t port) { return port < kPoePorts; }

static_assert(kLogicalPorts == 36);

} // namespace sim
