/*
 * Works out the figures of merit of saved data files and prints them as aligned tables or as one
 * JSON document. run takes the paths in the order given, sends failures and notes to the console,
 * and keeps a FileAnalysis for each path, readable or not. Only when the whole list is complete
 * does it go to jsonDocument or tables, whose result is written to standard output in one piece.
 * Both get the same withReference flag, so that a reference luminance shows up in either form. The
 * JSON objects are built from small helpers that turn a missing peak or fit into null.
 */
#include "AnalyseCommand.h"

#include <cstdio>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "CliOptions.h"
#include "Console.h"
#include "analysis/FigureJson.h"
#include "analysis/FigureTable.h"

namespace AnalyseCommand {

namespace {

using FigureJson::lifetimes;
using FigureJson::number;

// at_luminance is asked for only with the efficiency peaks; the peak of the luminance itself
// already has a luminance as its value.
QJsonValue peak(const std::optional<IvlFigures::Peak>& p, bool withLuminance) {
    if (!p)
        return QJsonValue::Null;
    QJsonObject object{{QStringLiteral("value"), p->value}, {QStringLiteral("at_v"), p->at_v}};
    if (withLuminance)
        object.insert(QStringLiteral("at_luminance"), p->at_luminance);
    return object;
}

// values and IvlFigures::kLuminances run in parallel, so entry i of one must belong to entry i of
// the other. The luminance itself becomes the key: 1000 gives "1000".
QJsonObject atLuminances(const std::array<std::optional<double>, 3>& values) {
    QJsonObject object;
    for (std::size_t i = 0; i < values.size(); ++i)
        object.insert(QString::number(IvlFigures::kLuminances[i]), number(values[i]));
    return object;
}

void addIvl(QJsonObject& object, const IvlFigures& f) {
    object.insert(QStringLiteral("turn_on_luminance"), f.turn_on_luminance);
    object.insert(QStringLiteral("turn_on_v"), number(f.turn_on_v));
    object.insert(QStringLiteral("max_luminance"), peak(f.max_luminance, false));
    object.insert(QStringLiteral("max_ce"), peak(f.max_ce, true));
    object.insert(QStringLiteral("max_pe"), peak(f.max_pe, true));
    object.insert(QStringLiteral("ce_at"), atLuminances(f.ce_at));
    object.insert(QStringLiteral("pe_at"), atLuminances(f.pe_at));
    object.insert(QStringLiteral("hysteresis"), number(f.hysteresis));
}

QJsonValue fitObject(const std::optional<StretchedExponentialFit>& fit) {
    if (!fit)
        return QJsonValue::Null;
    return QJsonObject{{QStringLiteral("tau_h"), fit->tau_h},
                       {QStringLiteral("beta"), fit->beta},
                       {QStringLiteral("r2"), number(fit->r2)},
                       {QStringLiteral("rows"), fit->rows},
                       {QStringLiteral("decay"), fit->decay}};
}

// Adds to the file's own object, not to a nested one, so a new key must not clash with "file",
// "kind", "device" or "pixel". QJsonObject sorts its keys, so the order of these inserts does not
// show in the output.
void addLifetime(QJsonObject& object, const LifetimeFigures& f, bool withReference) {
    object.insert(QStringLiteral("l0"), number(f.l0));
    object.insert(QStringLiteral("l0_rows"), f.l0_rows);
    object.insert(QStringLiteral("t0_h"), number(f.t0_h));
    object.insert(QStringLiteral("duration_h"), number(f.duration_h));
    object.insert(QStringLiteral("rows"), f.rows);
    object.insert(QStringLiteral("lt"), lifetimes(f.lt));
    object.insert(QStringLiteral("fit"), fitObject(f.fit));
    // The key follows the option, not the file: a file without lifetimes at the reference still
    // gets "lt_at_reference", built from an empty Lifetimes.
    if (withReference)
        object.insert(QStringLiteral("lt_at_reference"),
                      lifetimes(f.lt_at_reference.value_or(LifetimeFigures::Lifetimes{})));
}

QJsonObject fileObject(const FileAnalysis& file, bool withReference) {
    QJsonObject object{{QStringLiteral("file"), file.path}};
    // This return has to come before file.data is dereferenced below.
    if (!file.ok()) {
        object.insert(QStringLiteral("error"), file.errorWhere);
        return object;
    }
    const DataFile& data = *file.data;
    object.insert(QStringLiteral("kind"),
                  data.kind == DataKind::Ivl ? QStringLiteral("ivl") : QStringLiteral("lifetime"));
    object.insert(QStringLiteral("device"), data.name.device);
    object.insert(QStringLiteral("pixel"),
                  data.name.pixel ? QJsonValue(*data.name.pixel) : QJsonValue(QJsonValue::Null));
    if (const IvlFigures* ivl = file.ivl())
        addIvl(object, *ivl);
    else if (const LifetimeFigures* lifetime = file.lifetime())
        addLifetime(object, *lifetime, withReference);
    return object;
}

void write(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace

QByteArray jsonDocument(const QList<FileAnalysis>& files, bool withReference) {
    QJsonArray array;
    for (const FileAnalysis& file : files)
        array.append(fileObject(file, withReference));
    return QJsonDocument(QJsonObject{{QStringLiteral("files"), array}}).toJson(QJsonDocument::Indented);
}

QString tables(const QList<FileAnalysis>& files, bool withReference) {
    // The pointers refer to the elements of files, which must stay unchanged until both tables are
    // built.
    QList<const FileAnalysis*> pointers;
    for (const FileAnalysis& file : files)
        pointers << &file;
    QStringList parts;
    for (DataKind kind : {DataKind::Ivl, DataKind::Lifetime}) {
        const FigureTable::Table table =
            FigureTable::build(kind, pointers, withReference, [](const FileAnalysis& f) { return f.path; });
        // A kind without rows adds no part, so neither a bare heading nor a stray separator is
        // printed.
        if (table.rows.isEmpty())
            continue;
        QString text = FigureTable::aligned(table);
        for (const QString& note : FigureTable::markNotes(table))
            text += note + QLatin1Char('\n');
        // Each note ends its line, so after a table with notes the line feed of the join leaves an
        // empty line before the next table.
        parts << text;
    }
    return parts.join(QLatin1Char('\n'));
}

int run(const CliOptions& options, Console& console) {
    AnalysisOptions analysis;
    // A reference needs both numbers; with either one absent, withReference below stays false.
    if (options.reference_luminance && options.acceleration)
        analysis.lifetime.reference =
            LifetimeFigures::Reference{*options.reference_luminance, *options.acceleration};
    analysis.turn_on_luminance = options.turn_on_luminance.value_or(IvlFigures::kTurnOnLuminance);
    analysis.lifetime.l0_rows = options.l0_rows.value_or(1);
    const bool withReference = analysis.lifetime.reference.has_value();
    QList<FileAnalysis> files;
    bool failed = false;
    for (const QString& path : options.files) {
        files << FileAnalysis::of(path, analysis);
        // Refers to the element just added, so it holds only until the next file is appended.
        const FileAnalysis& file = files.back();
        // An unreadable file stays in the list and the loop goes on. With one bad file out of
        // three, the JSON still has three objects, one of them with "error", and the exit status
        // is 1.
        if (!file.ok()) {
            console.failure(file.error);
            failed = true;
            continue;
        }
        // Notes do not touch the exit status.
        for (const QString& note : file.data->notes)
            console.failure(note);
        // The data are not needed past their figures: a long lifetime file holds a lot of them.
        files.back().data->record.clear();
    }
    write(options.json ? jsonDocument(files, withReference) : tables(files, withReference).toUtf8());
    return failed ? 1 : 0;
}

} // namespace AnalyseCommand
