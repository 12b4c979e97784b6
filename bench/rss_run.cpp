// rss_run: runs a program and prints its peak resident memory. A child forked from a large process
// would inherit that process's peak in ru_maxrss, so the bench measures through this small one.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: rss_run PROGRAM [ARGS...]\n");
        return 64;
    }
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0)
        return 70;
    if (pid == 0) {
        execv(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    struct rusage usage
    {};
    if (wait4(pid, &status, 0, &usage) != pid)
        return 70;
    std::printf("RSS_KB %ld\n", usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
