#pragma once

// The chart as a picture file: PNG, SVG or PDF.

#include <QByteArray>
#include <QString>
#include <QStringList>

class QCustomPlot;
class QWidget;
class TSaveDialog;

enum class TPictureFormat { Png, Svg, Pdf };

// The save dialog's filters, in the order of TPictureFormat.
QStringList PictureFilters();

// The format the extension of `fileName` names, in any case; without one of
// "png", "svg" and "pdf", that of `chosenFilter`; PNG when neither names one.
TPictureFormat PictureFormatFor(const QString& fileName, const QString& chosenFilter);

// The chart as displayed, as the contents of a file: PNG at twice its pixel
// size; SVG and PDF as vector drawings of its size, text as text.
QByteArray ChartPictureFile(QCustomPlot* chart, TPictureFormat format);

// Asks through `dialog` where to save the picture of `chart` and writes it
// there completely or not at all; nothing when the user cancels. A failure
// throws TFileWriteError and leaves `dialog` as it was.
void SaveChartPictureAs(QCustomPlot* chart, TSaveDialog& dialog, QWidget* parent);
