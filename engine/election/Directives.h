// The directive language: every line of an election file that starts with ".".
#pragma once

#include "foundation/Status.h"

class Election;
class String;

// Carries out one directive line on the election being loaded. Returns kLoadOk or the status
// that stops the load; on kLoadBadWord, word holds the word that was not recognised (empty
// when the directive had no argument at all).
LoadStatus handleDirective(String& line, String& word, Election& election);
