/*
 * Creates the series window as the form's child, hands it a callback for reading the fields and
 * wires three signals between the two.
 */
#include "window/series_link.h"

#include "window/Unit1.h"
#include "window/series_window.h"

TSeriesWindow* LinkSeriesWindow(TForm1& form)
{
    // Holds the form by reference, so the fields are read at each call, not now.
    const TSeriesInputs inputs = [&form](TSweepInput varied) { return form.FieldInputs(varied); };
    auto* series = new TSeriesWindow(inputs, form.DecimalSeparator(), form.ChartSeparators(), &form);
    QObject::connect(&form, &TForm1::SeriesRequested, series, &TSeriesWindow::Open);
    QObject::connect(series, &TSeriesWindow::CurvesChosen, &form, &TForm1::ShowChosenCurves);
    QObject::connect(series, &TSeriesWindow::RunningChanged, &form, &TForm1::SetSeriesRunning);
    return series;
}
