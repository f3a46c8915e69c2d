// The multicast database as the multicast pages read it: its size, then
// each entry by index, into one record.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// Where a walk stopped: 0, or the code of the size read (at_size) or of an
// entry read that the walk did not go past.
struct mcast_walk_end {
    int32_t rc = SYS_ERR_OK;
    bool at_size = false;
};

// Reads sal_mcast_databaseSize_get, then entries 0 to size - 1 with
// sal_mcast_database_get, giving each to visit(entry), which answers false
// to stop. An entry that cannot be read goes to unread(index, rc), which
// answers true to go on past it and false to end the walk with rc. Each entry
// costs one read, whatever its index.
template <typename Visit, typename Unread>
mcast_walk_end mcast_database_walk(Visit visit, Unread unread)
{
    mcast_walk_end end;
    uint32_t size = 0;
    if ((end.rc = sal_mcast_databaseSize_get(&size)) != SYS_ERR_OK) {
        end.at_size = true;
        return end;
    }
    sys_mcast_entry_t entry;
    for (uint32_t i = 0; i < size; ++i) {
        entry.index = i;
        if (int32_t rc = sal_mcast_database_get(&entry)) {
            if (unread(i, rc))
                continue;
            end.rc = rc;
            return end;
        }
        if (!visit(entry))
            break;
    }
    return end;
}

// A walk that ends at the first entry that cannot be read.
template <typename Visit>
mcast_walk_end mcast_database_walk(Visit visit)
{
    return mcast_database_walk(visit, [](uint32_t, int32_t) { return false; });
}

// True for an entry of the IPv4 family whose group lies in 224.0.0.0/4.
inline bool mcast_ipv4_group(const sys_mcast_entry_t &e)
{
    return e.family == SYS_MCAST_IPV4 && (e.group & 0xf0000000u) == 0xe0000000u;
}
