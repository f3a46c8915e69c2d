/*
 * The request parser: turns the CGI environment and request body into named
 * values and uploaded files. The calls keep the C interface the pages were
 * written against.
 *
 * GET (and any method other than POST) reads QUERY_STRING. POST reads at most
 * CONTENT_LENGTH bytes of the body from standard input, never more; a missing,
 * invalid or negative CONTENT_LENGTH counts as 0. A url-encoded body (any POST
 * that is not multipart) splits pairs at "&" and ";", turns "+" into a blank
 * and decodes %XX; a bad escape stays as it is, a pair without "=" or with an
 * empty name is skipped. A name given more than once gets its values joined
 * by "\n". Values are C strings: a decoded NUL ends them.
 *
 * multipart/form-data is streamed in 64 KiB chunks, not by cgiInit but when
 * the request's values or files are first asked for (at the latest by
 * cgiFree). A part without a filename parameter is a text value; a part with
 * a non-empty filename is written to a temporary file (mode 0600) in the
 * unit's /tmp, which cgiFree removes, only when cgiAllowFiles was called
 * before the body was read; otherwise its content is read and dropped. Only
 * the first file of a field name is kept. A part cut off before its closing
 * delimiter is dropped, together with its temporary file.
 *
 * Limits, beyond which the rest is dropped:
 *   - request body: 256 MiB; bytes past it are not read;
 *   - one text value: 1 MiB; all names and values together: 4 MiB;
 *   - a name: 4 KiB (a longer name drops its pair);
 *   - uploaded files: 64 per request (further file parts are skipped);
 *   - the headers of one part: 16 KiB (the part is skipped);
 *   - a multipart boundary: 200 characters (a longer one parses nothing).
 */
#ifndef WEBMGMT_REQUEST_CGI_H
#define WEBMGMT_REQUEST_CGI_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct cgi_s s_cgi;

typedef struct file_s {
    char *name;     /* form field name */
    char *type;     /* the part's Content-Type, "" when absent */
    char *filename; /* the browser's file name after its last "/" or "\\" */
    char *tmpfile;  /* full path of the temporary file holding the content */
} s_file;

/* Parses the request described by envp (a NULL-terminated "NAME=value" list;
 * NULL means empty) and standard input. argc and argv are not used. Returns
 * the parsed request, freed with cgiFree. */
s_cgi *cgiInit(int argc, char **argv, char **envp);

/* Lets a multipart body not read yet write its files (for a caller whose
 * right to upload was checked). */
void cgiAllowFiles(s_cgi *parms);

/* The value of `name`, owned by parms; NULL when absent. */
char *cgiGetValue(s_cgi *parms, const char *name);

/* A new NULL-terminated list of the value names, in order of first
 * appearance; free it with cgiFreeList. */
char **cgiGetVariables(s_cgi *parms);

/* A new NULL-terminated list of the field names of the uploaded files, or
 * NULL when there are none; free it with cgiFreeList. */
char **cgiGetFiles(s_cgi *parms);

/* The uploaded file of field `name`, owned by parms; NULL when absent. */
s_file *cgiGetFile(s_cgi *parms, const char *name);

/* Writes "Content-type: text/html" and the blank line to standard output. */
void cgiHeader(void);

/* A new string with "&", "<" and ">" escaped for HTML; NULL for NULL. */
char *cgiEscape(const char *string);

void cgiFreeList(char **list);

/* Reads a multipart body nobody asked for (its files dropped), frees the
 * request and removes every temporary file. */
void cgiFree(s_cgi *parms);

#ifdef __cplusplus
}
#endif

#endif
