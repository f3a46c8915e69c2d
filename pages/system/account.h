// The user accounts page: the local accounts (list, create, change, delete)
// and the SSH public key of the web user.
#pragma once

int system_account();
