// Golden-file test support: temp dirs, running the console program, visible differences.
#include "support/Golden.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace golden {

// Gives tests a scratch folder, whole-file reads and writes, a run of the console program and a
// readable first difference. A test fills a TempDir with writeFile, passes its path to runConsole,
// then reads the reports back and compares them. The input and output of a run pass through two
// files in that same folder, which are gone again before runConsole returns.
TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvane-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so it needs the string's own writable buffer.
    char* made = mkdtemp(pattern.data());
    path_ = made ? std::filesystem::path(made) : std::filesystem::temp_directory_path();
}

TempDir::~TempDir() {
    std::error_code ec;
    // A test may have taken away rights on the folder; without them its entries could not be
    // removed.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

// A file that cannot be opened reads as an empty string, so a missing report shows up as a
// difference rather than an exception.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::set<std::string> listFolder(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

// Inside single quotes the shell treats every character literally except the quote itself, which
// is closed, escaped and reopened: it's becomes 'it'\''s'.
static std::string shellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

RunResult runConsole(const std::filesystem::path& dir, const std::string& args,
                     const std::string& input) {
    const std::filesystem::path in = dir / ".stdin";
    const std::filesystem::path out = dir / ".stdout";
    writeFile(in, input);
    // The fixed time variables keep runs comparable. args goes in unquoted, so spaces in it
    // separate several arguments.
    std::string command = "cd " + shellQuote(dir.string()) +
                          " && SOURCE_DATE_EPOCH=914239440 TZ=UTC " + shellQuote(TALMOREX_CONSOLE) +
                          " " + args + " < .stdin > .stdout 2>&1";
    int status = std::system(command.c_str());
    RunResult r;
    // The status is that of the shell; -1 means it did not exit normally.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.console = readFile(out);
    std::error_code ec;
    // Removed after the output is read, so that listFolder sees only what the test and the program
    // left.
    std::filesystem::remove(in, ec);
    std::filesystem::remove(out, ec);
    return r;
}

static std::string visible(const std::string& line) {
    std::string out;
    for (char c : line) {
        switch (c) {
            case ' ':
                out += "\u00b7";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string firstDifference(const std::string& want, const std::string& got) {
    if (want == got) return "";
    std::istringstream a(want), b(got);
    std::string la, lb;
    for (int n = 1;; ++n) {
        bool ha = static_cast<bool>(std::getline(a, la));
        bool hb = static_cast<bool>(std::getline(b, lb));
        // getline drops the line end, so "a\n" and "a" give equal lines and finish together
        // although the texts differ.
        if (!ha && !hb) return "texts differ only in their final line end";
        if (!ha || !hb || la != lb) {
            return "line " + std::to_string(n) + ":\n  want <" + (ha ? visible(la) : "(end)") +
                   ">\n  got  <" + (hb ? visible(lb) : "(end)") + ">";
        }
    }
}

}  // namespace golden
