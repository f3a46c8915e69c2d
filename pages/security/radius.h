// The RADIUS servers page: up to eight servers and the default key, timeout
// and retry count they fall back on.
#pragma once

int security_radius();
