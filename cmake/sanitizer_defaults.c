/* Default options of the sanitizer run time, linked into every program of a
 * sanitizer build. Programs started without the test command's environment
 * (the CGI under the web server, the tools it starts) still stop at their
 * first report and leave it in the build's report folder. The environment's
 * ASAN_OPTIONS / UBSAN_OPTIONS / LSAN_OPTIONS, when set, take precedence. */
const char *__asan_default_options(void);
const char *__ubsan_default_options(void);
const char *__lsan_default_options(void);

const char *__asan_default_options(void)
{
    return "detect_leaks=1:abort_on_error=1:halt_on_error=1:log_path=" WEBMGMT_SANITIZER_REPORTS "/asan";
}

const char *__ubsan_default_options(void)
{
    return "halt_on_error=1:print_stacktrace=1:log_path=" WEBMGMT_SANITIZER_REPORTS "/ubsan";
}

const char *__lsan_default_options(void)
{
    return "suppressions=" WEBMGMT_LSAN_SUPPRESSIONS;
}
