// The platform's JSON envelope and file-lock helpers, as the simulated unit
// provides them.
#include "platform/jsonlib.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/unit_path.h"

json_t *json_response(json_t *data, int status)
{
    json_int_t rows = 0;
    if (data)
        rows = json_is_array(data) ? (json_int_t)json_array_size(data) : 1;
    json_t *inner = json_object();
    if (data)
        json_object_set(inner, "data", data);
    json_object_set_new(inner, "status", json_integer(status));
    json_object_set_new(inner, "startRows", json_integer(0));
    json_object_set_new(inner, "endRows", json_integer(rows));
    json_object_set_new(inner, "totalRows", json_integer(rows));
    json_t *envelope = json_object();
    json_object_set_new(envelope, "response", inner);
    return envelope;
}

json_t *json_load(const char *path)
{
    if (!path)
        return nullptr;
    json_error_t err;
    return json_load_file(unit_path(path).c_str(), 0, &err);
}

// Blocks until this process holds the exclusive lock of the file; the lock
// goes with the descriptor, so a process that dies releases it.
static int lock_file(const std::string &lockpath)
{
    int fd = open(lockpath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            close(fd);
            return -1;
        }
    }
    return fd;
}

int json_load_lock(const char *path)
{
    if (!path)
        return -1;
    return lock_file(unit_path(path) + ".lock");
}

void json_load_unlock(int handle)
{
    if (handle >= 0)
        close(handle);
}

int my_filelock(const char *lockpath)
{
    if (!lockpath)
        return -1;
    return lock_file(unit_path(lockpath));
}

void my_fileunlock(int handle)
{
    json_load_unlock(handle);
}

json_t *jso_service_to_data(json_t *file_data, const char *table)
{
    if (!json_is_object(file_data) || !table)
        return nullptr;
    return json_incref(json_object_get(file_data, table));
}

json_t *jso_service_to_data_filtersession(json_t *file_data, const char *table, const char *section)
{
    json_t *rows = jso_service_to_data(file_data, table);
    if (!rows || !section)
        return rows;
    json_t *out = json_array();
    if (json_is_array(rows)) {
        size_t i;
        json_t *row;
        json_array_foreach(rows, i, row) {
            const char *s = json_string_value(json_object_get(row, "section"));
            if (s && std::strcmp(s, section) == 0)
                json_array_append(out, row);
        }
    }
    json_decref(rows);
    // No matching entry reads as one empty record, as the status files show it.
    if (json_array_size(out) == 0)
        json_array_append_new(out, json_object());
    return out;
}
