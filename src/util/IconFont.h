#pragma once

#include <optional>

#include <QColor>
#include <QIcon>
#include <QString>

// Icons from the embedded icon fonts, looked up by the names the icon sets publish:
// Material Design Icons ("refresh", "close-thick", ...) and Phosphor Icons in regular and bold
// weight ("arrows-clockwise", ...). The glyphs are drawn at whatever size the icon is asked for.
namespace IconFont {

enum class Set { MaterialDesign, Phosphor, PhosphorBold };

// The colour an icon has when none is given.
inline const QColor DEFAULT_COLOUR = QColor(50, 50, 50);

// The glyph's code point, or nothing for an unknown name.
std::optional<char32_t> codepoint(Set set, const QString& name);

// The font family of a set (the font is loaded on first use); empty if it cannot be loaded.
QString family(Set set);

// The icon; an unknown name gives an empty (null) icon.
QIcon icon(Set set, const QString& name, const QColor& colour = DEFAULT_COLOUR);

} // namespace IconFont
