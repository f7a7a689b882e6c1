/* Preloaded into a program by process_memory_test: logs one line each time
 * a program image starts (so a program that executes itself again logs two)
 * and one when it exits normally, each with the process's name and the
 * GLIBC_TUNABLES it has, to the file named by START_PROBE_LOG; the start line
 * also gives jemalloc's huge-page setting when jemalloc serves the heap. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void log_line(const char* what) {
    const char* log_path = getenv("START_PROBE_LOG");
    if (log_path == NULL) return;
    char comm[64] = "";
    FILE* comm_file = fopen("/proc/self/comm", "r");
    if (comm_file != NULL) {
        if (fgets(comm, sizeof comm, comm_file) == NULL) comm[0] = '\0';
        fclose(comm_file);
    }
    comm[strcspn(comm, "\n")] = '\0';
    const char* tunables = getenv("GLIBC_TUNABLES");
    FILE* log = fopen(log_path, "a");
    if (log == NULL) return;
    fprintf(log, "%s comm=%s tunables=%s", what, comm, tunables != NULL ? tunables : "(unset)");
    if (strcmp(what, "start") == 0) {
        typedef int (*mallctl_fn)(const char*, void*, size_t*, void*, size_t);
        mallctl_fn mallctl = (mallctl_fn)dlsym(RTLD_DEFAULT, "mallctl");
        const char* thp = NULL;
        size_t size = sizeof thp;
        if (mallctl == NULL || mallctl("opt.thp", (void*)&thp, &size, NULL, 0) != 0 || thp == NULL) thp = "(none)";
        fprintf(log, " thp=%s", thp);
    }
    fputc('\n', log);
    fclose(log);
}

__attribute__((constructor)) static void on_start(void) { log_line("start"); }
__attribute__((destructor)) static void on_exit_(void) { log_line("exit"); }
