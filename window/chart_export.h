#pragma once

// The chart as a picture file: PNG, SVG or PDF.

#include "text/data_package.h"
#include "window/picture_layout.h"

#include <QByteArray>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <vector>

class QCustomPlot;
class QWidget;
class TSaveDialog;

enum class TPictureFormat { Png, Svg, Pdf };

// The save dialog's filters, in the order of TPictureFormat.
QStringList PictureFilters();

// The format the extension of `fileName` names, in any case; without one of
// "png", "svg" and "pdf", that of `chosenFilter`; PNG when neither names one.
TPictureFormat PictureFormatFor(const QString& fileName, const QString& chosenFilter);

// What a picture file says about itself, each in the format's own place.
struct TPictureNotes {
    QString Software;    // the program and version: "kestrova 1.0"
    QString Created;     // UTC, ISO 8601
    QString Title;       // what the chart shows
    QString Description; // the inputs of each curve, a line each
    QString Keywords;    // the modes shown, comma-separated
};

// Notes made now by this program at its version about a chart titled
// `title` that shows `curves`.
TPictureNotes PictureNotesNow(const QString& title, const std::vector<TCurveSource>& curves);

// The size in the chart's pixels a picture of `chart` is laid out at: the
// chart's own, the pixels chosen, or the centimetres at 96 pixels an inch.
QSizeF PictureLayoutSize(const TPictureLayout& layout, const QSize& chartSize);

// The PNG's size in pixels: twice the layout size, or the centimetres at
// the chosen dpi.
QSize PngPixelSize(const TPictureLayout& layout, const QSize& chartSize);

// The chart as the contents of a file, laid out as `layout` says (by
// default as displayed): PNG at PngPixelSize; SVG and PDF as vector
// drawings of the layout size (of the centimetres, when chosen in them),
// text as text, one element per label. `notes` go into the PNG's text
// chunks, the SVG's title and desc, the PDF's document information and XMP
// metadata. The chart on the screen is left as it was.
QByteArray ChartPictureFile(QCustomPlot* chart, TPictureFormat format, const TPictureNotes& notes = {},
                            const TPictureLayout& layout = {});

// Asks through `dialog` where to save the picture of `chart` showing
// `curves`, and at what size, and writes it there completely or not at
// all; nothing when the user cancels. A failure throws TFileWriteError and
// leaves `dialog` as it was.
void SaveChartPictureAs(QCustomPlot* chart, TSaveDialog& dialog, QWidget* parent,
                        const std::vector<TCurveSource>& curves = {});
