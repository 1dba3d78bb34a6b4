#!/usr/bin/env python3
"""Generates the icon name -> code point tables from the icon packages' own CSS.

usage: generate_icon_table.py OUTPUT.cpp SET=CSS=SELECTOR_REGEX ...
Each SELECTOR_REGEX has one group, the icon name, and is matched against every selector of a
rule whose declaration is `content: "\\XXXX"`.
"""
import re
import sys

RULE = re.compile(r'([^{}]+)\{\s*content:\s*"\\([0-9a-fA-F]+)"\s*;?\s*\}')


def table(css_path, selector):
    pattern = re.compile(selector)
    entries = {}
    with open(css_path, encoding="utf-8") as css:
        text = css.read()
    for rule in RULE.finditer(text):
        codepoint = int(rule.group(2), 16)
        for sel in rule.group(1).split(","):
            match = pattern.fullmatch(sel.strip())
            if match:
                entries[match.group(1)] = codepoint
    if not entries:
        sys.exit(f"no icons found in {css_path}")
    return sorted(entries.items(), key=lambda item: item[0].encode())


def main():
    output = sys.argv[1]
    lines = ["// Generated from the icon packages' CSS by generate_icon_table.py; do not edit.",
             '#include "util/IconFontTable.h"', "", "namespace IconFontTable {", ""]
    sets = []
    for spec in sys.argv[2:]:
        name, css, selector = spec.split("=", 2)
        entries = table(css, selector)
        lines.append(f"static const Entry {name}_entries[] = {{")
        lines.extend(f'    {{"{icon}", 0x{cp:X}}},' for icon, cp in entries)
        lines.append("};")
        lines.append("")
        sets.append((name, len(entries)))
    for name, count in sets:
        lines.append(f"const Table {name} = {{{name}_entries, {count}}};")
    lines += ["", "} // namespace IconFontTable", ""]
    with open(output, "w", encoding="utf-8") as out:
        out.write("\n".join(lines))


if __name__ == "__main__":
    main()
