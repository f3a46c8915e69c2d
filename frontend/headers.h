// Response header writers. Each writes its lines to standard output and
// flushes every output stream, so the body never overtakes the header.
#pragma once

void htmlHeader();
void plainHeader();
void jsonHeader();
// "application/zip" and the attachment line named by the form value "option";
// the caller ends the header block.
void zipHeader();
void noHeader();
