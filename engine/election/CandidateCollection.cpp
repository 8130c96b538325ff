// CandidateCollection: definition, lookup by code and listing of candidates.
#include "election/CandidateCollection.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "election/Election.h"
#include "election/KeywordCodes.h"
#include "election/Numbers.h"
#include "foundation/Format.h"
#include "foundation/ReportFile.h"
#include "foundation/Reporter.h"

namespace {

// A code read as a candidate's number for numeric rankings: 0 unless the code is a whole
// number from 1 to 32767, so no code is taken for a number it only begins with or wraps to.
std::int16_t codeNumberOf(std::string_view code) {
    long n = 0;
    return readWholeNumber(code, 1, 32767, &n) == NumberRead::kOk ? static_cast<std::int16_t>(n)
                                                                  : 0;
}

}  // namespace

CandidateCollection::CandidateCollection() : array_(kCapacity) {
    codeSlots_.fill(-1);
    takes_.fill(1);
}

void CandidateCollection::setStatus(Candidate& candidate, CandStatus status, std::int16_t round,
                                    std::int16_t why, std::int16_t order) {
    assert(candidate.index < count_ && &array_[candidate.index] == &candidate);
    candidate.setStatus(status, round, why, order);
    keepTakes(candidate.index);
}

void CandidateCollection::setTakesBallots(Candidate& candidate) {
    assert(candidate.index < count_ && &array_[candidate.index] == &candidate);
    candidate.flags |= Candidate::kTakesBallots;
    keepTakes(candidate.index);
}

void CandidateCollection::keepTakes(int index) {
    const auto at = static_cast<std::size_t>(index);
    takes_[at] = array_[at].takesBallots() ? 1 : 0;
    if (index != CAND_EXHAUSTED) return;
    for (auto i = static_cast<std::size_t>(std::max(count_, index + 1)); i < kIndexLimit; ++i)
        takes_[i] = takes_[at];
}

void CandidateCollection::setAlphaCodes(bool on) {
    if (on)
        flags_ |= kAlphaCodes;
    else
        flags_ &= static_cast<std::uint8_t>(~kAlphaCodes);
}

std::uint32_t CandidateCollection::hashOf(std::string_view code) {
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (char ch : code) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
        h = (h ^ c) * 16777619u;
    }
    return h ^ (h >> 15);
}

void CandidateCollection::link(Candidate& candidate) {
    candidate.index = static_cast<std::uint8_t>(count_);
    keepTakes(count_);
    if (const std::uint64_t key = shortKeyOf(candidate.code.view()); key != 0) {
        for (std::size_t i = shortSlotOf(key);; i = (i + 1) & (kShortSlots - 1)) {
            ShortSlot& slot = shortSlots_[i];
            if (slot.key == 0) {
                slot = {key, static_cast<std::int16_t>(count_)};
                break;
            }
            if (slot.key == key) break;  // an earlier candidate holds the code
        }
    }
    // Only the first candidate with a code takes a slot: a lookup finds the earliest defined,
    // as a walk through the candidates in the order of their definition would.
    for (std::size_t i = hashOf(candidate.code.view()) % kCodeSlots;; i = (i + 1) % kCodeSlots) {
        std::int16_t k = codeSlots_[i];
        if (k < 0) {
            codeSlots_[i] = static_cast<std::int16_t>(count_);
            break;
        }
        if (equalFolded(array_[static_cast<std::size_t>(k)].code.view(), candidate.code.view()))
            break;
    }
    ++count_;
}

bool CandidateCollection::append(const char* code, const char* name, CandType type) {
    if (count_ >= kCapacity || count_ >= kIndexLimit) {
        reportError(owner_->context(),
                    "CandidateCollection::append(char *, CandType)  can't add candidate!\n");
        flags_ |= kAppendFailed;
        return false;
    }
    Candidate& c = array_[count_];
    c = Candidate{};
    c.code.assign(code);
    c.name.assign(name);
    c.type = type;
    c.codeNumber = codeNumberOf(code);
    link(c);
    return true;
}

bool CandidateCollection::setFromText(Candidate& candidate, const char* text) {
    std::string_view all(text);
    // The code: the first piece of the text cut at commas, empty pieces not counted.
    std::size_t start = all.find_first_not_of(',');
    if (start == std::string_view::npos) return false;
    std::size_t end = all.find(',', start);
    std::string_view code =
        all.substr(start, end == std::string_view::npos ? all.npos : end - start);
    // The name: the second piece of the text cut at double quotes, empty pieces not counted.
    std::size_t p = all.find_first_not_of('"');
    if (p == std::string_view::npos) return false;
    std::size_t q = all.find('"', p);
    if (q == std::string_view::npos) return false;  // one piece only: no name
    std::size_t nameStart = all.find_first_not_of('"', q);
    if (nameStart == std::string_view::npos) return false;
    std::size_t nameEnd = all.find('"', nameStart);
    std::string_view name =
        all.substr(nameStart, nameEnd == std::string_view::npos ? all.npos : nameEnd - nameStart);
    candidate = Candidate{};
    candidate.code.assign(code);
    candidate.name.assign(name);
    candidate.type = CAND_REGULAR;
    candidate.codeNumber = codeNumberOf(candidate.code.view());
    return true;
}

int CandidateCollection::append(const char* text) {
    if (count_ >= kCapacity || count_ >= kIndexLimit) {
        reportError(owner_->context(),
                    "CandidateCollection::append(char *)  can't add candidate!\n");
        flags_ |= kAppendFailed;
        return 0;
    }
    Candidate& c = array_[count_];
    if (!setFromText(c, text) || c.code.length() > static_cast<std::size_t>(kMaxCodeLength)) {
        c = Candidate{};
        c.flags |= Candidate::kInvalid;
        (void)report(owner_->context(), kReportSilent, nullptr);
        flags_ |= kAppendFailed;
        return 0;
    }
    link(c);
    return 1;
}

LoadStatus CandidateCollection::appendLine(const char* text, ReportFile& loadReport) {
    Candidate probe;
    if (setFromText(probe, text)) {
        if (Candidate* existing = findByCode(probe.code.view())) {
            if (existing->name.view() != probe.name.view())
                loadReport.writeText(
                    format("Warning: The candidate with code \"%s\" has two different names.\n",
                           probe.code.text()));
            return kLoadOk;
        }
    }
    (void)append(text);
    return appendFailed() ? kLoadBadWord : kLoadOk;
}

namespace {

// A stored code (ended by a zero byte) against a code read from a line, A-Z taken as a-z,
// without measuring the stored one first: most slots differ in their first byte.
bool sameCode(const char* stored, std::string_view code) {
    for (char ch : code) {
        auto a = static_cast<unsigned char>(*stored++);
        auto b = static_cast<unsigned char>(ch);
        if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b - 'A' + 'a');
        if (a != b || a == 0) return false;
    }
    return *stored == '\0';
}

}  // namespace

int CandidateCollection::longIndexOf(std::string_view code) const {
    for (std::size_t i = hashOf(code) % kCodeSlots;; i = (i + 1) % kCodeSlots) {
        std::int16_t k = codeSlots_[i];
        if (k < 0) return -1;
        if (sameCode(array_[static_cast<std::size_t>(k)].code.text(), code)) return k;
    }
}

Candidate* CandidateCollection::findByCode(std::string_view code) {
    const int k = indexOf(code);
    return k < 0 ? nullptr : &array_[static_cast<std::size_t>(k)];
}

int CandidateCollection::numericIndexFor(std::string_view text) const {
    // A numeric ranking is the number of a candidate in order of definition, whose code is
    // that number; any other text names no candidate.
    long n = 0;
    if (readWholeNumber(text, 1, realCount(), &n) == NumberRead::kOk) {
        const int at = kFirstRealCandidate + static_cast<int>(n) - 1;
        if (array_[at].codeNumber == n) return at;
    }
    return 511;
}

void CandidateCollection::printCandidates(ReportFile& file) const {
    file.writeText("CANDIDATES:\n");
    for (int i = kFirstRealCandidate; i < count_; ++i) {
        file.writeText("    ");
        file.writeText(array_[i].name.view());
        file.writeText("\n");
    }
    file.writeText("\n\n");
}
