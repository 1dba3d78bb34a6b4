/*
 * Turns an icon name into a QIcon drawn from an embedded font. icon() looks the name up in the
 * set's table, has family() register the font, and gives both results to a GlyphEngine, which
 * paints the glyph as text at the requested size. An unknown name or a font that did not load
 * gives a null icon. Loaded families stay in static arrays behind a mutex for the rest of the run.
 */
#include "util/IconFont.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include <QFontDatabase>
#include <QIconEngine>
#include <QPainter>

#include "util/IconFontTable.h"

// rcc output of the embedded fonts (global namespace, as Q_INIT_RESOURCE needs).
int qInitResources_iconfonts();

namespace IconFont {

namespace {

const IconFontTable::Table& tableOf(Set set) {
    switch (set) {
    case Set::MaterialDesign:
        return IconFontTable::mdi;
    case Set::Phosphor:
        return IconFontTable::phosphor;
    case Set::PhosphorBold:
        return IconFontTable::phosphor_bold;
    }
    // Reached only for a value outside the enumerators.
    return IconFontTable::mdi;
}

const char* fontPath(Set set) {
    switch (set) {
    case Set::MaterialDesign:
        return ":/iconfonts/materialdesignicons-webfont.ttf";
    case Set::Phosphor:
        return ":/iconfonts/Phosphor.ttf";
    case Set::PhosphorBold:
        return ":/iconfonts/Phosphor-Bold.ttf";
    }
    return "";
}

// Draws one glyph of an icon font, scaled to the requested size.
class GlyphEngine : public QIconEngine {
public:
    GlyphEngine(QString family, char32_t codepoint, QColor colour)
        : family_(std::move(family)), glyph_(QString::fromUcs4(&codepoint, 1)), colour_(std::move(colour)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QFont font(family_);
        // Without this Qt would substitute a glyph from another font for a missing one.
        font.setStyleStrategy(QFont::NoFontMerging);
        // The height alone sets the glyph size; Qt rejects a pixel size of 0, hence the minimum of
        // 1 for an empty rectangle.
        font.setPixelSize(std::max(1, rect.height()));
        QColor colour = colour_;
        // Scales the colour's own alpha: opaque 1.0 becomes 0.4, and 0.5 becomes 0.2.
        if (mode == QIcon::Disabled)
            colour.setAlphaF(colour.alphaF() * 0.4);
        painter->save();
        painter->setFont(font);
        painter->setPen(colour);
        painter->drawText(rect, Qt::AlignCenter, glyph_);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        // A new pixmap has undefined content, so it must be cleared before the glyph is drawn.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override {
        // Converted back through UCS-4 because a code point above U+FFFF takes two QChars; the
        // first alone would be half a character.
        return new GlyphEngine(family_, glyph_.toUcs4().value(0), colour_);
    }

private:
    QString family_;
    QString glyph_;
    QColor colour_;
};

} // namespace

std::optional<char32_t> codepoint(Set set, const QString& name) {
    const IconFontTable::Table& table = tableOf(set);
    const QByteArray key = name.toUtf8();
    // The binary search needs the entries sorted by strcmp, byte by byte; an entry out of order
    // may not be found.
    const auto* end = table.entries + table.count;
    const auto* found =
        std::lower_bound(table.entries, end, key, [](const IconFontTable::Entry& e, const QByteArray& k) {
            return std::strcmp(e.name, k.constData()) < 0;
        });
    // lower_bound gives the first entry not less than the key, which may be a different name, so
    // equality is tested too.
    if (found == end || key != found->name)
        return std::nullopt;
    return found->codepoint;
}

QString family(Set set) {
    static std::mutex mutex;
    static QString families[3];
    static bool loaded[3] = {false, false, false};
    // Indexes the arrays above, so a set's value must lie between 0 and 2; a fourth set needs
    // longer arrays.
    const int index = static_cast<int>(set);
    std::lock_guard<std::mutex> lock(mutex);
    if (!loaded[index]) {
        static std::once_flag resources;
        std::call_once(resources, [] { qInitResources_iconfonts(); });
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(fontPath(set)));
        const QStringList names = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        families[index] = names.value(0);
        // Set even when loading failed: the family then stays empty and is not tried again.
        loaded[index] = true;
    }
    return families[index];
}

QIcon icon(Set set, const QString& name, const QColor& colour) {
    const auto glyph = codepoint(set, name);
    const QString fontFamily = family(set);
    if (!glyph || fontFamily.isEmpty())
        return QIcon();
    // The QIcon takes ownership of the engine.
    return QIcon(new GlyphEngine(fontFamily, *glyph, colour));
}

} // namespace IconFont
