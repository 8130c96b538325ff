// Fuzz target: Dolvex's line handling. The converter is a program of its own; its source is
// compiled in here with its entry point renamed, and its conversion is run from memory into
// memory. Every ballot line written must be one whole 17-byte record, and the same export with
// its line ends written otherwise must convert to the same files.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#define main dolvex_main
#include "../../converter/dolvex.cpp"
#undef main

namespace {

// Converts `bytes` from memory into memory; the seven outputs, or aborts when the conversion
// fails or writes anything but whole 17-byte ballot records.
std::array<std::string, maxContest> convertInMemory(const std::string& bytes) {
    std::FILE* in = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r");
    if (in == nullptr) std::abort();
    Output outputs[maxContest];
    char* buffers[maxContest] = {};
    std::size_t lengths[maxContest] = {};
    for (int c = 0; c < maxContest; ++c) {
        outputs[c].ofilename = std::string(ofnames[c]) + ".blt";
        outputs[c].file = open_memstream(&buffers[c], &lengths[c]);
        if (outputs[c].file == nullptr) std::abort();
    }
    const int code = convert(in, outputs, "export.txt");
    std::fclose(in);
    if (code != kConverted) std::abort();
    std::array<std::string, maxContest> texts;
    for (int c = 0; c < maxContest; ++c) {
        if (lengths[c] % 17 != 0) std::abort();
        for (std::size_t r = 0; r < lengths[c]; r += 17) {
            const char* record = buffers[c] + r;
            if (record[4] != ')' || record[16] != '\n' || std::memchr(record, '\n', 16) != nullptr)
                std::abort();
        }
        texts[c].assign(buffers[c], lengths[c]);
        std::free(buffers[c]);
    }
    return texts;
}

// The export with every line end (CR, LF or CRLF) written as a line feed.
std::string withLineFeeds(const std::string& bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            out += '\n';
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            out += bytes[i];
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // The kind of line end never changes what is converted.
    if (convertInMemory(bytes) != convertInMemory(withLineFeeds(bytes))) std::abort();
    return 0;
}
