#pragma once

#include <cstddef>

// Icon name -> code point tables, generated at build time from the icon packages' CSS.
namespace IconFontTable {

struct Entry {
    const char* name;
    char32_t codepoint;
};

struct Table {
    const Entry* entries; // sorted by name (byte order)
    std::size_t count;
};

extern const Table mdi;
extern const Table phosphor;
extern const Table phosphor_bold;

} // namespace IconFontTable
