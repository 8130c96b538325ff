// Sha256: a thin wrapper over the nettle library's SHA-256.
#include "foundation/Sha256.h"

#include <nettle/sha2.h>

struct Sha256::State {
    sha256_ctx context;
};

Sha256::Sha256() : state_(std::make_unique<State>()) { sha256_init(&state_->context); }

Sha256::~Sha256() = default;

void Sha256::update(const void* data, std::size_t size) {
    sha256_update(&state_->context, size, static_cast<const std::uint8_t*>(data));
}

namespace {

// Finishes `context` (which then starts afresh) and gives its digest in hex.
std::string finish(sha256_ctx& context) {
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, sizeof digest, digest);
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * sizeof digest);
    for (std::uint8_t b : digest) {
        out += kHex[b >> 4];
        out += kHex[b & 0x0f];
    }
    return out;
}

}  // namespace

std::string Sha256::hexDigest() { return finish(state_->context); }

std::string Sha256::hexDigestSoFar() const {
    sha256_ctx copy = state_->context;  // a plain struct: finishing the copy leaves ours
    return finish(copy);
}

void Sha256::reset() { sha256_init(&state_->context); }
