// The number text form goes to instruments and files: for every double it must read back as the
// same double and keep the fixed/scientific layout.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/TextForm.h"

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < sizeof(double))
        return 0;
    double value = 0.0;
    std::memcpy(&value, data, sizeof value);
    const std::string text = TextForm::formatDouble(value);
    check(!text.empty() && text.size() <= 25);
    if (std::isnan(value)) {
        check(text == "nan");
        return 0;
    }
    if (std::isinf(value)) {
        check(text == (value < 0 ? "-inf" : "inf"));
        return 0;
    }
    double back = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), back);
    check(result.ec == std::errc() && result.ptr == text.data() + text.size());
    check(std::memcmp(&back, &value, sizeof value) == 0);

    const std::size_t e = text.find('e');
    const double magnitude = std::fabs(value);
    if (e == std::string::npos) {
        // Fixed notation: a point with a digit after it, for 1e-4 <= |v| < 1e16 (and zero).
        check(magnitude == 0.0 || (magnitude >= 1e-4 && magnitude < 1e16));
        const std::size_t point = text.find('.');
        check(point != std::string::npos && point + 1 < text.size());
    } else {
        check(magnitude < 1e-4 || magnitude >= 1e16);
        check(text[e + 1] == '+' || text[e + 1] == '-');
        check(text.size() - (e + 2) >= 2);
        check(text.back() != '.');
        check(text.find('.') == std::string::npos || text[e - 1] != '0');
    }
    return 0;
}
