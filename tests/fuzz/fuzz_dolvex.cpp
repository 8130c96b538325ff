// Fuzz target: Dolvex's line handling. The converter is a program of its own; its source is
// compiled in here with its entry point renamed, and its conversion is run from memory into
// memory. Every ballot line written must be one whole 17-byte record.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define main dolvex_main
#include "../../converter/dolvex.cpp"
#undef main

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::FILE* in = fmemopen(const_cast<std::uint8_t*>(data), size, "r");
    if (in == nullptr) return 0;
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
    for (int c = 0; c < maxContest; ++c) {
        if (lengths[c] % 17 != 0) std::abort();
        for (std::size_t r = 0; r < lengths[c]; r += 17) {
            const char* record = buffers[c] + r;
            if (record[4] != ')' || record[16] != '\n' || std::memchr(record, '\n', 16) != nullptr)
                std::abort();
        }
        std::free(buffers[c]);
    }
    return 0;
}
