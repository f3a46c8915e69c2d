#include "frontend/headers.h"

#include <cstdio>

#include "frontend/request.h"

static void write_header(const char *text)
{
    std::fputs(text, stdout);
    std::fflush(nullptr);
}

void htmlHeader()
{
    write_header("Content-type: text/html\r\n\r\n");
}

void plainHeader()
{
    write_header("Content-type: text/plain\r\n\r\n");
}

void jsonHeader()
{
    write_header("Content-type: text/json\r\n\r\n");
}

void zipHeader()
{
    std::fputs("Content-type: application/zip\r\nContent-Disposition: attachment; filename=", stdout);
    // The name goes into the header unquoted: control characters (a line
    // break would start a header line of the sender's choice) are left out.
    if (const char *name = form_value("option")) {
        for (const char *p = name; *p; ++p)
            if ((unsigned char)*p >= 0x20 && *p != 0x7f)
                std::fputc(*p, stdout);
    }
    write_header("\r\n");
}

void noHeader() {}
