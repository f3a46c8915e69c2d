// Configuration downloads: the startup or exported configuration file, and
// the archive of the configuration folders.
#pragma once

// PATH_INFO endpoint; the dispatcher has checked for an administrator, and
// the endpoint writes its own header.
int cfgbackup();

// Command of the command table.
int doWebBackup();
