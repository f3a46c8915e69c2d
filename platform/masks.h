// Typed helpers over the platform's port and VLAN masks.
#pragma once

#include <cstring>

#include "platform/types.h"

inline void portmask_clear(sys_logic_portmask_t &m)
{
    std::memset(&m, 0, sizeof m);
}
// A port counts only when its bit lies inside the SYS_PORTMASK_WORDS words; set and unset ignore
// any other port, and test reads it as absent.
inline bool portmask_valid(uint32_t port)
{
    return port < SYS_PORTMASK_WORDS * 32;
}
inline void portmask_set(sys_logic_portmask_t &m, uint32_t port)
{
    if (portmask_valid(port))
        m.bits[port / 32] |= 1u << (port % 32);
}
inline void portmask_unset(sys_logic_portmask_t &m, uint32_t port)
{
    if (portmask_valid(port))
        m.bits[port / 32] &= ~(1u << (port % 32));
}
inline bool portmask_test(const sys_logic_portmask_t &m, uint32_t port)
{
    return portmask_valid(port) && (m.bits[port / 32] >> (port % 32)) & 1u;
}
inline void portmask_or(sys_logic_portmask_t &into, const sys_logic_portmask_t &m)
{
    for (int i = 0; i < SYS_PORTMASK_WORDS; ++i)
        into.bits[i] |= m.bits[i];
}

inline void vlanmask_clear(sys_vlanmask_t &m)
{
    std::memset(&m, 0, sizeof m);
}
inline void vlanmask_set(sys_vlanmask_t &m, uint32_t vid)
{
    if (vid < SYS_VLAN_NUM)
        m.bits[vid / 32] |= 1u << (vid % 32);
}
// Sets VLANs first to last (those below SYS_VLAN_NUM), a word at a time.
inline void vlanmask_set_range(sys_vlanmask_t &m, uint32_t first, uint32_t last)
{
    // Clamping the end keeps every word index inside the mask; a first past the clamped end leaves
    // the loop unrun.
    if (last >= SYS_VLAN_NUM)
        last = SYS_VLAN_NUM - 1;
    while (first <= last) {
        const uint32_t bit = first % 32;
        // Each pass fills from first to the end of its word or to last: first 30, last 40 sets
        // bits 30 and 31 of word 0, then bits 0 to 8 of word 1.
        const uint32_t count = last - first + 1 < 32 - bit ? last - first + 1 : 32 - bit;
        // A full word is written as ~0u because shifting 1u by 32 is undefined.
        const uint32_t bits = count == 32 ? ~0u : ((1u << count) - 1u) << bit;
        m.bits[first / 32] |= bits;
        first += count;
    }
}
inline bool vlanmask_test(const sys_vlanmask_t &m, uint32_t vid)
{
    return vid < SYS_VLAN_NUM && (m.bits[vid / 32] >> (vid % 32)) & 1u;
}
