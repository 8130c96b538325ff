// Shared pieces of the fuzz targets: a folder of their own to work in, a context with no
// operator whose reports go into it, and writing an election file there from bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "election/Election.h"
#include "foundation/Context.h"
#include "foundation/Operations.h"

namespace fuzz {

// The context of every fuzz input: nobody to ask in ties, the reports in a fresh temporary
// folder made once per process.
Context& workContext();
// Writes the bytes to election.in in the work folder and returns its full path.
std::string writeElectionFile(const std::string& bytes);
// Writes the bytes to the file of that name in the work folder and returns its full path.
std::string writeWorkFile(const std::string& name, const std::string& bytes);
// Aborts with the message when the condition does not hold, so the fuzzer records it.
void require(bool condition, const char* what);

}  // namespace fuzz
