// String: growable text, read cursor and token scanner.
#include "foundation/String.h"

#include <cstring>

namespace {
std::size_t initialCapacity(std::size_t sizeHint) { return 2 * sizeHint >= 10 ? 2 * sizeHint : 10; }
}  // namespace

String::String() : String("", 10) {}

// The buffer has to exist before assign runs, since assign writes a terminator into it even for a
// null or empty text. With a hint of 10, a text of 30 characters first gets 20 bytes, which assign
// then replaces with 36.
String::String(const char* text, std::size_t sizeHint) {
    setCapacity(initialCapacity(sizeHint));
    assign(text);
}

String::String(const char* text) : String(text, 10) {}

String::String(std::size_t sizeHint) : String("", sizeHint) {}

// Copies only what the other String shows from its cursor on: blanks it has skipped, its spare
// capacity and a scan in progress are left behind.
String::String(const String& other) : String(other.text(), 10) {}

String& String::operator=(const String& other) {
    if (this != &other) assign(std::string_view(other.view()));
    return *this;
}

String::~String() = default;

// Throws the old text away along with the old buffer, so a caller that still needs the text saves
// it first, as grow does.
void String::setCapacity(std::size_t capacity) {
    buffer_ = std::make_unique<char[]>(capacity);  // zero-filled
    capacity_ = capacity;
    cursor_ = 0;
}

std::size_t String::length() const { return std::strlen(text()); }

void String::assign(const char* text) {
    if (text == nullptr) {
        clear();
        return;
    }
    assign(std::string_view(text, std::strlen(text)));
}

void String::assign(std::string_view text) {
    // The text may live inside this buffer (assigning a part of itself): copy it first.
    std::string copy;
    if (text.data() >= buffer_.get() && text.data() < buffer_.get() + capacity_) {
        copy.assign(text);
        text = copy;
    }
    // Equal sizes also grow, because the terminator needs a byte of its own: 20 characters in 20
    // bytes lead to 24. Below 5 characters the added fifth is 0, and the next step adds one byte
    // instead.
    if (text.size() >= capacity_) {
        std::size_t wanted = text.size() + text.size() / 5;
        if (wanted <= text.size()) wanted = text.size() + 1;
        setCapacity(wanted);
    }
    std::memcpy(buffer_.get(), text.data(), text.size());
    buffer_[text.size()] = '\0';
    cursor_ = 0;
}

void String::append(const char* text) {
    if (text != nullptr) append(std::string_view(text, std::strlen(text)));
}

void String::append(std::string_view text) {
    std::string copy(text);  // the text may be part of this buffer
    std::size_t len = length();
    if (cursor_ != 0) {  // the text seen by readers moves to the buffer start
        // The extra byte carries the terminator along. Skipped blanks are lost here: "  ab" with
        // the cursor at 2 becomes "abc" after appending "c".
        std::memmove(buffer_.get(), buffer_.get() + cursor_, len + 1);
        cursor_ = 0;
    }
    std::size_t needed = len + copy.size() + 1;
    if (capacity_ < needed) grow(needed);
    std::memcpy(buffer_.get() + len, copy.data(), copy.size());
    buffer_[len + copy.size()] = '\0';
}

void String::grow(std::size_t n) {
    std::string keep(view());
    std::size_t wanted = n + n / 5;  // n * 1.2, rounded toward zero
    // append counts the terminator in n, so 25 gives 30 bytes. If n is too small for the present
    // text, the text is still kept whole.
    if (wanted <= keep.size()) wanted = keep.size() + 1;
    setCapacity(wanted);
    std::memcpy(buffer_.get(), keep.data(), keep.size());
    buffer_[keep.size()] = '\0';
}

void String::clear() {
    buffer_[0] = '\0';
    cursor_ = 0;
}

char String::at(long i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= length()) return 0;
    return text()[i];
}

char String::last() const {
    std::size_t len = length();
    return len == 0 ? 0 : text()[len - 1];
}

void String::replaceLast(char c) {
    std::size_t len = length();
    // length counts from the cursor, so the cursor is added back to find the byte. Writing a NUL
    // shortens the text by one.
    if (len > 0) buffer_[cursor_ + len - 1] = c;
}

// True only when the whole text and its terminator fit. With a size of 4, "abcd" arrives as "abc"
// and the result is false; a null destination or a size of 0 writes nothing.
bool String::copyOut(char* destination, std::size_t size) const {
    if (destination == nullptr || size == 0) return false;
    std::size_t len = length();
    if (len < size) {
        std::memcpy(destination, text(), len + 1);
        return true;
    }
    std::memcpy(destination, text(), size - 1);
    destination[size - 1] = '\0';
    return false;
}

void String::skipBlanks() {
    while (buffer_[cursor_] != '\0' && isBlank(buffer_[cursor_])) ++cursor_;
}

void String::setSeparators(const char* separators) {
    separators_ = std::make_unique<std::string>(separators ? separators : "");
    // The scan works on a snapshot taken from the cursor on, so later changes to this String do
    // not alter the tokens still to come.
    work_ = std::make_unique<std::string>(view());
    scanPos_ = 0;
}

void String::changeSeparators(const char* separators) {
    if (!separators_) return;
    separators_->assign(separators ? separators : "");
}

// Each token is handed out in the same String, so its text changes with the next successful call
// and endScan destroys it. Neighbouring separators count as one: "a,,b" cut at "," gives "a" and
// "b" with no empty token between them.
String* String::nextToken() {
    if (!work_ || !separators_) return nullptr;
    const std::string& work = *work_;
    const std::string& seps = *separators_;
    std::size_t pos = scanPos_;
    if (!seps.empty()) {
        pos = work.find_first_not_of(seps, pos);
        if (pos == std::string::npos) {
            scanPos_ = work.size();
            return nullptr;
        }
    }
    if (pos >= work.size()) {
        scanPos_ = work.size();
        return nullptr;
    }
    std::size_t end = seps.empty() ? std::string::npos : work.find_first_of(seps, pos);
    if (end == std::string::npos) end = work.size();
    if (!token_) token_ = std::make_unique<String>();
    token_->assign(std::string_view(work).substr(pos, end - pos));
    // In "a, b" cut at ",", the first call stops at 1 and leaves the scan at 2. If the separator
    // set is then emptied, the next token is " b", blank included.
    scanPos_ = end < work.size() ? end + 1 : end;  // the separator that ended it is consumed
    return token_.get();
}

void String::endScan() {
    separators_.reset();
    work_.reset();
    token_.reset();
    scanPos_ = 0;
}
