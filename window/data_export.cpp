#include "window/data_export.h"

#include "jobs/study_output.h"
#include "window/file_write.h"
#include "window/kept_curves.h"
#include "window/save_dialog.h"

#include <QByteArray>
#include <QString>

#include <string>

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

void SaveShownCurvesAs(const std::vector<TChartPoint>& raw, const std::vector<TChartPoint>& smoothed,
                       const TOrbitInputs& liveInputs, const TKeptCurves& kept, TSaveDialog& dialog, QWidget* parent)
{
    QString filter;
    const QString path =
        dialog.AskPath(parent, QStringLiteral("Сохранить данные"), {QStringLiteral("Данные CSV (*.csv)")}, &filter);
    if (path.isEmpty())
        return;
    WriteFileAtomically(path, QByteArray::fromStdString(CurveCsv(ShownCurves(raw, smoothed, liveInputs, kept))));
    dialog.Used(path);
}
