// talmorex-console as a child process with pipes on its three standard streams.
#include "hostile/ConsoleProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

namespace hostile {

// Starts the program with a pipe on each standard stream and keeps the parent's ends for talking
// to it. Both outputs gather in out_ and err_ through drain(), which waitForOutput() and wait()
// call in a loop. The texts are complete only after wait(), which also collects the exit code. A
// negative exitCode_ tells the destructor that the child may still need killing.
ConsoleProcess::ConsoleProcess(const std::filesystem::path& dir,
                               const std::vector<std::string>& args, rlim_t maxFileSize) {
    int in[2], out[2], err[2];
    // Close-on-exec drops the original ends in the program; the copies dup2() makes stay open. If
    // it kept in[1], it would never see its input end.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        return;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        if (maxFileSize > 0) {
            std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of killing
            struct rlimit limit = {maxFileSize, maxFileSize};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        }
        // Ignored signals stay ignored across exec, so the program must not inherit that from the
        // test runner.
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, SIG_DFL);
        if (chdir(dir.c_str()) != 0) _exit(127);
        setenv("SOURCE_DATE_EPOCH", "914239440", 1);
        setenv("TZ", "UTC", 1);
        std::vector<char*> argv{const_cast<char*>(TALMOREX_CONSOLE)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(TALMOREX_CONSOLE, argv.data());
        _exit(127);
    }
    // While the parent held a write end, reading would never reach end of file and wait() would
    // not finish.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    in_ = in[1];
    outFd_ = out[0];
    errFd_ = err[0];
}

ConsoleProcess::~ConsoleProcess() {
    if (pid_ > 0 && exitCode_ < 0) {
        kill(pid_, SIGKILL);
        (void)wait();
    }
    for (int fd : {in_, outFd_, errFd_})
        if (fd >= 0) close(fd);
}

void ConsoleProcess::send(const std::string& text) {
    if (in_ >= 0) (void)!write(in_, text.data(), text.size());
}

void ConsoleProcess::closeInput() {
    if (in_ >= 0) close(in_);
    in_ = -1;
}

void ConsoleProcess::drain(int timeoutMs) {
    pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    if (poll(fds, 2, timeoutMs) <= 0) return;
    char buf[4096];
    for (int i = 0; i < 2; ++i) {
        // A closed pipe with nothing left may report only POLLHUP; the read then returns 0, which
        // marks the stream as ended.
        if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
        ssize_t n = read(fds[i].fd, buf, sizeof buf);
        if (n > 0) (i == 0 ? out_ : err_).append(buf, static_cast<std::size_t>(n));
        if (n == 0) {
            close(fds[i].fd);
            (i == 0 ? outFd_ : errFd_) = -1;
        }
    }
}

bool ConsoleProcess::waitForOutput(const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (out_.find(text) == std::string::npos) {
        // Tested after the search, so a text printed just before the program ended is still found.
        if (outFd_ < 0 || std::chrono::steady_clock::now() > end) return false;
        drain(100);
    }
    return true;
}

void ConsoleProcess::signal(int sig) {
    if (pid_ > 0) kill(pid_, sig);
}

int ConsoleProcess::wait() {
    // A program still reading its input ends only once this is closed. Both outputs are then
    // emptied before waitpid(), since a child blocked on a full pipe would never exit.
    closeInput();
    while (outFd_ >= 0 || errFd_ >= 0) drain(1000);  // poll() passes over a closed (-1) one
    int status = 0;
    // Death by SIGKILL (9) gives 137. A repeated call finds no child to collect and returns the
    // stored code.
    if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_)
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return exitCode_;
}

ConsoleRun runConsole(const std::filesystem::path& dir, const std::vector<std::string>& args,
                      const std::string& input, rlim_t maxFileSize) {
    ConsoleProcess p(dir, args, maxFileSize);
    p.send(input);
    ConsoleRun run;
    run.exitCode = p.wait();
    run.out = p.out();
    run.err = p.err();
    return run;
}

}  // namespace hostile
