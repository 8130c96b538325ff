// StringList: fixed-capacity list of Strings.
#include "foundation/StringList.h"

#include "foundation/ReportFile.h"

// A negative capacity creates no slots but is kept as given; add still refuses, because a count of
// 0 already reaches it.
StringList::StringList(std::int16_t capacity)
    : items_(static_cast<std::size_t>(capacity > 0 ? capacity : 0)), capacity_(capacity) {}

bool StringList::add(const char* text) {
    if (count_ >= capacity_) return false;
    // A null text still uses up a slot, as an empty String.
    items_[count_++].assign(text);
    return true;
}

void StringList::write(ReportFile& file, bool oneLine) const {
    for (int i = 0; i < count_; ++i) {
        file.writeText(items_[i].view());
        if (oneLine) file.writeText("\n");
    }
    if (oneLine) file.writeText("\n");
}
