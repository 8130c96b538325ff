// Sha256: the SHA-256 digest of a stream of bytes, fed in pieces, given as 64 hex digits.
// The load report names every ballot file read with this digest, so an auditor can check
// that the counted file is the file that was published.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(const void* data, std::size_t size);
    // The digest of everything fed so far, in lower-case hex; the state starts afresh after.
    std::string hexDigest();
    // The digest of everything fed so far, the state left as it is: more bytes may follow.
    std::string hexDigestSoFar() const;
    // Forgets every byte fed so far.
    void reset();

private:
    struct State;
    std::unique_ptr<State> state_;
};
