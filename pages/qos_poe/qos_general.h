// The general QoS pages: QoS and trust modes, per-port default CoS and
// remarking, queue scheduling, and the CoS, DSCP and IP-precedence maps.
#pragma once

int qos_genreal_qos_properties();
int qos_genreal_port_settings();
int qos_genreal_queue_settings();
int qos_genreal_cos_mapping();
int qos_genreal_dscp_mapping();
int qos_genreal_ipp_mapping();
