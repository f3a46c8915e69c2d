// The platform's JSON and file-lock helpers.
#pragma once

#include <jansson.h>

#ifdef __cplusplus
extern "C" {
#endif

// A new envelope {"response": {"data": data, "status": status, "startRows": 0,
// "endRows": n, "totalRows": n}}; n is the number of elements of an array
// `data` (1 for any other value, 0 when data is absent). `data` is borrowed.
json_t *json_response(json_t *data, int status);

// The parsed JSON value of the file at the system path `path` (put under the
// unit's root), or NULL.
json_t *json_load(const char *path);

// Exclusive lock between processes for one system path: a handle, negative
// on failure. json_load_unlock releases it.
int json_load_lock(const char *path);
void json_load_unlock(int handle);

// The same lock for files that are not JSON (`lockpath` is the lock file).
int my_filelock(const char *lockpath);
void my_fileunlock(int handle);

// The member `table` of a status file's data (a new reference), or NULL.
json_t *jso_service_to_data(json_t *file_data, const char *table);
// As above, keeping only the entries whose "section" equals `section`.
json_t *jso_service_to_data_filtersession(json_t *file_data, const char *table, const char *section);

#ifdef __cplusplus
}
#endif
