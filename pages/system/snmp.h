// "system_snmp": the SNMP agent's views, access groups, communities, SNMPv3
// users, engine IDs, traps and notification receivers.
#pragma once

int system_snmp();
