// DisplayOrder: the order of the candidates in the round tables, kept from one round to the
// next.
#pragma once

#include <cstdint>
#include <vector>

class CandidateCollection;
struct RoundRecord;

// Puts a round's candidates in the order sortForDisplay gives them, starting from the order
// it made for the round before, which changes little from one round to the next: a count of
// 250 candidates would otherwise sort them all in every round.
//
// sortForDisplay compares totals within the tolerance of equal totals, which only orders the
// candidates consistently where the totals fall into clusters of totals all within it of one
// another, each cluster more than it apart from the next. Then its stable sort gives the one
// order of (status, round, ..., cluster, name, candidate index), which is what this makes.
// Where the totals of one status do not fall apart so, or excluded candidates compare by
// different rules, this leaves the sort to sortForDisplay itself.
class DisplayOrder {
public:
    // round.order holds the round's real candidates in index order, as the round's close
    // lists them; the rows hold the positions of the table before.
    void sort(RoundRecord& round, const CandidateCollection& candidates);
    // The rounds it left to sortForDisplay.
    int fullSorts() const { return fullSorts_; }

private:
    bool sortFromLast(RoundRecord& round, const CandidateCollection& candidates);

    // The real candidates in the order made last.
    std::vector<std::uint8_t> last_;
    // By candidate index: the comparisons before the votes, packed into one key (a smaller
    // key is listed first), and the votes.
    struct Key {
        std::uint64_t key = 0;
        long double votes = 0.0L;
    };
    std::vector<Key> keys_;
    int fullSorts_ = 0;
};
