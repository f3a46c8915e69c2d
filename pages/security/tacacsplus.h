// The TACACS+ servers page: up to eight servers and the default key and
// timeout they fall back on.
#pragma once

int security_tacacsplus();
