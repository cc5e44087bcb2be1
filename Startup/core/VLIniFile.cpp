/*
 * Reads an ini file whole into data_ and indexes it. Load fills data_ and lets IndexSections
 * record each section's lowered name and the first byte of its body. Lookups then scan data_ from
 * there. GetInt, GetFloat and GetString all go through FindValue: it finds the section, then
 * FindKey finds the key, then the value text is cut from the line. Numbers are parsed by the local
 * ParseInt and ParseFloat.
 */
#include "VLIniFile.h"
#include <climits>
#include <cstdlib>
#include <limits>
#include "HostCore.h"
#include "files/VLReadWholeFile.h"
#include "vlx/IVLFile.h"

namespace vlx {

namespace {

constexpr size_t kNone = std::string::npos;

unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

// Every byte up to 0x20 counts as blank: space, tab, CR, LF and the other control bytes.
bool IsBlankOrControl(char c) { return Byte(c) <= 0x20; }

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerAscii(const std::string& text)
{
    std::string lowered(text);
    for (char& c : lowered) c = Lower(c);
    return lowered;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Decimal integer: leading blanks, an optional sign, digits up to the first
// other character. Out-of-range values stop at the int limits.
int ParseInt(const std::string& text)
{
    size_t p = 0;
    while (p < text.size() && IsSpace(text[p])) ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    long long value = 0;
    for (; p < text.size() && IsDigit(text[p]); ++p) {
        value = value * 10 + (text[p] - '0');
        // Stopping just past INT_MAX + 1 keeps long long from overflowing. "-2147483648" gives
        // INT_MIN exactly, and "99999999999" is clamped to INT_MAX.
        if (value > static_cast<long long>(INT_MAX) + 1) break;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// Decimal floating-point number: [sign] digits [. digits] [e [sign] digits],
// at least one digit in the mantissa. Hexadecimal forms, "inf" and "nan" are
// not decimal numbers and give 0.
float ParseFloat(const std::string& text)
{
    size_t p = 0;
    while (p < text.size() && IsSpace(text[p])) ++p;
    const size_t begin = p;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
    size_t digits = 0;
    for (; p < text.size() && IsDigit(text[p]); ++p) ++digits;
    if (p < text.size() && text[p] == '.') {
        for (++p; p < text.size() && IsDigit(text[p]); ++p) ++digits;
    }
    // Text with no mantissa digit, such as "", "-" or ".", gives 0.
    if (digits == 0) return 0.0f;
    // An exponent counts only with a digit after it: in "1e" or "2e+" p stays before the 'e', so
    // strtod sees "1" or "2".
    if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
        size_t q = p + 1;
        if (q < text.size() && (text[q] == '+' || text[q] == '-')) ++q;
        if (q < text.size() && IsDigit(text[q])) {
            for (p = q; p < text.size() && IsDigit(text[p]); ++p) {
            }
        }
    }
    // Only the checked span reaches strtod. For example, "0x10" passes only "0" and "1.5abc"
    // passes "1.5".
    const std::string number = text.substr(begin, p - begin);
    // Rounded to single precision: a value past the float range is infinite.
    static_assert(std::numeric_limits<float>::is_iec559, "IEEE floats round out-of-range values to infinity");
    return static_cast<float>(std::strtod(number.c_str(), nullptr));
}

} // namespace

void VLIniFile::Load(const std::string& path)
{
    sections_.clear();
    data_.clear();
    const int result = ReadWholeFile(HostQuery<IVLFile>(), path, &data_);
    // After VL_E_READ, whatever ReadWholeFile put in data_ is kept and indexed; any other error
    // empties it.
    if (result != 0 && result != VL_E_READ) data_.clear();
    IndexSections();
}

// A '[' anywhere starts a name, even inside a value, and the next ']' ends it; a later '['
// restarts the name. For example, "[Video]\r\n  w=1" gives "video" with bodyStart on 'w'.
// Duplicate names are all kept, and FindSection returns the first.
void VLIniFile::IndexSections()
{
    size_t nameStart = kNone;
    size_t awaitingBody = kNone; // the section whose body has not begun yet
    for (size_t p = 0; p < data_.size(); ++p) {
        const char c = data_[p];
        if (awaitingBody != kNone && !IsBlankOrControl(c)) {
            sections_[awaitingBody].bodyStart = p;
            awaitingBody = kNone;
        }
        if (c == '[') {
            nameStart = p + 1;
        } else if (c == ']' && nameStart != kNone) {
            sections_.push_back({LowerAscii(data_.substr(nameStart, p - nameStart)), kNone});
            awaitingBody = sections_.size() - 1;
            nameStart = kNone;
        }
    }
}

const VLIniFile::Section* VLIniFile::FindSection(const std::string& name) const
{
    const std::string lowered = LowerAscii(name);
    for (const Section& section : sections_) {
        if (section.name == lowered) return &section;
    }
    return nullptr;
}

// Walks key and data together: blanks on both sides are skipped and letters compared without case.
// Because skipped blanks include line ends, a match may cross lines. A mismatch jumps to the
// line's end and restarts the key. A '[' under the scan, or the data's end, gives npos. A prefix
// also matches: "Width" finds "WidthMax=5" and returns the position of 'M'.
size_t VLIniFile::FindKey(const Section& section, const std::string& key) const
{
    if (section.bodyStart == kNone) return kNone;
    size_t p = section.bodyStart;
    size_t i = 0;
    while (i < key.size()) {
        if (p >= data_.size() || data_[p] == '[') return kNone;
        if (IsBlankOrControl(key[i])) {
            ++i;
        } else if (IsBlankOrControl(data_[p])) {
            ++p;
        } else if (Upper(key[i]) == Upper(data_[p])) {
            ++p;
            ++i;
        } else {
            i = 0;
            while (p < data_.size() && data_[p] != '\n') ++p;
        }
    }
    return p;
}

bool VLIniFile::FindValue(const std::string& section, const std::string& key, std::string* out) const
{
    out->clear();
    const Section* found = FindSection(section);
    if (!found) return false;
    size_t p = FindKey(*found, key);
    if (p == kNone) return false;

    while (p < data_.size() && IsBlankOrControl(data_[p])) ++p;
    // The key matched but no '=' follows it, as in the "WidthMax" case: it counts as found, with
    // an empty value.
    if (p >= data_.size() || data_[p] != '=') return true;
    ++p;
    // A value ends with its line, whichever of CR and LF ends it: a key with
    // nothing after its '=' is empty rather than taking the next line.
    while (p < data_.size() && IsBlankOrControl(data_[p]) && !IsLineEnd(data_[p])) ++p;
    // Blanks before ';' stay in the value: "w = 640 ; px" gives "640 ".
    const size_t end = data_.find_first_of(";\r\n", p);
    out->assign(data_, p, (end == kNone ? data_.size() : end) - p);
    return true;
}

int VLIniFile::QueryInterface(const u64* id, void** out)
{
    *out = nullptr;
    return 2;
}

int VLIniFile::AddRef()
{
    // The count starts at 1 for the creator; the Release that reaches 0 deletes the reader.
    return static_cast<int>(++refCount_);
}

int VLIniFile::Release()
{
    const u32 left = --refCount_;
    if (left == 0) delete this;
    return static_cast<int>(left);
}

// A missing section or key leaves the value empty, which gives 0. ParseInt reads only leading
// digits, so "12px" gives 12.
int VLIniFile::GetInt(const std::string& section, const std::string& key)
{
    std::string value;
    FindValue(section, key, &value);
    return ParseInt(value);
}

void VLIniFile::GetString(std::string* out, const std::string& section, const std::string& key)
{
    FindValue(section, key, out);
}

float VLIniFile::GetFloat(const std::string& section, const std::string& key)
{
    std::string value;
    FindValue(section, key, &value);
    // A missing key, or a value without digits, gives 0.0f.
    return ParseFloat(value);
}

bool VLIniFile::HasKey(const std::string& section, const std::string& key)
{
    const Section* found = FindSection(section);
    // True even for a key without '=', whose value is empty.
    return found && FindKey(*found, key) != kNone;
}

} // namespace vlx
