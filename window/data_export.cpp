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
        if (!curve.Points.empty())
            sources.push_back({curve.Name, curve.Inputs, curve.Smoothed});
    }
    return sources;
}

// Writes the package descriptor of `curves` beside `path`, then the CSV,
// each complete or not at all; when the CSV fails the descriptor goes too.
void WriteCurvesWithDescriptor(const QString& path, const std::vector<TCurve>& curves)
{
    TProvenance provenance = ProvenanceNow("kestrova");
    provenance.Curves = CurveSources(curves);
    const std::string csvPath = path.toStdString();
    const QString descriptorPath = QString::fromStdString(DataPackagePath(csvPath));
    WriteFileAtomically(descriptorPath, QByteArray::fromStdString(
                                            DataPackageJson(csvPath, CsvColumns(CurveCsvHeader()), provenance)));
    try {
        WriteFileAtomically(path, QByteArray::fromStdString(CurveCsv(curves)));
    } catch (const TFileWriteError&) {
        QFile::remove(descriptorPath);
        throw;
    }
}

} // namespace

std::vector<TCurve> ShownCurves(const std::vector<TChartPoint>& raw, const std::vector<TChartPoint>& smoothed,
                                const TOrbitInputs& liveInputs, const TKeptCurves& kept)
{
    std::vector<TCurve> curves{{RunCurveName(""), liveInputs, false, raw},
                               {SmoothedCurveName(""), liveInputs, true, smoothed}};
    const std::vector<TKeptCurve>& keptCurves = kept.Curves();
    for (std::size_t i = 0; i < keptCurves.size(); ++i) {
        const TKeptCurve& curve = keptCurves[i];
        if (curve.Shown)
            curves.push_back({KeptCurveCsvName(i + 1), curve.Inputs, curve.Smoothed, curve.Points});
    }
    return curves;
}

std::vector<TCurveSource> ShownCurveSources(const std::vector<TChartPoint>& raw,
                                            const std::vector<TChartPoint>& smoothed, const TOrbitInputs& liveInputs,
                                            const TKeptCurves& kept)
{
    return CurveSources(ShownCurves(raw, smoothed, liveInputs, kept));
}

void SaveShownCurvesAs(const std::vector<TChartPoint>& raw, const std::vector<TChartPoint>& smoothed,
                       const TOrbitInputs& liveInputs, const TKeptCurves& kept, TSaveDialog& dialog, QWidget* parent)
{
    QString filter;
    const QString path =
        dialog.AskPath(parent, QStringLiteral("Сохранить данные"), {QStringLiteral("Данные CSV (*.csv)")}, &filter);
    if (path.isEmpty())
        return;
    WriteCurvesWithDescriptor(path, ShownCurves(raw, smoothed, liveInputs, kept));
    dialog.Used(path);
}
