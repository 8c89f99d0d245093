#include "window/chart_export.h"

#include "window/chart.h"
#include "window/file_write.h"
#include "window/save_dialog.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSvgGenerator>
#include <QTemporaryDir>

#include <qcustomplot.h>

#include <stdexcept>

namespace {

// The PNG's pixels per pixel of the chart on the screen: sharp in print.
constexpr double kPngScale = 2.0;

QByteArray PngFile(QCustomPlot* chart)
{
    const QImage image = ChartPicture(chart, kPngScale);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray SvgFile(QCustomPlot* chart)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    // At 96 dots per inch, the design's own, viewers show it at the chart's size.
    generator.setResolution(96);
    generator.setSize(chart->size());
    generator.setViewBox(QRect(QPoint(0, 0), chart->size()));
    generator.setTitle(QStringLiteral("Kestrova"));
    QCPPainter painter;
    painter.begin(&generator);
    // Drawn for a vector device: no cached pixmaps, pens scale with the drawing.
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNonCosmetic);
    chart->toPainter(&painter, chart->width(), chart->height());
    painter.end();
    return bytes;
}

// The chart's own PDF export writes only to a named file: a private
// temporary one, read back.
QByteArray PdfFile(QCustomPlot* chart)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("chart.pdf"));
    QFile file(path);
    if (!folder.isValid() || !chart->savePdf(path, chart->width(), chart->height(), QCP::epNoCosmetic)
        || !file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Не удалось построить PDF во временной папке «%1»").arg(folder.path()).toStdString());
    return file.readAll();
}

} // namespace

QStringList PictureFilters()
{
    return {QStringLiteral("Рисунок PNG (*.png)"), QStringLiteral("Рисунок SVG (*.svg)"),
            QStringLiteral("Документ PDF (*.pdf)")};
}

TPictureFormat PictureFormatFor(const QString& fileName, const QString& chosenFilter)
{
    const TPictureFormat formats[] = {TPictureFormat::Png, TPictureFormat::Svg, TPictureFormat::Pdf};
    const QStringList filters = PictureFilters();
    for (const QString& extension : {QFileInfo(fileName).suffix(), FilterExtension(chosenFilter)}) {
        for (int i = 0; i < filters.size(); ++i) {
            if (extension.compare(FilterExtension(filters[i]), Qt::CaseInsensitive) == 0)
                return formats[i];
        }
    }
    return TPictureFormat::Png;
}

QByteArray ChartPictureFile(QCustomPlot* chart, TPictureFormat format)
{
    switch (format) {
    case TPictureFormat::Svg:
        return SvgFile(chart);
    case TPictureFormat::Pdf:
        return PdfFile(chart);
    case TPictureFormat::Png:
        break;
    }
    return PngFile(chart);
}

void SaveChartPictureAs(QCustomPlot* chart, TSaveDialog& dialog, QWidget* parent)
{
    QString filter;
    const QString path = dialog.AskPath(parent, QStringLiteral("Сохранить рисунок"), PictureFilters(), &filter);
    if (path.isEmpty())
        return;
    WriteFileAtomically(path, ChartPictureFile(chart, PictureFormatFor(path, filter)));
    dialog.Used(path);
}
