// Ballot randomization: puts the loaded ballots into the order of the random keys they drew
// when stored, writes them to ballot.out, and renumbers the keys 0, 1, 2 ... in the new order.
#pragma once

struct Ballot;
class BallotStore;
class CandidateCollection;

// Randomizes the store starting at first (the head of its list) and writes ballot.out.
void randomizeStore(BallotStore& store, Ballot* first, const CandidateCollection& candidates);
