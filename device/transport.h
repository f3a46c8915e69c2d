// What the channels talk to: on the switch the kernel module and the chip
// driver (device/transport_linux.cpp); on a development host the simulated
// switch's model of them.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Issues one kernel module request and stores the ioctl result in *result.
// False when the device cannot be opened.
bool device_ski_request(uint32_t code, void *record, int *result);

// Exchanges one chip driver request: `buf` holds the 18-byte header and the
// payload, and receives the driver's answer. Returns 0 on success, -1 when
// the channel cannot be opened or the driver refuses the option.
int device_chip_request(bool set, uint32_t option, void *buf, size_t length);
