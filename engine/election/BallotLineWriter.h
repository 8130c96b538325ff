// BallotLineWriter: the ballot lines of the files the program writes as election files
// (finpiles.out and ballot.out), written so that reading the file back gives the same
// ballots: the same IDs, whatever characters they hold, the same rankings, and invalid
// ballots invalid again.
//
// An ordinary ballot is written in the plain form of its file. A line whose ID begins with
// "#", "." or a blank would read as a comment, a directive or a shorter ID: it starts with a
// separator, which the reader skips. A ballot whose ID is empty, or whose ID or codes hold a
// separator of the default layout, is written after a .BALLOT-FORMAT-SEPS line (and, for an
// empty ID, a .BALLOT-FORMAT-FIELDS line without an ID field) that lets its line read back
// whole; finish() puts the plain layout back. An invalid ballot whose rankings would read back
// as a valid ballot ends in a blank choice (", ,"), which makes it invalid under any rules.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "election/Ballot.h"
#include "election/ElectionRules.h"

class CandidateCollection;

class BallotLineWriter {
public:
    enum class Form {
        // finpiles.out: "ID) A, B = C", read with the default layout.
        kPiles,
        // ballot.out: "ID,000042,A,B=C", read with
        // .BALLOT-FORMAT-FIELDS BALLOT-ID-ALPHA SORT-ORDER RANKINGS-ALPHA.
        kRandomized,
    };

    // rules: the rules the file is read back under (they decide which invalid ballots would
    // read back as valid ones); markAllInvalid marks every invalid ballot that has rankings.
    BallotLineWriter(Form form, const CandidateCollection& candidates, const ElectionRules& rules,
                     bool markAllInvalid);

    // Appends the ballot's line, after any directive lines it needs; serial is written in
    // the kRandomized form only.
    void append(const Ballot& ballot, unsigned long serial, std::string& out);
    // Appends the directive lines that put the plain layout back, when it was changed.
    void finish(std::string& out);

private:
    bool needsOwnLayout(const Ballot& ballot, std::string_view id) const;
    bool needsMark(const Ballot& ballot) const;
    char separatorFor(const Ballot& ballot, std::string_view id) const;
    void appendPlain(const Ballot& ballot, std::string_view id, unsigned long serial, bool mark,
                     std::string& out) const;
    void appendOwn(const Ballot& ballot, std::string_view id, unsigned long serial, bool mark,
                   char sep, std::string& out) const;
    void useLayout(char separator, bool withId, std::string& out);

    Form form_;
    const CandidateCollection& candidates_;
    ElectionRules rules_;
    bool markAllInvalid_;
    char separator_ = 0;  // 0: the default separators
    bool withId_ = true;
    std::string_view code(int candidate) const;

    std::vector<std::string_view> codes_;   // by candidate index
    std::vector<bool> codeNeedsOwnLayout_;  // by candidate index
};
