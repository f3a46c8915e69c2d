// The channels on the switch: the kernel module's device file and the chip
// driver's socket options. Built only in the device variant
// (webmgmt_device_variant); on a host the simulated switch's model
// (sim/device_model.cpp) stands in its place.
#include "device/transport.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

bool device_ski_request(uint32_t code, void *record, int *result)
{
    int fd = open("/dev/ski", O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    *result = ioctl(fd, code, record);
    close(fd);
    return true;
}

int device_chip_request(bool set, uint32_t option, void *buf, size_t length)
{
    int s = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, 255);
    if (s < 0) {
        std::perror("rtrpc socket");
        return -1;
    }
    socklen_t len = (socklen_t)length;
    int rc = set ? setsockopt(s, 0, (int)option, buf, len) : getsockopt(s, 0, (int)option, buf, &len);
    if (rc != 0)
        std::perror("rtrpc request");
    close(s);
    return rc == 0 ? 0 : -1;
}
