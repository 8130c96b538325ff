// The election-file reader: the file dialog, reading line by line with continuation lines,
// comments, directives and ballot lines, nested files, and the account in loadrep.out.
#include <filesystem>
#include <memory>
#include <system_error>

#include "election/Directives.h"
#include "election/Election.h"
#include "foundation/Clock.h"
#include "foundation/Format.h"
#include "foundation/Operations.h"

namespace {

const char* errorTypeText(LoadStatus status) {
    switch (status) {
        case kLoadNoMemory: return "ran out of memory\n";
        case kLoadIdTooLong: return "a prelim. info field was too long (max 10 chars)\n";
        case kLoadVaryingValues:
            return "You are using varying ballot-values, which can\n               not be used when only whole ballots are to be\n               transferred.\n\n";
        case kLoadOpenFailed: return "could not open a file\n";
        case kLoadNestingRefused: return "a file includes itself, directly or through other files\n";
        case kLoadBadCharacter:
            return "the line holds a NUL byte or a lone carriage return (is this a text file?)\n";
        case kLoadValueOutOfRange: return "a ballot value was out of range (0 to 32767)\n";
        case kLoadTooManyRankings: return "the ballot holds more than 32766 rankings\n";
        default: return "Unknown! -- program error, perhaps\n";
    }
}

// True when a physical line holds a NUL byte, or a carriage return with more than carriage
// returns after it.
bool isDamaged(const std::string& line) {
    if (line.find('\0') != std::string::npos) return true;
    std::size_t cr = line.find('\r');
    return cr != std::string::npos && line.find_first_not_of('\r', cr) != std::string::npos;
}

// The path as the nesting check compares it: absolute and without "." or ".." parts.
std::string identityOf(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    if (ec) p = std::filesystem::absolute(path, ec);
    return p.lexically_normal().string();
}

}  // namespace

LoadStatus Election::load(const std::string& path) {
    // A path that names a folder is quoted made absolute; relative paths inside the file
    // start from its folder, wherever the program runs.
    std::string shown = path;
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    if (!ec) {
        fileFolder = full.parent_path();
        if (std::filesystem::path(path).has_parent_path()) shown = full.string();
    }
    (void)loadReport.open("wt");
    std::unique_ptr<ProgressDialog> dialog =
        context().operations().createProgressDialog("Reading in ballots...", 50);
    progress = dialog.get();
    progress->show();
    LoadStatus status = readFile(shown);
    const bool formatOk = formatCheck();
    progress->close();
    progress = nullptr;
    if (!formatOk && status == kLoadOk) status = kLoadFailed;
    if (status != kLoadOk) {
        // Nothing more is written: the report is closed so that the official can read all
        // of it while the program is still running.
        loadReport.close();
        return status;
    }
    return loadChecks();
}

LoadStatus Election::loadCancelled() {
    // The load report is started whatever the dialog's outcome, so a cancelled load leaves
    // it empty rather than holding an older load's account.
    (void)loadReport.open("wt");
    loadReport.close();
    return kLoadCancelled;
}

LoadStatus Election::readFile(const std::string& path) {
    context().clock().seedRandom(static_cast<std::uint32_t>(context().clock().now()));
    if (path.find_first_of("*?") != std::string::npos) {
        loadReport.writeText(format("(Processing wildcard files \"%s\"...)\n", path.c_str()));
        loadReport.writeText(format("(End of processing wildcard files \"%s\"...)\n", path.c_str()));
        return kLoadOk;
    }
    // The path is quoted as written; a relative one is found from the election file's folder.
    std::filesystem::path where(path);
    if (where.is_relative() && !fileFolder.empty()) where = fileFolder / where;
    std::error_code ec;
    ReportFile input(where.string().c_str());
    // Only a regular file is read: a folder holds no lines, and a pipe or a device could keep
    // the reader waiting, or reading, for ever.
    if (!std::filesystem::is_regular_file(where, ec) || !input.open("rt")) {
        loadReport.writeText(
            format("Failed to open file \"%s\".  File is probably missing.\n", path.c_str()));
        return kLoadOpenFailed;
    }
    std::string identity = identityOf(where.string());
    for (const std::string& open : openFiles) {
        if (open == identity) {
            loadReport.writeText(format(
                "Refused to read file \"%s\": it is already being read (it includes itself).\n",
                path.c_str()));
            return kLoadNestingRefused;
        }
    }
    openFiles.push_back(identity);
    loadReport.writeText(format("(Reading file \"%s\"...)\n", path.c_str()));

    String line("", 250);
    String continuation("", 250);
    String word;
    LoadStatus status = kLoadOk;
    bool goOn = true;
    bool operatorStop = false;
    int lineNumber = 1;
    std::string physical;
    while (goOn && input.readLine(physical)) {
        // A NUL byte would silently cut the line short, and a carriage return inside it hides
        // the lines of a file with old Macintosh line ends: such a line is refused.
        bool damaged = isDamaged(physical);
        line.assign(std::string_view(physical));
        // A physical line ending in a backslash continues on the next one.
        while (line.last() == '\\') {
            line.replaceLast(' ');
            if (!input.readLine(physical)) break;
            damaged = damaged || isDamaged(physical);
            continuation.assign(std::string_view(physical));
            continuation.skipBlanks();
            line.append(continuation.view());
        }
        line.skipBlanks();
        char first = line.at(0);
        if (damaged) {
            status = kLoadBadCharacter;
        } else if (first == '\0' || first == '#') {
            // a comment
        } else if (first == '.') {
            status = handleDirective(line, word, *this);
        } else if (rules.vacancyCandidate == nullptr || rules.vacancyCandidate == finalPileCandidate) {
            ballots.addLine(line.text());
            status = ballots.lineStatus;
            if (status == kLoadBadWord) word.assign(ballots.lastBadWord.view());
            if (progress != nullptr) {
                progress->step();
                if (progress->wasCancelled()) {
                    operatorStop = true;
                    goOn = false;
                }
            }
        }
        if (status != kLoadOk) {
            loadReport.writeText(format(
                "%s on reading a line:  file \"%s\", line #%d\n  line contents: \"%s\"\n", "ERROR",
                path.c_str(), lineNumber, line.text()));
            loadReport.writeText("   error type: ");
            if (status == kLoadBadWord) {
                loadReport.writeText("did not recognize a word or term:  \"");
                loadReport.writeText(word.view());
                loadReport.writeText("\"\n");
            } else {
                loadReport.writeText(errorTypeText(status));
            }
            goOn = false;
        } else if (operatorStop) {
            loadReport.writeText("Program aborted by user while reading ballots.\n");
            status = kLoadCancelled;
            goOn = false;
        }
        ++lineNumber;
    }
    loadReport.writeText(format("(Finished reading file \"%s\".)\n", path.c_str()));
    input.close();
    openFiles.pop_back();
    return status;
}

bool Election::formatCheck() {
    for (int i = 0; i < 21; ++i) {
        std::int16_t kind = ballotFormat[i];
        if (kind == kRankingsNumeric || kind == kRankingsAlpha) return true;
        if (kind == -1) break;
    }
    loadReport.writeText(
        "Error: Bad \".BALLOT-FORMAT-FIELDS\" command.  You must specify\nwhere the rankings are if you use this command.\n");
    return false;
}
