// talmorex-console --convert-to: loads an election, or a BLT or CDF JSON ballot file on its
// own, and writes it as a BLT file or as a plain election file.
#pragma once

#include <string>

// to: "blt" (anything else: "election"). A path ending in .blt or .json is read as that ballot file
// under the default rules (as an election file of one .BALLOTS-FROM line, loaded in a folder of its
// own that is removed afterwards); any other path is loaded as an election file, whose
// reports are written beside it as for a count. Returns the exit code: 0 written, 1 the load
// or the writing failed (the reason printed).
int convertElection(const std::string& to, const std::string& in, const std::string& out);
