// The login commands of the command table.
#pragma once

int get_validation_code();
int get_RSA_Key();
int login();
int logout();
int set_timeout();
int is_default_pw();
int polling_session();
