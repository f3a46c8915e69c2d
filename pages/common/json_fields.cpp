/*
 * Builds the key/value rows of settings lists and attaches them to a result as "status" only when
 * there is at least one row.
 */
#include "pages/common/json_fields.h"

#include "frontend/status.h"

void add_key_value_row(json_t *rows, json_t *key, json_t *value)
{
    json_ref row(json_object());
    json_object_set_new(row.get(), "key", key);
    json_object_set_new(row.get(), "value", value);
    json_array_append_new(rows, row.release());
}

int set_status_rows(json_t *result, json_ref &rows)
{
    if (json_array_size(rows.get()) > 0)
        json_object_set_new(result, "status", rows.release());
    return STATUS_OK;
}
