/* The floor every request is measured against: a static C program that
 * prints one envelope and exits. */
#include <stdio.h>

int main(void)
{
    fputs("Content-type: text/json\r\n\r\n", stdout);
    fputs("{\"response\": {\"data\": [{\"empty_json\": 1}], \"status\": 0, \"startRows\": 0, "
          "\"endRows\": 1, \"totalRows\": 1}}",
          stdout);
    return 0;
}
