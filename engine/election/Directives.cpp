// The directive language: matching the directive word and carrying out each directive.
#include "election/Directives.h"

#include <memory>
#include <string>

#include "election/Election.h"
#include "election/KeywordCodes.h"
#include "election/Numbers.h"
#include "election/formats/BallotFormats.h"
#include "foundation/Operations.h"
#include "foundation/Reporter.h"
#include "tally/Count.h"

namespace {

// Reads the arguments of one directive line and remembers the last word read, which is the
// word reported when the directive fails.
class Arguments {
public:
    explicit Arguments(String& line) : line_(line) {}

    // The next blank-separated word, or nullptr.
    const char* next() {
        String* t = line_.nextToken();
        if (t == nullptr) return nullptr;
        last_.assign(t->view());
        read_ = true;
        return last_.c_str();
    }
    std::int16_t nextKeyword() {
        const char* w = next();
        return w ? matchWord(w, WordTable::kKeywords) : static_cast<std::int16_t>(kNoWord);
    }
    // The rest of the line as written, starting right after the blank that ended the
    // directive word; nullptr when there is none.
    const char* rest() {
        line_.changeSeparators("");
        return next();
    }
    bool anyRead() const { return read_; }
    void setLast(std::string word) { last_ = std::move(word); }
    const std::string& last() const { return last_; }

private:
    String& line_;
    std::string last_;
    bool read_ = false;
};

void applyNewYorkCity(Election& e) {
    ElectionRules& r = e.rules;
    r.compliance = kNewYorkCity;
    r.requireDoubleEntry = 1;
    r.avoidExhausted = 1;
    r.stopOnThreshold = 1;
    r.hareThreshold = 0;
    r.fractionalThreshold = 0;
    r.droopFractional = 0;
    r.continuingMajority = 0;
    r.surplusFractional = 0;
    r.lastReceivedRandom = 1;
    r.batchElimination = 1;
    r.duplicatesMustResolve = 1;
    e.writeFinalPiles = 1;
    e.ballots.sorted = 1;
    e.ballots.doubleEntry = 1;
}

void applyCambridge(Election& e) {
    ElectionRules& r = e.rules;
    r.compliance = kCambridge;
    r.requireDoubleEntry = 0;
    r.avoidExhausted = 1;
    r.stopOnThreshold = 1;
    r.hareThreshold = 0;
    r.fractionalThreshold = 0;
    r.droopFractional = 0;
    r.continuingMajority = 0;
    r.surplusFractional = 0;
    r.lastReceivedRandom = 0;
    r.batchElimination = 0;
    r.initialDrop = 50;
    r.everyNthCambridge = 1;
    r.duplicatesMustResolve = 0;
    r.duplicatesSkipped = 1;
    std::snprintf(r.quotaWord, sizeof r.quotaWord, "%s", "quota");
    std::snprintf(r.roundWord, sizeof r.roundWord, "%s", "count");
    e.writeFinalPiles = 1;
    e.ballots.doubleEntry = 0;
}

// The single transferable vote of Scottish local government elections: the whole Droop quota,
// fractional surpluses from all ballots with every value cut to 5 decimal places, the largest
// surplus first, one candidate defeated at a time, and the count over once the seats are
// filled. The tie methods stay as they are: the earlier stages, then the returning officer's
// lot (the operator).
void applyScotland(Election& e) {
    ElectionRules& r = e.rules;
    r.compliance = kScotland;
    r.requireDoubleEntry = 0;
    r.avoidExhausted = 0;
    r.stopOnThreshold = 0;
    r.hareThreshold = 0;
    r.fractionalThreshold = 0;
    r.droopFractional = 0;
    r.continuingMajority = 0;
    r.surplusFractional = 1;
    r.simultaneousWinners = 0;
    r.fromAllBallots = 1;
    r.lastReceivedRandom = 0;
    r.everyNthCambridge = 0;
    r.batchElimination = 0;
    r.initialDrop = 0;
    r.duplicatesMustResolve = 0;
    r.duplicatesSkipped = 0;
    r.decimals = 5;
    r.surplusOrder = kLargest;
    r.endWhenFilled = 1;
    std::snprintf(r.quotaWord, sizeof r.quotaWord, "%s", "quota");
    std::snprintf(r.roundWord, sizeof r.roundWord, "%s", "stage");
}

LoadStatus ballotFormatFields(Arguments& args, Election& e) {
    int n = 0;
    while (n < kMaxFormatFields) {
        const char* w = args.next();
        if (w == nullptr) break;
        std::int16_t code = matchWord(w, WordTable::kKeywords);
        e.ballotFormat[n++] = code;
        if (code == kRankingsNumeric) e.candidates.setAlphaCodes(false);
        if (code == kBallotValue && e.rules.surplusFractional == 0) e.varyingValues.armed = true;
    }
    e.ballotFormat[n] = kFormatEnd;
    return n == 0 ? kLoadBadWord : kLoadOk;
}

LoadStatus sortBallots(Arguments& args, Election& e) {
    bool alpha = false;
    bool ascending = false;
    bool any = false;
    while (const char* w = args.next()) {
        any = true;
        switch (matchWord(w, WordTable::kKeywords)) {
            case kBallotIdAlpha:
                alpha = true;
                break;
            case kAscending:
                ascending = true;
                break;
            case kOff:
                e.ballots.sorted = 0;
                alpha = ascending = false;
                break;
            default:
                return kLoadBadWord;
        }
    }
    if (alpha && ascending) e.ballots.sorted = 1;
    return any ? kLoadOk : kLoadBadWord;
}

LoadStatus surplus(Arguments& args, Election& e) {
    ElectionRules& r = e.rules;
    std::int16_t first = args.nextKeyword();
    if (first == kNoWord || first == kFractional) {
        r.surplusFractional = 1;
        if (first == kNoWord) return kLoadOk;
        while (args.next()) {
            std::int16_t code = matchWord(args.last(), WordTable::kKeywords);
            if (code == kSimulXferWinners)
                r.simultaneousWinners = 1;
            else if (code == kDontSimulXferWinners)
                r.simultaneousWinners = 0;
            else
                return kLoadBadWord;
        }
        return kLoadOk;
    }
    if (first != kRandom) return kLoadBadWord;
    r.surplusFractional = 0;
    while (args.next()) {
        switch (matchWord(args.last(), WordTable::kKeywords)) {
            case kAvoidExhaustedBallots:
                r.avoidExhausted = 1;
                break;
            case kEveryNthCambridge:
                r.everyNthCambridge = 1;
                break;
            case kStopOnThreshold:
                r.stopOnThreshold = 1;
                break;
            default:
                return kLoadBadWord;
        }
    }
    return kLoadOk;
}

LoadStatus ties(Arguments& args, Election& e) {
    ElectionRules& r = e.rules;
    if (r.tieMethodsDefault) {
        r.tieMethodsDefault = 0;
        for (auto& m : r.tieMethods) m = 0;
    }
    for (int i = 0; i < 10; ++i) {
        const char* w = args.next();
        if (w == nullptr) break;
        r.tieMethods[i] = matchWord(w, WordTable::kKeywords);
        if (r.tieMethods[i] == kRandomSeed) {
            // The seed follows the method word: a whole number that anyone can give again to
            // repeat the draws.
            const char* n = args.next();
            long seed = 0;
            if (n == nullptr || readWholeNumber(n, 0, 2147483647, &seed) != NumberRead::kOk)
                return kLoadBadWord;
            r.tieSeed = static_cast<std::uint32_t>(seed);
        }
    }
    return kLoadOk;
}

// .TIE-ORDER code code ...: the order in which GIVEN-ORDER breaks ties, the code listed later
// losing. A later .TIE-ORDER replaces the whole list.
LoadStatus tieOrder(Arguments& args, Election& e) {
    ElectionRules& r = e.rules;
    for (auto& place : r.tieOrderPlace) place = 0;
    r.tieOrderCount = 0;
    while (const char* code = args.next()) {
        Candidate* c = e.candidates.findByCode(code);
        if (c == nullptr || !c->isRegular() || r.tieOrderPlace[c->index] != 0) return kLoadBadWord;
        r.tieOrderPlace[c->index] = ++r.tieOrderCount;
    }
    return r.tieOrderCount == 0 ? kLoadBadWord : kLoadOk;
}

LoadStatus threshold(Arguments& args, Election& e) {
    ElectionRules& r = e.rules;
    std::int16_t first = args.nextKeyword();
    if (first == kContinuingMajority) {
        if (r.numToElect > 1) return kLoadOneSeatRule;
        r.hareThreshold = 0;
        r.droopFractional = 0;
        r.continuingMajority = 1;
        return kLoadOk;
    }
    if (first == kNoWord || first == kDroop) {
        r.hareThreshold = 0;
        r.continuingMajority = 0;
        // Any word after DROOP but FRACTIONAL is ignored, as it always was.
        r.droopFractional = first == kDroop && args.nextKeyword() == kFractional;
        return kLoadOk;
    }
    if (first != kHare) return kLoadBadWord;
    r.hareThreshold = 1;
    r.droopFractional = 0;
    r.continuingMajority = 0;
    if (args.nextKeyword() == kFractional) r.fractionalThreshold = 1;
    return kLoadOk;
}

// .OVERVOTE, .SKIPPED-RANKINGS, .REPEATED-CANDIDATE, .MAX-RANKINGS: the ballot rules of
// BallotRules.h. They act on the ballots read after them.
LoadStatus overvote(Arguments& args, Election& e) {
    const std::int16_t rule = args.nextKeyword();
    if (rule != kSplit && rule != kExhaust && rule != kSkipRank && rule != kExhaustIfSeveral)
        return kLoadBadWord;
    e.rules.overvoteRule = rule;
    return kLoadOk;
}

LoadStatus skippedRankings(Arguments& args, Election& e) {
    const char* w = args.next();
    if (w == nullptr) return kLoadBadWord;
    if (matchWord(w, WordTable::kKeywords) == kUnlimited) {
        e.rules.skippedRankings = kUnlimitedBlanks;
        return kLoadOk;
    }
    long n = 0;
    if (readWholeNumber(w, 0, 32767, &n) != NumberRead::kOk) return kLoadBadWord;
    e.rules.skippedRankings = static_cast<std::int32_t>(n);
    return kLoadOk;
}

LoadStatus repeatedCandidate(Arguments& args, Election& e) {
    const std::int16_t rule = args.nextKeyword();
    if (rule != kSkip && rule != kExhaust) return kLoadBadWord;
    e.rules.repeatedCandidate = rule;
    return kLoadOk;
}

LoadStatus maxRankings(Arguments& args, Election& e) {
    const char* w = args.next();
    long n = 0;
    if (w == nullptr || readWholeNumber(w, 1, 32767, &n) != NumberRead::kOk) return kLoadBadWord;
    e.rules.maxRankings = static_cast<std::int16_t>(n);
    return kLoadOk;
}

LoadStatus excludeCandidate(Arguments& args, Election& e) {
    const char* code = args.next();
    Candidate* c = code ? e.candidates.findByCode(code) : nullptr;
    if (c == nullptr) return kLoadBadWord;
    if (c->status != EXCLUDED) ++e.numExcluded;
    e.candidates.setStatus(*c, EXCLUDED, 0, REASON_EXCLUDED, 0);
    c->setTransferred();
    return kLoadOk;
}

// .UNDECLARED-WRITE-IN code, "name": a candidate line like .CANDIDATE's whose candidate is
// defeated in the first round and can never be elected. A code already defined is refused
// rather than ignored: the line would otherwise turn a declared candidate into one who cannot
// win, or leave a write-in standing as a declared one.
LoadStatus undeclaredWriteIn(Arguments& args, Election& e) {
    const char* text = args.rest();
    if (text == nullptr) return kLoadBadWord;
    const int before = e.candidates.count();
    if (LoadStatus s = e.candidates.appendLine(text, e.loadReport); s != kLoadOk) return s;
    if (e.candidates.count() == before) {
        std::string code(text);
        args.setLast(code.substr(0, code.find(',')));
        return kLoadBadWord;
    }
    e.candidates.get(e.candidates.count() - 1).flags |= Candidate::kUndeclaredWriteIn;
    return kLoadOk;
}

// .TEST: a whole second election, read, checked, verified and counted inside this load.
LoadStatus testElection(const char* path, Election& e) {
    // The second election shares the first one's context: it writes its reports under the
    // same names in the same folder, and finds its files from the same folder.
    auto second = std::make_unique<Election>(e.context());
    e.rules.operatorAbsent = 1;
    second->openFiles = e.openFiles;  // a .TEST that reaches itself is refused like an include
    second->fileFolder = e.fileFolder;
    second->fileSource = e.fileSource;
    second->loadThreads = e.loadThreads;
    std::unique_ptr<ProgressDialog> progress =
        e.context().operations().createProgressDialog("Reading in ballots...", 50);
    progress->show();
    second->progress = progress.get();
    second->loadReport.setName(e.loadReport.name());
    e.loadReport.syncToEnd();  // the second election appends its lines to the same report
    LoadStatus status = second->readFile(path);
    if (status == kLoadOk) {
        status = second->loadChecks();
        if (status == kLoadOk) e.testReports.push_back(second->electionOut.name());
    }
    if (status == kLoadOk && second->verify() == 0) status = kLoadFailed;
    // Only an election that loaded is counted: a count after a failed load would report
    // results of ballots the load refused, and the failed line would stop nothing.
    if (status == kLoadOk) {
        Count count(*second);
        (void)count.tally();
        e.testReports.push_back(second->transferOut.name());
        // Every file the count writes, the results and the manifest that names them included.
        for (const char* name : {"tabrpt.out", "results.json", "results.csv", "results.html",
                                 "audit.json", "manifest.sha256"})
            e.testReports.push_back(e.context().reportPath(name));
        if (second->writeFinalPiles)
            e.testReports.push_back(e.context().reportPath("finpiles.out"));
        e.testReports.insert(e.testReports.end(), second->testReports.begin(),
                             second->testReports.end());
        second->testReports.clear();
    }
    second->loadReport.close();
    e.loadReport.syncToEnd();
    progress->close();
    second->progress = nullptr;
    return status;
}

LoadStatus dispatch(std::int16_t code, Arguments& args, Election& e) {
    switch (code) {
        case kDirBallotFormatFields:
            return ballotFormatFields(args, e);
        case kDirBallotsFrom: {
            std::string word;
            LoadStatus status = ballotsFrom(args.rest(), e, word);
            if (status == kLoadBadWord) args.setLast(word);
            return status;
        }
        case kDirBallotFormatSeps: {
            const char* text = args.rest();
            if (text == nullptr) return kLoadBadWord;
            e.ballotSeparators.assign(text);
            return kLoadOk;
        }
        case kDirCambridgeVacancyRecount: {
            const char* code = args.next();
            Candidate* c = code ? e.candidates.findByCode(code) : nullptr;
            if (c == nullptr) return kLoadBadWord;
            e.rules.vacancyCandidate = c;
            return kLoadOk;
        }
        case kDirCandidate: {
            const char* text = args.rest();
            if (text == nullptr) return kLoadBadWord;
            return e.candidates.appendLine(text, e.loadReport);
        }
        case kDirUndeclaredWriteIn:
            return undeclaredWriteIn(args, e);
        case kDirComplyWith: {
            std::int16_t preset = args.nextKeyword();
            if (preset == kNewYorkCity)
                applyNewYorkCity(e);
            else if (preset == kCambridge)
                applyCambridge(e);
            else if (preset == kScotland)
                applyScotland(e);
            else
                return kLoadBadWord;
            return kLoadOk;
        }
        case kDirDoubleEntryVerification:
            if (args.nextKeyword() != kOff) {
                e.ballots.sorted = 1;
                e.ballots.doubleEntry = 1;
            }
            return kLoadOk;
        case kDirElect: {
            const char* n = args.next();
            if (n == nullptr) return kLoadBadWord;
            // No count can fill fewer than one seat, nor more than a 16-bit number: such a
            // number, or a text that is no whole number, is refused rather than read as a
            // different one.
            long seats = 0;
            if (readWholeNumber(n, 1, 32767, &seats) != NumberRead::kOk) return kLoadBadWord;
            if (seats > 1 && (e.rules.continuingMajority || e.rules.continueUntilTwo))
                return kLoadOneSeatRule;
            e.rules.numToElect = static_cast<std::int16_t>(seats);
            e.seatsGiven = true;
            return kLoadOk;
        }
        case kDirEliminate:
            if (args.nextKeyword() != kHare) return kLoadBadWord;
            e.rules.eliminationRule = kHare;
            return kLoadOk;
        case kDirExcludeCandidate:
            return excludeCandidate(args, e);
        case kDirOvervote:
            return overvote(args, e);
        case kDirSkippedRankings:
            return skippedRankings(args, e);
        case kDirRepeatedCandidate:
            return repeatedCandidate(args, e);
        case kDirMaxRankings:
            return maxRankings(args, e);
        case kDirFinalPile: {
            const char* code = args.next();
            Candidate* c = code ? e.candidates.findByCode(code) : nullptr;
            if (c == nullptr) return kLoadBadWord;
            e.finalPileCandidate = c;
            return kLoadOk;
        }
        case kDirInclude: {
            const char* path = args.next();
            if (path == nullptr) return kLoadBadWord;
            return e.readFile(path);
        }
        case kDirInitialDrop: {
            std::int16_t first = args.nextKeyword();
            if (first == kNoWord) return kLoadBadWord;
            if (first != kLessThan) return kLoadOk;
            const char* n = args.next();
            if (n == nullptr) return kLoadBadWord;
            long least = 0;
            if (readWholeNumber(n, 0, 32767, &least) != NumberRead::kOk) return kLoadBadWord;
            e.rules.initialDrop = static_cast<std::int16_t>(least);
            return kLoadOk;
        }
        case kDirNonCandidate:
        case kDirOffice:
        case kDirSpecial:
        case kDirTestResults:
            return kLoadOk;
        case kDirSortBallots:
            return sortBallots(args, e);
        case kDirStartVerification:
            e.ballots.secondEntry = 1;
            return kLoadOk;
        case kDirSurplus:
            return surplus(args, e);
        case kDirTest: {
            const char* path = args.next();
            if (path == nullptr) return kLoadBadWord;
            return testElection(path, e);
        }
        case kDirThreshold:
            return threshold(args, e);
        case kDirTies:
            return ties(args, e);
        case kDirTieOrder:
            return tieOrder(args, e);
        case kDirBatchElimination: {
            // Overrides the preset's choice; a later preset sets it again.
            const std::int16_t w = args.nextKeyword();
            if (w != kOn && w != kOff) return kLoadBadWord;
            e.rules.batchElimination = w == kOn;
            e.rules.batchEliminationGiven = true;
            return kLoadOk;
        }
        case kDirStopOnThreshold: {
            // Overrides the preset's choice: a candidate who reaches the threshold while
            // ballots move is elected at once and receives no more of them.
            const std::int16_t w = args.nextKeyword();
            if (w != kOn && w != kOff) return kLoadBadWord;
            e.rules.stopOnThreshold = w == kOn;
            return kLoadOk;
        }
        case kDirDecimals: {
            // A whole number of places; a count cannot cut finer than its 80-bit reals hold.
            const char* w = args.next();
            long places = 0;
            if (w == nullptr || readWholeNumber(w, 0, kMaxDecimals, &places) != NumberRead::kOk)
                return kLoadBadWord;
            e.rules.decimals = static_cast<std::int16_t>(places);
            return kLoadOk;
        }
        case kDirSurplusOrder: {
            const std::int16_t w = args.nextKeyword();
            if (w != kElection && w != kLargest) return kLoadBadWord;
            e.rules.surplusOrder = w;
            return kLoadOk;
        }
        case kDirEndWhenFilled: {
            // No word turns the rule on; ON or OFF overrides a preset read before.
            const std::int16_t w = args.nextKeyword();
            if (w != kNoWord && w != kOn && w != kOff) return kLoadBadWord;
            if (args.next() != nullptr) return kLoadBadWord;
            e.rules.endWhenFilled = w != kOff;
            return kLoadOk;
        }
        case kDirContinueUntilTwo:
            if (args.next() != nullptr) return kLoadBadWord;
            if (e.rules.numToElect > 1) return kLoadOneSeatRule;
            e.rules.continueUntilTwo = 1;
            return kLoadOk;
        case kDirTitle: {
            const char* text = args.rest();
            if (!e.titles.add(text ? text : "")) (void)reportError(e.context(), kListFull);
            return kLoadOk;
        }
        case kDirValidBallots: {
            std::int16_t w = args.nextKeyword();
            if (w == kNoDuplicates)
                e.rules.duplicatesAllowed = 0;
            else if (w == kDuplicates)
                e.rules.duplicatesAllowed = 1;
            else
                return kLoadBadWord;
            return kLoadOk;
        }
        default:
            return kLoadBadWord;
    }
}

}  // namespace

LoadStatus handleDirective(String& line, String& word, Election& election) {
    word.clear();
    line.setSeparators(" \t");
    String* directive = line.nextToken();
    std::string name = directive ? std::string(directive->view()) : std::string();
    std::int16_t code = matchWord(name, WordTable::kDirectives);
    LoadStatus status;
    Arguments args(line);
    if (code == kUnknownWord || code == kNoWord) {
        word.assign(std::string_view(name));
        line.endScan();
        return kLoadBadWord;
    }
    status = dispatch(code, args, election);
    if ((status == kLoadBadWord || status == kLoadOneSeatRule) && args.anyRead())
        word.assign(std::string_view(args.last()));
    else if (status == kLoadOneSeatRule)
        word.assign(std::string_view(name));  // a directive of no words names itself
    line.endScan();
    return status;
}
