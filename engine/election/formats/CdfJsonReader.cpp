// The reader of the cast vote record common data format in its JSON form. The file streams
// through a JsonScanner; what the count needs is kept in compact form as it passes (the
// election's candidates and contests, and for every CVR the selections of its chosen
// snapshot), because the file may list the CVRs before the contests they refer to. The
// contest is chosen, and the selections turned into candidates, at the end of the file.
#include <algorithm>
#include <charconv>
#include <string_view>
#include <unordered_map>

#include "election/formats/BallotFileReaders.h"
#include "election/formats/JsonScanner.h"
#include "foundation/Format.h"

namespace {

// Interned numbers count up from 0, so the top of the range is free for special values. The
// handler also uses this one for a ContestId or ContestSelectionId it has not read yet.
constexpr std::uint32_t kNoSelection = 0xffffffffu;       // marks that the CVR holds the contest
// Fills the gaps of selectionCandidate. It must differ from kWriteInMark, which is stored in the
// same table; kNoSelection has the value of kWriteInMark, but it stands in Mark::selection and not
// in that table.
constexpr std::uint32_t kUnknownSelection = 0xfffffffeu;  // a selection of another contest
// Also bounds the work one mark can cause in addBallot: a lone mark at rank 10000 makes 9999
// skipped rankings before it.
constexpr long kMaxRank = 10000;

// Interns identifiers as small numbers.
class Names {
public:
    // Gives a text the same number each time it is asked for, and a new text the next free number,
    // so that marks can hold and compare numbers instead of strings.
    std::uint32_t of(std::string_view text) {
        // CVRs name the same few contests and selections again and again: the last answers
        // are kept, which spares most lookups.
        for (std::size_t i = 0; i < filled_; ++i)
            if (recent_[i].text == text) return recent_[i].number;
        // key_ is a member so that its storage is reused from call to call.
        key_.assign(text);
        // The size before the insertion is the new number: the first text gets 0, the second 1,
        // without gaps, which lets mapSelections use the numbers as indexes.
        auto [it, added] = numbers_.try_emplace(key_, static_cast<std::uint32_t>(numbers_.size()));
        // The slots are filled in turn, so the 17th text looked up in the map overwrites the
        // first. Only the shortcut is lost by that: the number stays in numbers_.
        Recent& slot = recent_[next_++ % kRecent];
        // Keeps the search above to slots in use. An unused slot holds an empty text and number 0,
        // and would answer for an empty identifier.
        if (filled_ < kRecent) ++filled_;
        slot.text = key_;
        slot.number = it->second;
        return it->second;
    }
    // Looks a text up without giving it a number, so the caller can tell an identifier that was
    // never met from a known one.
    bool find(std::string_view text, std::uint32_t& number) const {
        auto it = numbers_.find(std::string(text));
        if (it == numbers_.end()) return false;
        number = it->second;
        return true;
    }

private:
    static constexpr std::size_t kRecent = 16;
    struct Recent {
        std::string text;
        std::uint32_t number = 0;
    };
    std::unordered_map<std::string, std::uint32_t> numbers_;
    Recent recent_[kRecent];
    std::size_t next_ = 0;
    std::size_t filled_ = 0;
    std::string key_;
};

// The keys the reader looks at; every other key is kOther.
enum class Field : std::uint8_t {
    kOther,
    kElection,
    kCvr,
    kCandidate,
    kContest,
    kContestSelection,
    kCandidateIds,
    kCvrSnapshot,
    kCvrContest,
    kCvrContestSelection,
    kSelectionPosition,
    kAtId,
    kName,
    kNumberElected,
    kIsWriteIn,
    kCandidateId,
    kUniqueId,
    kBallotPrePrintedId,
    kCurrentSnapshotId,
    kType,
    kContestId,
    kContestSelectionId,
    kRank,
    kHasIndication,
    kIsAllocable,
    kNumberVotes,
};

// Every key of the file passes here: the length picks the few names to compare.
Field keyOf(std::string_view text) {
    // A new key must go under the case of its exact length, or it is never compared and ends as
    // kOther.
    switch (text.size()) {
        case 3:
            if (text == "CVR") return Field::kCvr;
            if (text == "@id") return Field::kAtId;
            break;
        case 4:
            if (text == "Name") return Field::kName;
            if (text == "Type") return Field::kType;
            if (text == "Rank") return Field::kRank;
            break;
        case 7:
            if (text == "Contest") return Field::kContest;
            break;
        case 8:
            if (text == "Election") return Field::kElection;
            if (text == "UniqueId") return Field::kUniqueId;
            break;
        case 9:
            if (text == "Candidate") return Field::kCandidate;
            if (text == "IsWriteIn") return Field::kIsWriteIn;
            if (text == "ContestId") return Field::kContestId;
            break;
        case 10:
            if (text == "CVRContest") return Field::kCvrContest;
            break;
        case 11:
            if (text == "CVRSnapshot") return Field::kCvrSnapshot;
            if (text == "CandidateId") return Field::kCandidateId;
            if (text == "IsAllocable") return Field::kIsAllocable;
            if (text == "NumberVotes") return Field::kNumberVotes;
            break;
        case 12:
            if (text == "CandidateIds") return Field::kCandidateIds;
            break;
        case 13:
            if (text == "NumberElected") return Field::kNumberElected;
            if (text == "HasIndication") return Field::kHasIndication;
            break;
        case 16:
            if (text == "ContestSelection") return Field::kContestSelection;
            break;
        case 17:
            if (text == "SelectionPosition") return Field::kSelectionPosition;
            if (text == "CurrentSnapshotId") return Field::kCurrentSnapshotId;
            break;
        case 18:
            if (text == "BallotPrePrintedId") return Field::kBallotPrePrintedId;
            if (text == "ContestSelectionId") return Field::kContestSelectionId;
            break;
        case 19:
            if (text == "CVRContestSelection") return Field::kCvrContestSelection;
            break;
        default:
            break;
    }
    return Field::kOther;
}

// The places in the report that the handler tells apart. Lists and the objects in them have nodes
// of their own; everything under a key that is not followed is kOther, and its contents are passed
// over.
enum class Node : std::uint8_t {
    kOther,
    kRoot,
    kElections,
    kElection,
    kCandidates,
    kCandidate,
    kContests,
    kContest,
    kSelections,
    kSelection,
    kCandidateIds,
    kCvrs,
    kCvr,
    kSnapshots,
    kSnapshot,
    kCvrContests,
    kCvrContest,
    kCvrSelections,
    kCvrSelection,
    kPositions,
    kPosition,
};

// One step down the tree: what opens when an object or an array begins under this key of this
// parent.
struct Child {
    Node parent;
    Field key;
    Node list;     // the node of an array under that key
    Node element;  // the node of an object in that array (or under the key itself)
};

// The same key means different things under different parents, so a step is taken only from the
// parent given here. Each list node stands in one row only, which makeChildTable needs to find the
// element of a list from the list alone.
constexpr Child kChildren[] = {
    {Node::kRoot, Field::kElection, Node::kElections, Node::kElection},
    {Node::kRoot, Field::kCvr, Node::kCvrs, Node::kCvr},
    {Node::kElection, Field::kCandidate, Node::kCandidates, Node::kCandidate},
    {Node::kElection, Field::kContest, Node::kContests, Node::kContest},
    {Node::kContest, Field::kContestSelection, Node::kSelections, Node::kSelection},
    {Node::kSelection, Field::kCandidateIds, Node::kCandidateIds, Node::kOther},
    {Node::kCvr, Field::kCvrSnapshot, Node::kSnapshots, Node::kSnapshot},
    {Node::kSnapshot, Field::kCvrContest, Node::kCvrContests, Node::kCvrContest},
    {Node::kCvrContest, Field::kCvrContestSelection, Node::kCvrSelections, Node::kCvrSelection},
    {Node::kCvrSelection, Field::kSelectionPosition, Node::kPositions, Node::kPosition},
};

// kChildren as tables: the node under a key of an object, the node of an object in a list.
struct ChildNodes {
    Node list = Node::kOther;
    Node element = Node::kOther;
};
// The two counts size the tables from the last enumerator of Node and of Field. A value added
// after kPosition or kNumberVotes must take its place here, or its index falls outside the table.
constexpr int kNodeCount = static_cast<int>(Node::kPosition) + 1;
constexpr int kFieldCount = static_cast<int>(Field::kNumberVotes) + 1;
struct ChildTable {
    ChildNodes under[kNodeCount][kFieldCount];
    Node inList[kNodeCount];
};
// Runs at compile time, so that open finds a node by index rather than by a search of kChildren.
// Pairs without a row keep kOther, and since kOther is no row's parent, a whole subtree under an
// ignored key stays kOther.
constexpr ChildTable makeChildTable() {
    ChildTable t{};
    for (Node& n : t.inList) n = Node::kOther;
    for (const Child& c : kChildren) {
        t.under[static_cast<int>(c.parent)][static_cast<int>(c.key)] = {c.list, c.element};
        t.inList[static_cast<int>(c.list)] = c.element;
    }
    return t;
}
constexpr ChildTable kChildTable = makeChildTable();

struct Selection {
    std::string id;
    // Filled from both CandidateId and CandidateIds. More than one entry is accepted while reading
    // and refused by mapSelections, so it matters only in the contest that is counted.
    std::vector<std::string> candidateIds;
    bool writeIn = false;
};

struct Contest {
    std::string id;
    std::string name;
    // 0 when NumberElected is absent or not a whole number; readCdfJson checks the range.
    long seats = 0;
    std::vector<Selection> selections;
};

constexpr const char* kNoReport = "the file must hold one JSON object, a cast vote record report";

// One selection at one rank in one CVR, with the contest and selection as interned numbers. The
// entry that only says the CVR holds the contest has rank 0, and addBallot leaves it out of the
// rankings.
struct Mark {
    std::uint32_t contest;
    std::uint32_t selection;  // kNoSelection: the CVR holds the contest
    std::uint32_t rank;
};

struct Snapshot {
    std::string id;
    std::string type;
    std::vector<Mark> marks;
};

// Returns a pointer into contests, good only while that vector does not grow, or null with
// error.what set. error.record is set on success too: mapSelections fills in only error.what, and
// its errors are reported under this record.
const Contest* chooseContest(const std::vector<Contest>& contests, const std::string& wanted,
                             RecordError& error) {
    error.record = "its contests";
    if (wanted.empty()) {
        if (contests.size() == 1) return &contests[0];
        if (contests.empty()) {
            error.what = "the file defines no contest";
            return nullptr;
        }
        std::string list;
        for (const Contest& c : contests)
            list += format("%s \"%s\" (%s)", list.empty() ? "" : ",", c.name.c_str(), c.id.c_str());
        error.what = format("the file holds %zu contests; name one after the file's name:%s",
                            contests.size(), list.c_str());
        return nullptr;
    }
    // The @id of every contest is tried before the first Name, so a contest whose Name equals
    // another's @id does not take its place. Among equal names the first in the file wins.
    for (const Contest& c : contests)
        if (c.id == wanted) return &c;
    for (const Contest& c : contests)
        if (c.name == wanted) return &c;
    error.what = format("the file holds no contest whose @id or Name is \"%s\"", wanted.c_str());
    return nullptr;
}

// The contest's selections become the file's candidates, in the order of the contest:
// contents.candidates, and selectionCandidate by interned selection number. False, with
// error.what, on a selection that cannot be counted or a contest without candidates.
bool mapSelections(const Contest& contest, const std::vector<FileCandidate>& candidates,
                   Names& selectionIds, BallotFileContents& contents,
                   std::vector<std::uint32_t>& selectionCandidate, RecordError& error) {
    std::unordered_map<std::string, std::uint32_t> candidateNumber;
    // Pointers into candidates, which must not change during the call. Where two candidates share
    // an @id, emplace keeps the first.
    std::unordered_map<std::string, const FileCandidate*> defined;
    for (const FileCandidate& c : candidates) defined.emplace(c.id, &c);
    selectionCandidate.clear();
    for (const Selection& s : contest.selections) {
        // Stays a write-in mark only if the selection names no candidate. A write-in selection
        // that does name one is counted for that candidate like any other.
        std::uint32_t mark = kWriteInMark;
        if (s.candidateIds.size() > 1) {
            error.what = format(
                "the selection \"%s\" names %zu candidates; a ranked contest ranks one candidate at a time",
                s.id.c_str(), s.candidateIds.size());
            return false;
        }
        if (s.candidateIds.size() == 1) {
            const std::string& cid = s.candidateIds[0];
            auto d = defined.find(cid);
            if (d != defined.end() && holdsControl(d->second->name)) {
                error.what = format("the name of the candidate \"%s\" holds a control character",
                                    cid.c_str());
                return false;
            }
            if (d == defined.end() || d->second->name.empty()) {
                error.what = format(
                    "the selection \"%s\" names the candidate \"%s\", which the file does not define with a Name",
                    s.id.c_str(), cid.c_str());
                return false;
            }
            // Candidates are numbered as the selections first name them, and two selections naming
            // one candidate share its number. Selections naming c7, c3 and c7 give the candidates
            // c7 and c3, and the marks 0, 1 and 0.
            auto [it, added] = candidateNumber.try_emplace(
                cid, static_cast<std::uint32_t>(contents.candidates.size()));
            if (added) contents.candidates.push_back(*d->second);
            mark = it->second;
        } else if (!s.writeIn) {
            error.what =
                format("the selection \"%s\" names no candidate and is no write-in", s.id.c_str());
            return false;
        }
        // The selection may have its number already, from CVRs that came before the contests;
        // otherwise it gets one now, and later CVRs will find it.
        std::uint32_t number = selectionIds.of(s.id);
        // Numbers are shared by the selections of all contests, so the table can have gaps. If
        // another contest's selections took 0 to 4 and this one is 5, the table grows to 6 entries
        // and 0 to 4 stay unknown.
        if (selectionCandidate.size() <= number)
            selectionCandidate.resize(number + 1, kUnknownSelection);
        selectionCandidate[number] = mark;
    }
    // Write-ins alone do not make a contest: at least one selection must name a candidate.
    if (contents.candidates.empty()) {
        error.what = format("the contest \"%s\" has no candidates", contest.name.c_str());
        return false;
    }
    return true;
}

// One CVR's marks (of every contest it holds) as a ballot of the contest numbered
// contestNumber, its rankings in rank order; no ballot when the CVR does not hold the
// contest. False when a mark is of a selection that is none of the contest's.
bool addBallot(const Mark* begin, const Mark* end, std::uint32_t contestNumber,
               const std::vector<std::uint32_t>& selectionCandidate, std::string_view id,
               std::uint32_t number, std::vector<Mark>& scratch, CastBallots& ballots) {
    // The caller passes the same scratch for each CVR, so its storage is reused.
    scratch.clear();
    // Tells a blank ballot from none: a CVR that holds the contest without a selection still
    // becomes a ballot, one with no rankings.
    bool holds = false;
    for (const Mark* m = begin; m != end; ++m) {
        if (m->contest != contestNumber) continue;
        holds = true;
        if (m->selection != kNoSelection) scratch.push_back(*m);
    }
    if (!holds) return true;  // this voter's ballot had no such contest
    // In rank order, marks of one rank in the order of the file. A ballot holds a few marks:
    // they are sorted in place, without the buffer a merge sort takes.
    if (scratch.size() <= 32) {
        // An insertion sort. The strict comparison leaves marks of equal rank where they are,
        // which keeps them in file order as the stable sort below does.
        for (std::size_t i = 1; i < scratch.size(); ++i)
            for (std::size_t j = i; j > 0 && scratch[j].rank < scratch[j - 1].rank; --j)
                std::swap(scratch[j], scratch[j - 1]);
    } else {
        std::stable_sort(scratch.begin(), scratch.end(),
                         [](const Mark& a, const Mark& c) { return a.rank < c.rank; });
    }
    ballots.beginBallot(id, 1.0, number);
    // The rank of the ranking now open; 0 before the first. Marks at ranks 1, 1 and 3 give a
    // marked ranking with two marks, a skipped one for rank 2, and a marked one with one mark.
    std::uint32_t rank = 0;
    for (const Mark& mark : scratch) {
        // While streaming, a selection first met in a CVR gets a number past the end of the table,
        // which was built before the CVRs; it is as unknown as a gap in it.
        const std::uint32_t candidate = mark.selection < selectionCandidate.size()
                                            ? selectionCandidate[mark.selection]
                                            : kUnknownSelection;
        // The ballot begun above is left open, so it does not count as stored and the next
        // beginBallot or clear would drop it.
        if (candidate == kUnknownSelection) return false;
        if (mark.rank != rank) {
            // Ranks the voter left blank before this one.
            for (++rank; rank < mark.rank; ++rank) ballots.addRanking(RankingKind::kSkipped);
            ballots.addRanking(RankingKind::kMarked);
        }
        ballots.addMark(candidate);
    }
    ballots.endBallot();
    return true;
}

// The handler of the scanner's tokens. When the file defines its candidates and contests
// before its CVRs, and the contest can be chosen when the CVRs begin, each CVR goes straight
// into the ballots as it passes; otherwise the CVRs are kept in compact form until the end.
class CdfHandler {
public:
    CdfHandler(const std::string& wanted, BallotFileContents& out) : wanted_(wanted), out_(out) {}

    // Set when the handler stopped the parse: what was wrong.
    std::string problem;
    // Counts the CVRs from 1 as they open. It names the CVR in error messages, is stored as the
    // ballot's record, and serves as the ballot's ID when the file gives no usable one.
    long cvrNumber = 0;

    std::vector<FileCandidate> candidates;
    std::vector<Contest> contests;
    Names contestIds;
    // Holds the selections of every contest, not just the chosen one. mapSelections must be given
    // this same object, since the marks carry its numbers.
    Names selectionIds;
    // The kept CVRs: ID, number in the file, and marks of the chosen snapshot.
    std::vector<char> ids;
    // idEnds, numbers and markEnds get one entry for each kept CVR, and must stay in step: entry b
    // ends the part of CVR b, and entry b - 1 ends the part before it.
    std::vector<std::size_t> idEnds;
    std::vector<std::uint32_t> numbers;
    std::vector<Mark> marks;
    std::vector<std::size_t> markEnds;

    bool startObject() { return open(true); }
    bool startArray() { return open(false); }
    bool key(std::string_view text) {
        key_ = keyOf(text);
        return true;
    }
    bool end() { return close(); }
    bool string(std::string_view text) { return scalar(text, 0, false); }
    bool whole(long n) { return number(n); }
    // Lets a whole value written as a real count as whole: 3.0 is taken as 3, while 1.5 goes on as
    // a number that is not whole.
    bool real(double d) {
        // The range is checked first: a double beyond a long cannot be converted to one.
        if (d > -1e9 && d < 1e9 && d == static_cast<double>(static_cast<long>(d)))
            return number(static_cast<long>(d));
        return scalar({}, 0, false, true);
    }
    bool boolean(bool b) { return scalar({}, b ? 1 : 0, true); }
    // A null inside the report leaves the field as it was, as if the key were absent: a Rank of
    // null still means that no rank was given.
    bool null() { return frames_.empty() ? fail(kNoReport) : true; }

private:
    struct Frame {
        Node node;
        bool object;
    };

    Node current() const { return frames_.empty() ? Node::kOther : frames_.back().node; }

    // Finds the node of the object or array that begins, from the parent's node and the last key,
    // pushes it, and resets the state that its contents will fill.
    bool open(bool object) {
        Node node = Node::kOther;
        if (frames_.empty()) {
            node = object ? Node::kRoot : Node::kOther;
            if (!object) return fail(kNoReport);
        } else {
            const Frame& parent = frames_.back();
            if (parent.object) {
                // An object straight under the key gets the same node as an object in a list
                // there, so a lone Election or CVR need not be wrapped in an array.
                const ChildNodes& c =
                    kChildTable.under[static_cast<int>(parent.node)][static_cast<int>(key_)];
                node = object ? c.element : c.list;
            } else if (object) {
                // An element of a list has no key, so its node follows from the list's node. An
                // array directly inside an array stays kOther.
                node = kChildTable.inList[static_cast<int>(parent.node)];
            }
        }
        frames_.push_back({node, object});
        switch (node) {
            case Node::kCandidate:
                candidates.push_back({});
                break;
            case Node::kContest:
                contests.push_back({});
                break;
            case Node::kSelection:
                if (!contests.empty()) contests.back().selections.push_back({});
                break;
            case Node::kCvrs:
                if (!streamTried_) startStreaming();
                break;
            case Node::kCvr:
                ++cvrNumber;
                // The fields of the CVR before must not carry over, since a CVR may leave out any
                // of these keys.
                snapshotCount_ = 0;
                uniqueId_.clear();
                printedId_.clear();
                currentSnapshot_.clear();
                break;
            case Node::kSnapshot:
                // snapshots_ does not shrink between CVRs, so that the strings and marks keep
                // their storage. Only the first snapshotCount_ entries belong to the current CVR;
                // a reused one must be emptied here.
                if (snapshots_.size() <= snapshotCount_) snapshots_.emplace_back();
                snapshots_[snapshotCount_].id.clear();
                snapshots_[snapshotCount_].type.clear();
                snapshots_[snapshotCount_].marks.clear();
                ++snapshotCount_;
                break;
            case Node::kCvrContest:
                contest_ = kNoSelection;
                break;
            case Node::kCvrSelection:
                selection_ = kNoSelection;
                selectionRank_ = 0;
                positions_ = 0;
                break;
            case Node::kPosition:
                // A position counts unless a key in it says otherwise.
                indicated_ = allocable_ = true;
                positionRank_ = 0;
                break;
            default:
                break;
        }
        // The key has been used. Without the reset, values inside a new array would be read under
        // the key that opened it.
        key_ = Field::kOther;
        return true;
    }

    // Objects are acted on when they end, because their keys may come in any order and the rank or
    // the IDs may be the last of them.
    bool close() {
        if (frames_.empty()) return true;
        Node node = frames_.back().node;
        frames_.pop_back();
        key_ = Field::kOther;
        switch (node) {
            case Node::kPosition:
                ++positions_;
                // A position's own Rank goes before that of its selection. With Rank 2 on the
                // selection, a position with Rank 3 marks rank 3, and one without a Rank marks
                // rank 2.
                if (indicated_ && allocable_)
                    return addMark(positionRank_ != 0 ? positionRank_ : selectionRank_);
                return true;
            case Node::kCvrSelection:
                // A selection without positions is itself the mark. If it had positions and none
                // counted, it leaves no mark.
                if (positions_ == 0) return addMark(selectionRank_);
                return true;
            case Node::kCvrContest:
                if (contest_ == kNoSelection) return fail("a CVRContest has no ContestId");
                if (streaming_ && contest_ != streamContest_) return true;
                // Added for each contest held, after the marks of its selections, so that
                // addBallot sees the contest even if the voter chose nothing in it.
                if (snapshotCount_ > 0)
                    snapshots_[snapshotCount_ - 1].marks.push_back({contest_, kNoSelection, 0});
                return true;
            case Node::kCvr:
                return keepCvr();
            default:
                return true;
        }
    }

    bool addMark(long rank) {
        if (selection_ == kNoSelection)
            return fail("a CVRContestSelection has no ContestSelectionId");
        // 0 can only mean that no Rank was given, as scalar refuses a written 0. Two selections
        // without ranks thus both land at rank 1 and become one ranking with two marks.
        if (rank == 0) rank = 1;  // a contest without ranks: every selection at the first
        if (rank < 1 || rank > kMaxRank)
            return fail("a Rank must be a whole number from 1 to 10000");
        if (streaming_ && contest_ != streamContest_) return true;
        if (snapshotCount_ > 0 && contest_ != kNoSelection)
            snapshots_[snapshotCount_ - 1].marks.push_back(
                {contest_, selection_, static_cast<std::uint32_t>(rank)});
        return true;
    }

    // The CVR's snapshot that counts: the modified one where there is one, else the one its
    // CurrentSnapshotId names, else the interpreted one, else the first.
    bool keepCvr() {
        const Snapshot* chosen = nullptr;
        for (std::size_t i = 0; i < snapshotCount_ && chosen == nullptr; ++i)
            if (snapshots_[i].type == "modified") chosen = &snapshots_[i];
        for (std::size_t i = 0; i < snapshotCount_ && chosen == nullptr; ++i)
            if (!currentSnapshot_.empty() && snapshots_[i].id == currentSnapshot_)
                chosen = &snapshots_[i];
        for (std::size_t i = 0; i < snapshotCount_ && chosen == nullptr; ++i)
            if (snapshots_[i].type == "interpreted") chosen = &snapshots_[i];
        if (chosen == nullptr && snapshotCount_ > 0) chosen = &snapshots_[0];
        std::string& id = id_;  // kept from CVR to CVR, so that a long ID takes no allocation
        id.clear();
        // An ID is taken only if it has at most 30 bytes and no control character. Otherwise the
        // printed ID is tried under the same terms, and last the CVR's number: the seventh CVR
        // becomes "7".
        if (uniqueId_.size() <= 30 && !holdsControl(uniqueId_)) id = uniqueId_;
        if (id.empty() && printedId_.size() <= 30 && !holdsControl(printedId_)) id = printedId_;
        if (id.empty()) {
            char digits[24];
            const auto done = std::to_chars(digits, digits + sizeof digits, cvrNumber);
            id.assign(digits, done.ptr);
        }
        if (streaming_) {
            // A CVR without a snapshot gives an empty range, which addBallot takes as a CVR that
            // does not hold the contest: no ballot, and no error.
            const Mark* begin = chosen != nullptr ? chosen->marks.data() : nullptr;
            const Mark* end = chosen != nullptr ? begin + chosen->marks.size() : nullptr;
            if (!addBallot(begin, end, streamContest_, selectionCandidate_, id,
                           static_cast<std::uint32_t>(cvrNumber), scratch_, out_.ballots))
                return fail("a ContestSelectionId is none of the contest's selections");
            return true;
        }
        // Kept even if it holds none of the wanted contest, which may not be known yet; addBallot
        // sorts that out at the end.
        ids.insert(ids.end(), id.begin(), id.end());
        idEnds.push_back(ids.size());
        numbers.push_back(static_cast<std::uint32_t>(cvrNumber));
        if (chosen != nullptr)
            marks.insert(marks.end(), chosen->marks.begin(), chosen->marks.end());
        // Written for a CVR without marks too, where it repeats the end before it and so gives an
        // empty range.
        markEnds.push_back(marks.size());
        return true;
    }

    bool number(long n) { return scalar({}, n, false); }

    // Takes every value but null and files it by the node it stands in and its key. A string comes
    // as text with n 0; a number as n with empty text; a boolean as n 0 or 1 with isBool; a number
    // that is not whole as notWhole with n 0. Each case must look at the flags before it trusts n.
    bool scalar(std::string_view text, long n, bool isBool, bool notWhole = false) {
        if (frames_.empty()) return fail(kNoReport);
        const Node node = frames_.back().node;
        const Field k = key_;
        switch (node) {
            case Node::kCandidate:
                if (k == Field::kAtId) candidates.back().id = text;
                if (k == Field::kName) candidates.back().name = text;
                break;
            case Node::kContest:
                if (k == Field::kAtId) contests.back().id = text;
                if (k == Field::kName) contests.back().name = text;
                if (k == Field::kNumberElected && text.empty() && !isBool)
                    contests.back().seats = notWhole ? 0 : n;
                break;
            case Node::kSelection:
                if (contests.empty() || contests.back().selections.empty()) break;
                if (k == Field::kAtId) contests.back().selections.back().id = text;
                // Accepts both the JSON true and the string "true".
                if (k == Field::kIsWriteIn)
                    contests.back().selections.back().writeIn = isBool ? n != 0 : text == "true";
                if (k == Field::kCandidateId)
                    contests.back().selections.back().candidateIds.emplace_back(text);
                break;
            case Node::kCandidateIds:
                if (!contests.empty() && !contests.back().selections.empty())
                    contests.back().selections.back().candidateIds.emplace_back(text);
                break;
            case Node::kCvr:
                if (k == Field::kUniqueId) uniqueId_ = text;
                if (k == Field::kBallotPrePrintedId) printedId_ = text;
                if (k == Field::kCurrentSnapshotId) currentSnapshot_ = text;
                break;
            case Node::kSnapshot:
                if (k == Field::kAtId) snapshots_[snapshotCount_ - 1].id = text;
                if (k == Field::kType) snapshots_[snapshotCount_ - 1].type = text;
                break;
            case Node::kCvrContest:
                if (k == Field::kContestId) contest_ = contestIds.of(text);
                break;
            case Node::kCvrSelection:
                if (k == Field::kContestSelectionId) selection_ = selectionIds.of(text);
                if (k == Field::kRank) {
                    if (notWhole || isBool || !text.empty())
                        return fail("a Rank must be a whole number from 1 to 10000");
                    // Refusing 0 here keeps 0 free to mean "no rank given" in selectionRank_ and
                    // positionRank_.
                    if (n < 1 || n > kMaxRank)
                        return fail("a Rank must be a whole number from 1 to 10000");
                    selectionRank_ = n;
                }
                break;
            case Node::kPosition:
                // Only the string "no" rules the position out; other answers leave it counted.
                if (k == Field::kHasIndication) indicated_ = text != "no";
                if (k == Field::kIsAllocable) allocable_ = text != "no";
                // notWhole must be excluded, as such numbers arrive with n 0: a NumberVotes of 0.5
                // does not clear the mark.
                if (k == Field::kNumberVotes && !isBool && text.empty() && !notWhole && n == 0)
                    indicated_ = false;
                if (k == Field::kRank) {
                    if (notWhole || isBool || !text.empty())
                        return fail("a Rank must be a whole number from 1 to 10000");
                    if (n < 1 || n > kMaxRank)
                        return fail("a Rank must be a whole number from 1 to 10000");
                    positionRank_ = n;
                }
                break;
            default:
                break;
        }
        return true;
    }

    bool fail(const std::string& what) {
        problem = what;
        return false;
    }

    // At the start of the first list of CVRs: streams when the contest and its candidates
    // are known by then.
    void startStreaming() {
        // One attempt only: a second list of CVRs goes the same way as the first.
        streamTried_ = true;
        // A CVR given as a lone object has been kept already. Streaming from here on would leave
        // it out, since readCdfJson does not look at the kept CVRs once the handler streams.
        if (cvrNumber > 0) return;
        RecordError ignored;
        const Contest* contest = chooseContest(contests, wanted_, ignored);
        // A failure here is no error yet, as the contests may still follow. The same checks run
        // again at the end of the file, and report then.
        if (contest == nullptr || !mapSelections(*contest, candidates, selectionIds, out_,
                                                 selectionCandidate_, ignored)) {
            // mapSelections may have added candidates before it failed, and the call at the end
            // numbers candidates from the size of this list, so it must start empty.
            out_.candidates.clear();
            return;
        }
        streaming_ = true;
        // An index and not the pointer, since contests may grow and move its elements while the
        // rest of the file is read.
        streamContestIndex_ = static_cast<std::size_t>(contest - contests.data());
        // Gives the contest its number before a CVR names it, so that each ContestId read later
        // can be compared as a number.
        streamContest_ = contestIds.of(contest->id);
        contestsAtStream_ = contests.size();
        candidatesAtStream_ = candidates.size();
    }

public:
    bool streaming() const { return streaming_; }
    // Whether the file's candidates and contests are still those the ballots were read under
    // (the contest chosen at the end is the one chosen when the CVRs began).
    bool streamedUnder(const Contest* chosen) const {
        // Both sizes are checked besides the choice itself, so a file that adds a candidate or
        // contest after its CVRs began is turned down even where the same contest is still chosen.
        return contests.size() == contestsAtStream_ && candidates.size() == candidatesAtStream_ &&
               chosen == &contests[streamContestIndex_];
    }

private:
    // Both are references: the caller's name and contents must outlive the handler.
    const std::string& wanted_;
    BallotFileContents& out_;
    bool streamTried_ = false;
    bool streaming_ = false;
    std::size_t streamContestIndex_ = 0;
    std::uint32_t streamContest_ = kNoSelection;
    std::size_t contestsAtStream_ = 0;
    std::size_t candidatesAtStream_ = 0;
    // Filled by startStreaming and used only while streaming; for kept CVRs readCdfJson builds a
    // table of its own.
    std::vector<std::uint32_t> selectionCandidate_;
    std::vector<Mark> scratch_;
    std::vector<Frame> frames_;
    Field key_ = Field::kOther;
    std::vector<Snapshot> snapshots_;
    std::size_t snapshotCount_ = 0;
    std::string uniqueId_;
    std::string printedId_;
    std::string id_;
    std::string currentSnapshot_;
    std::uint32_t contest_ = kNoSelection;
    std::uint32_t selection_ = kNoSelection;
    long selectionRank_ = 0;
    long positionRank_ = 0;
    int positions_ = 0;
    bool indicated_ = true;
    bool allocable_ = true;
};

}  // namespace

// Scans the whole file first, then chooses the contest, then, unless the ballots were streamed,
// turns the kept CVRs into ballots. On false, contents may be partly filled, and error says what
// went wrong.
bool readCdfJson(BallotFileInput& in, const std::string& contestWanted,
                 BallotFileContents& contents, RecordError& error) {
    CdfHandler handler(contestWanted, contents);
    JsonScanner scanner(in);
    if (!scanner.scan(handler)) {
        error.record = handler.cvrNumber > 0
                           ? format("CVR #%ld (byte %zu)", handler.cvrNumber, scanner.offset())
                           : format("byte %zu", scanner.offset());
        // The handler's own reason goes first, then a failed read, and only then the scanner's: a
        // file cut short by a read error would otherwise be reported as bad JSON.
        error.what = !handler.problem.empty() ? handler.problem
                     : in.readFailed()        ? std::string("the file could not be read to its end")
                                              : "the file is not JSON: " + scanner.problem();
        return false;
    }

    const Contest* contest = chooseContest(handler.contests, contestWanted, error);
    if (contest == nullptr) return false;
    // A count outside 1 to 32767 becomes 0, the value for a file that says nothing of its seats.
    contents.seats =
        contest->seats > 0 && contest->seats <= 32767 ? static_cast<int>(contest->seats) : 0;
    // The title is only for show, so a name with a control character is dropped rather than
    // refused, unlike a candidate's name.
    contents.title = holdsControl(contest->name) ? std::string() : contest->name;
    if (handler.streaming()) {
        // The ballots are in contents already, with marks numbered by the candidates known when
        // the CVRs began; they stand only if those definitions are still the ones in force.
        if (handler.streamedUnder(contest)) return true;
        error.what = "the file defines candidates or contests after its first CVR";
        return false;
    }

    std::vector<std::uint32_t> selectionCandidate;  // by interned selection number
    if (!mapSelections(*contest, handler.candidates, handler.selectionIds, contents,
                       selectionCandidate, error))
        return false;
    std::uint32_t contestNumber = 0;
    // find and not of: if no CVR named the contest, there is nothing to convert, and the result is
    // a file with candidates but no ballots.
    if (!handler.contestIds.find(contest->id, contestNumber)) return true;  // no CVR holds it
    std::vector<Mark> scratch;
    for (std::size_t b = 0; b < handler.numbers.size(); ++b) {
        // The part of CVR b runs from the end of the CVR before it to its own end. With idEnds 3,
        // 5 and 9, the ID of CVR 1 is the bytes 3 and 4.
        const std::size_t idStart = b == 0 ? 0 : handler.idEnds[b - 1];
        const std::size_t markStart = b == 0 ? 0 : handler.markEnds[b - 1];
        const Mark* marks = handler.marks.data();
        if (!addBallot(marks + markStart, marks + handler.markEnds[b], contestNumber,
                       selectionCandidate,
                       std::string_view(handler.ids.data() + idStart, handler.idEnds[b] - idStart),
                       handler.numbers[b], scratch, contents.ballots)) {
            // The scan is over, so the number kept with the CVR names it; handler.cvrNumber now
            // stands at the last CVR of the file.
            error.record = format("CVR #%u", handler.numbers[b]);
            error.what = "a ContestSelectionId is none of the contest's selections";
            return false;
        }
    }
    return true;
}
