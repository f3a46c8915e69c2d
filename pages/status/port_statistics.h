// The port traffic pages.
#pragma once

// "status_port_statistics": "getportstatistics" lists the interface counters
// of every logical port, groups included, with the error sums;
// "clear_porterror" (administrators) sets every port's counters to 0.
int status_port_statistics();
// "status_port_bandwidth_get_status": each physical port's transmit ("tx")
// and receive ("rx") rate over the product's wait (half a second), against
// its line rate; the status is the caller's level.
int status_port_bandwidth_get_status();
