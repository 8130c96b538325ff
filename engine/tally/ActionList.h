// ActionList: the chain of candidates, linked through nextInAction, that one round's
// decision hands to the next round to pass on.
#pragma once

#include "election/Candidate.h"

struct ActionList {
    Candidate* head = nullptr;
    Candidate* tail = nullptr;

    void append(Candidate& c) {
        c.nextInAction = nullptr;
        if (tail != nullptr)
            tail->nextInAction = &c;
        else
            head = &c;
        tail = &c;
    }
};
