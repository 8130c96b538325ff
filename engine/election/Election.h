// Election: one loaded contest — its rules, candidates, ballots, titles, threshold and report
// files, and the state of its load. The shell creates it with the contest's context, calls
// load with the path of the election file and verify, and later counts it with a Count
// (tally/Count.h); the reader and the directives fill it, the count and the reports read it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "election/BallotStore.h"
#include "election/CandidateCollection.h"
#include "election/ElectionRules.h"
#include "election/LineReader.h"
#include "foundation/Context.h"
#include "foundation/ProgressDialog.h"
#include "foundation/ReportFile.h"
#include "foundation/Status.h"
#include "foundation/String.h"
#include "foundation/StringList.h"
#include "tally/CountResult.h"

// The state of the varying-values check of one load.
struct VaryingValuesCheck {
    bool armed = false;
    bool remembered = false;
    long double value = 0.0L;
};

class Election {
public:
    // The report files are named in the context's report folder; the context must outlive
    // the election.
    explicit Election(Context& context);
    ~Election();
    Election(const Election&) = delete;
    Election& operator=(const Election&) = delete;

    Context& context() const { return *context_; }

    // Reads the election file at path and checks what was read. Relative paths inside the
    // file (.INCLUDE, .USE, .TEST) are found from the file's folder; a path that names a
    // folder is quoted in loadrep.out made absolute, a bare file name as given. Returns kLoadOk,
    // kLoadCancelled when the operator stopped the reading, kLoadFailed when no valid ballot
    // was read or the ballot format has no rankings, or the status of the first failing line
    // (whose report is in loadrep.out). Nothing is written, and the load fails, when the
    // context's report folder is no folder (kLoadNoFolder) or another run holds its lock
    // (kLoadFolderLocked; lockHolder then says who): the lock is taken before any report is
    // written and held by the context's report set.
    LoadStatus load(const std::string& path);
    // A load the operator cancelled before a file was chosen: loadrep.out is left empty.
    // Returns kLoadCancelled.
    LoadStatus loadCancelled();
    // Reports the double-entry verification into loadrep.out and sets loadOk; returns it.
    bool verify();
    // The election's word for the threshold (which 0) or a round (which 1) in upper (style 0),
    // lower (1) or capitalised (2) form, with "s" when plural is 1. The text lives in a
    // shared buffer that the next call overwrites.
    const char* termText(int which, int style, int plural);

    // --- Members (in declared order of the election's data model) ---
    ReportFile electionOut;
    ReportFile transferOut;
    ReportFile loadReport;
    StringList titles{20};
    CandidateCollection candidates;
    BallotStore ballots;
    Candidate* finalPileCandidate = nullptr;
    std::int16_t numExcluded = 0;
    bool loadOk = false;
    // Set when a count of this election has ended (tally/Count.h).
    bool tallyDone = false;
    ElectionRules rules;
    bool writeFinalPiles = false;
    long double threshold = 0.0L;
    String ballotSeparators;
    std::int16_t ballotFormat[kMaxFormatFields + 1] = {
        kDefaultBallotFormat[0], kDefaultBallotFormat[1], kDefaultBallotFormat[2]};
    ProgressDialog* progress = nullptr;

    // --- Load state ---
    // The folder of the election file: relative paths inside it start there.
    std::filesystem::path fileFolder;
    VaryingValuesCheck varyingValues;
    // Every file this load read, with the SHA-256 of its bytes, in the order opened (the
    // result files and the manifest name them).
    std::vector<FileRead> filesRead;
    // Paths of the files being read, outermost first (a file that reaches itself is refused).
    std::vector<std::string> openFiles;
    // Files nested deeper than this below the election file (through .INCLUDE, .USE and
    // .TEST) are refused: every level holds a little of the stack and a file's block.
    static constexpr std::size_t kMaxIncludeDepth = 1000;
    // Where the reader takes the bytes of every file of this load (and of its .TEST
    // elections); empty members mean the system's read and realloc.
    FileSource fileSource;
    // The threads that read a large file's ballot lines: 0 chooses by the file's size and the
    // machine's cores (at most kMaxLoadThreads), 1 reads on the load's thread alone; a
    // larger number is taken for every file, however small.
    int loadThreads = 0;
    static constexpr int kMaxLoadThreads = 8;
    // The most ballot lines a thread takes at a time on the threaded path; 0 means as many
    // as fill a chunk of the usual size. Tests take a few to cross many chunk boundaries.
    int loadChunkLines = 0;
    // What ballot files (.BALLOTS-FROM) said of the seats and the title, used at the end of
    // the load where the election file gave none; seatsGiven: an .ELECT line was read.
    int ballotFileSeats = 0;
    std::string ballotFileTitle;
    bool seatsGiven = false;

    // Full paths of the reports that .TEST elections of this load wrote under this election's
    // report names; a failed load removes them (discardTestReports), and the load checks
    // take election.out back when they write this election's own summary.
    std::vector<std::string> testReports;
    void discardTestReports();

    // --- Reading (election file reader) ---
    // Reads one file into this election: kLoadOk, or the status of the first failing line
    // (its error report is in loadrep.out), kLoadOpenFailed for a file that is missing or is
    // no regular file, kLoadNestingRefused / kLoadNestingTooDeep for a file that reaches
    // itself or lies too deep, kLoadReadFailed when reading failed before the end.
    LoadStatus readFile(const std::string& path);
    // The head of the error report of a failing line, up to "   error type: ".
    void writeLineError(const std::string& path, int lineNumber, std::string_view contents,
                        bool shorten);
    LoadStatus loadChecks();
    void writeRulesSummary();
    // The rules of the election in words, line by line as the rules summary gives them.
    std::vector<RuleText> rulesInWords();
    bool formatCheck();

    // Set when a count of this election has begun: its ballots no longer hold their loaded
    // values and piles.
    bool countStarted = false;
    // Who holds the report folder's lock, after a load refused with kLoadFolderLocked.
    std::string lockHolder;

    // Names of the report files of the latest load or count that could not be written.
    std::vector<std::string> reportFailures;
    void noteReportFile(const ReportFile& file);

private:
    Context* context_;
    char termBuffer_[32] = {};
};
