// The VLAN pages: creating, deleting and listing VLANs, renaming one, and
// the VLAN settings of the ports.
#pragma once

int switch_vlan_create_vlan();
int switch_vlan_get_vlan();
int switch_vlan_edit_name();
int switch_lan_vlanmanagement();
