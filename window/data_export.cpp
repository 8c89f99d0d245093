/*
 * Gathers the curves on the chart into one ordered list and writes it as a CSV file with a JSON
 * package descriptor beside it. ShownCurves builds the list from the live points, the accuracy
 * curves and the kept curves. The same list supplies the CSV text and, through CurveSources, the
 * provenance in the descriptor. SaveShownCurvesAs runs the whole path from the dialog to the disk,
 * and a write error passes through it to the caller.
 */
#include "window/data_export.h"

#include "jobs/study_output.h"
#include "window/file_write.h"
#include "window/kept_curves.h"
#include "window/save_dialog.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>

namespace {

std::vector<TCurveSource> CurveSources(const std::vector<TCurve>& curves)
{
    std::vector<TCurveSource> sources;
    for (const TCurve& curve : curves) {
        // A curve without points adds no source, as with the smoothed one when nothing has been
        // smoothed.
        if (!curve.Points.empty())
            sources.push_back({curve.Name, curve.Inputs, curve.Smoothed});
    }
    return sources;
}

// Writes the package descriptor of `curves` beside `path`, then the CSV,
// each complete or not at all.
void WriteCurvesWithDescriptor(const QString& path, const std::vector<TCurve>& curves)
{
    WriteCsvWithDescriptor(path, CurveCsv(curves), CurveSources(curves));
}

} // namespace

void WriteCsvWithDescriptor(const QString& path, const std::string& csv, const std::vector<TCurveSource>& sources)
{
    TProvenance provenance = ProvenanceNow("kestrova");
    provenance.Curves = sources;
    const std::string csvPath = path.toStdString();
    const QString descriptorPath = QString::fromStdString(DataPackagePath(csvPath));
    // The header keeps its line break: in "a,b\n1,2\n" the break is at 3, so four characters are
    // taken. Text with no break gives an empty header, because npos + 1 wraps to 0.
    const std::string header = csv.substr(0, csv.find('\n') + 1);
    // The descriptor goes first, so a failure here leaves the CSV untouched; a failure of the CSV
    // below removes the descriptor and passes the same error on.
    WriteFileAtomically(descriptorPath,
                        QByteArray::fromStdString(DataPackageJson(csvPath, CsvColumns(header), provenance)));
    try {
        WriteFileAtomically(path, QByteArray::fromStdString(csv));
    } catch (const TFileWriteError&) {
        QFile::remove(descriptorPath);
        throw;
    }
}

std::vector<TCurve> ShownAccuracyCurves(const TStudyRecord& study, bool smoothedShown)
{
    // The empty prefix gives the live curves' names, the same that ShownCurves compares with, so
    // the names here and there must stay alike.
    const std::string error = smoothedShown ? SmoothedErrorCurveName("") : ErrorCurveName("");
    const std::string reference = smoothedShown ? SmoothedReferenceCurveName("") : ReferenceCurveName("");
    std::vector<TCurve> shown;
    for (TCurve& curve : StudyCurves(study, ""))
        if (curve.Name == error || curve.Name == reference || curve.Name == RunCurveName("") ||
            curve.Name == SmoothedCurveName(""))
            shown.push_back(std::move(curve));
    return shown;
}

std::vector<TCurve> ShownCurves(const std::vector<TChartPoint>& raw, const std::vector<TChartPoint>& smoothed,
                                const TOrbitInputs& liveInputs, const TKeptCurves& kept,
                                const std::vector<TCurve>& liveAccuracy)
{
    // The raw curve must stay at index 0 and the smoothed one at 1, both present even when empty,
    // since the loop below finds them by position.
    std::vector<TCurve> curves{{RunCurveName(""), liveInputs, false, raw},
                               {SmoothedCurveName(""), liveInputs, true, smoothed}};
    for (const TCurve& curve : liveAccuracy) {
        // The live curves' marks, where they are the points the record was made of.
        const bool own = curve.Name == curves[0].Name || curve.Name == curves[1].Name;
        // Taken anew on each pass because push_back may move the elements; it is used only when
        // the name is one of the two live ones. Marks are copied only when the point counts match:
        // marks for 100 points are not put on a curve of 80.
        TCurve& live = curves[curve.Name == curves[0].Name ? 0 : 1];
        if (!own)
            curves.push_back(curve);
        else if (live.Points.size() == curve.Points.size())
            live.Marks = curve.Marks;
    }
    const std::vector<TKeptCurve>& keptCurves = kept.Curves();
    for (std::size_t i = 0; i < keptCurves.size(); ++i) {
        const TKeptCurve& curve = keptCurves[i];
        if (!curve.Shown)
            continue;
        // The number comes from the place in the whole list, hidden curves included: with the
        // second of three hidden, the names use 1 and 3.
        curves.push_back({KeptCurveCsvName(i + 1), curve.Inputs, curve.Smoothed, curve.Points});
        if (curve.Error)
            curves.push_back({KeptErrorCurveName(i + 1), curve.Inputs, curve.Smoothed, *curve.Error});
        if (curve.Reference)
            curves.push_back({KeptReferenceCurveName(i + 1), curve.Inputs, curve.Smoothed, *curve.Reference});
    }
    return curves;
}

std::vector<TCurveSource> ShownCurveSources(const std::vector<TChartPoint>& raw,
                                            const std::vector<TChartPoint>& smoothed, const TOrbitInputs& liveInputs,
                                            const TKeptCurves& kept)
{
    // No accuracy curves are passed, so the live estimate and reference are not among these
    // sources, while those of kept curves are.
    return CurveSources(ShownCurves(raw, smoothed, liveInputs, kept));
}

void SaveShownCurvesAs(const std::vector<TChartPoint>& raw, const std::vector<TChartPoint>& smoothed,
                       const TOrbitInputs& liveInputs, const TKeptCurves& kept, TSaveDialog& dialog, QWidget* parent,
                       const std::vector<TCurve>& liveAccuracy)
{
    QString filter;
    const QString path =
        dialog.AskPath(parent, QStringLiteral("Сохранить данные"), {QStringLiteral("Данные CSV (*.csv)")}, &filter);
    if (path.isEmpty())
        return;
    // Throws on failure, so the dialog is told of the path only once both files are written.
    WriteCurvesWithDescriptor(path, ShownCurves(raw, smoothed, liveInputs, kept, liveAccuracy));
    dialog.Used(path);
}
