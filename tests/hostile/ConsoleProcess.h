// Running talmorex-console as a child process that a test can talk to while it runs: write to
// its standard input, wait for a text on its standard output, signal it, and collect its exit
// code, standard output and standard error.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace hostile {

class ConsoleProcess {
public:
    // Starts talmorex-console with `args` in `dir`, the clock fixed. A `maxFileSize` above 0
    // limits every file the program writes to that many bytes, as a full disk would.
    ConsoleProcess(const std::filesystem::path& dir, const std::vector<std::string>& args,
                   rlim_t maxFileSize = 0);
    ~ConsoleProcess();  // kills the program if it still runs
    ConsoleProcess(const ConsoleProcess&) = delete;
    ConsoleProcess& operator=(const ConsoleProcess&) = delete;

    void send(const std::string& text);
    void closeInput();
    // Reads standard output until it holds `text` (true), or the program ends or 10 s pass.
    bool waitForOutput(const std::string& text);
    void signal(int sig);
    // Closes the input, waits for the end; the exit code, or 128 + the signal that ended it.
    int wait();

    const std::string& out() const { return out_; }
    const std::string& err() const { return err_; }

private:
    void drain(int timeoutMs);

    pid_t pid_ = -1;
    int in_ = -1, outFd_ = -1, errFd_ = -1;
    std::string out_, err_;
    int exitCode_ = -1;
};

struct ConsoleRun {
    int exitCode = -1;
    std::string out, err;
};

// Runs talmorex-console to its end with `input` on standard input.
ConsoleRun runConsole(const std::filesystem::path& dir, const std::vector<std::string>& args,
                      const std::string& input = "", rlim_t maxFileSize = 0);

}  // namespace hostile
