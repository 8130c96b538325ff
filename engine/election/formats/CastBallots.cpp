// CastBallots: a compact store of the ballots of one file, in flat arrays.
#include "election/formats/CastBallots.h"

// Builds ballots into flat arrays and reads them back: the ids, and the rankings as 32-bit words,
// lie end to end, with an end offset for each finished ballot. The calls go beginBallot, then
// addRanking and addMark, then endBallot. Only endBallot records the offsets, so whatever lies
// past the last offset belongs to the open ballot and can be cut off.
void CastBallots::beginBallot(std::string_view id, double weight, std::uint32_t record) {
    if (ballotOpen_) {  // the ballot before was never ended: its id and rankings go
        ids_.resize(idEnds_.empty() ? 0 : idEnds_.back());
        words_.resize(wordEnds_.empty() ? 0 : wordEnds_.back());
    }
    ids_.insert(ids_.end(), id.begin(), id.end());
    openWeight_ = weight;
    openRecord_ = record;
    ballotOpen_ = true;
    rankingOpen_ = false;
}

void CastBallots::addRanking(RankingKind kind) {
    head_ = words_.size();
    words_.push_back(static_cast<std::uint32_t>(kind) << 28);
    rankingOpen_ = true;
}

void CastBallots::addMark(std::uint32_t candidate) {
    if (!rankingOpen_) addRanking(RankingKind::kMarked);
    words_.push_back(candidate);
    // The low 28 bits of the head word count the marks: a marked ranking of candidates 4 and 7 is
    // stored as 2, 4, 7.
    ++words_[head_];
}

void CastBallots::endBallot() {
    if (!ballotOpen_) return;
    idEnds_.push_back(ids_.size());
    weights_.push_back(openWeight_);
    records_.push_back(openRecord_);
    wordEnds_.push_back(words_.size());
    ballotOpen_ = rankingOpen_ = false;
}

CastBallots::View CastBallots::ballot(std::size_t i) const {
    View v;
    std::size_t idStart = i == 0 ? 0 : idEnds_[i - 1];
    v.id = std::string_view(ids_.data() + idStart, idEnds_[i] - idStart);
    v.weight = weights_[i];
    v.record = records_[i];
    std::size_t start = i == 0 ? 0 : wordEnds_[i - 1];
    v.words = words_.data() + start;
    v.wordCount = wordEnds_[i] - start;
    return v;
}

void CastBallots::clear() {
    ids_.clear();
    idEnds_.clear();
    weights_.clear();
    records_.clear();
    words_.clear();
    wordEnds_.clear();
    ballotOpen_ = rankingOpen_ = false;
}
