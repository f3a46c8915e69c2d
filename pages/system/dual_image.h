// "system_dual_image": the two firmware image banks, what they hold, which
// one starts next, and erasing the inactive one.
#pragma once

int system_dual_image();
