// A ballot-file reader run on a text cut into pieces of a given size, its outcome written as
// one text: the tests and the fuzz targets compare the outcome of every way of cutting a file
// with that of the file in one piece, since where the pieces end must change nothing.
#pragma once

#include <cstdio>
#include <string>

#include "election/formats/BallotFileInput.h"
#include "election/formats/BallotFileReaders.h"

// read(in, contents, error) is one of the readers with its options bound. pieceSize 0: the
// text in one piece.
template <typename Read>
std::string readInPieces(const std::string& text, std::size_t pieceSize, Read read) {
    BallotFileInput in;
    in.openText(text, pieceSize);
    BallotFileContents contents;
    RecordError error;
    // After an error the contents are left half made: only the error is compared.
    if (!read(in, contents, error))
        return "error at " + error.record + ": " + error.what + " [" + error.contents + "]\n";
    std::string out = "read\n";
    for (const FileCandidate& c : contents.candidates)
        out += "candidate " + c.id + " " + c.name + "\n";
    for (std::uint32_t w : contents.withdrawn) out += "withdrawn " + std::to_string(w) + "\n";
    out += "seats " + std::to_string(contents.seats) + ", title " + contents.title + "\n";
    for (std::size_t i = 0; i < contents.ballots.size(); ++i) {
        const CastBallots::View v = contents.ballots.ballot(i);
        char weight[40];
        std::snprintf(weight, sizeof weight, "%.17g", v.weight);
        out += std::string(v.id) + " " + weight + " #" + std::to_string(v.record) + ":";
        for (std::size_t k = 0; k < v.wordCount; ++k) out += " " + std::to_string(v.words[k]);
        out += "\n";
    }
    return out + "digest " + in.finishDigest() + "\n";
}
