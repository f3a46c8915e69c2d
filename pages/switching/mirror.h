// The port mirroring page: the four mirror groups, each with a target port,
// whether that port still accepts ingress traffic, and the source ports whose
// received and transmitted traffic is copied to it.
#pragma once

int switch_lan_mirror();
