// Uploads into the switch file area and the tools that consume them: the
// firmware image, a configuration to import, a VPN client profile, an SSH
// public key and a DHCP binding batch, chosen by PATH_INFO.
#pragma once

#include <cstddef>

// The buffer of a saved file name: at most 255 bytes and the end.
inline constexpr size_t UPLOAD_NAME_SIZE = 256;

// Moves the first uploaded file into the switch file area
// "/data/switch/files" under the browser's file name (HTML-escaped), which is
// written to `name`. 0 when moved; -1 when there is no upload, the move
// fails, or the name is refused: one that is not a plain file name, or one
// `accept` (when given) turns down. A refused name writes "Invalid input"
// into the reply body.
int saveUploadedFile(char name[UPLOAD_NAME_SIZE], bool (*accept)(const char *name) = nullptr);

// PATH_INFO endpoints; the dispatcher has written the header and checked for
// an administrator.
int fwupgrade();
int cfgimport();
int vpnCfgUpload();
int sshKeyUpload();
int DHCP_BItM();
