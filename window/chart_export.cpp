#include "window/chart_export.h"

#include "window/chart.h"
#include "window/file_write.h"
#include "window/save_dialog.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFontInfo>
#include <QImage>
#include <QMap>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSvgGenerator>

#include <qcustomplot.h>

#include <stdexcept>

namespace {

// The PNG's pixels per pixel of the chart on the screen: sharp in print.
constexpr double kPngScale = 2.0;

QByteArray PngFile(QCustomPlot* chart, const TPictureNotes& notes)
{
    QImage image = ChartPicture(chart, kPngScale);
    // The PNG's registered keywords.
    image.setText(QStringLiteral("Software"), notes.Software);
    image.setText(QStringLiteral("Creation Time"), notes.Created);
    image.setText(QStringLiteral("Title"), notes.Title);
    image.setText(QStringLiteral("Description"), notes.Description);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The family each font of `chart` was drawn with here, by the family Qt's
// SVG writer names (the first one asked for), which may not exist.
QMap<QString, QString> DrawnFamilies(QCustomPlot* chart)
{
    QList<QFont> fonts{chart->font(), chart->legend->font()};
    for (QCPAxis* axis : chart->axisRect()->axes())
        fonts << axis->labelFont() << axis->tickLabelFont();
    QMap<QString, QString> drawn;
    for (const QFont& font : fonts)
        drawn.insert(font.family(), QFontInfo(font).family());
    return drawn;
}

// A font family list for other readers: the family Qt drew with here, so
// that a reader on a like system draws the same, then the one it was asked
// for, then the generic family.
QString FamilyWithFallbacks(const QString& family, const QMap<QString, QString>& drawnFamilies)
{
    const QString drawnWith = drawnFamilies.value(family, QFontInfo(QFont(family)).family());
    QStringList families{QLatin1Char('\'') + drawnWith + QLatin1Char('\'')};
    if (drawnWith != family)
        families << QLatin1Char('\'') + family + QLatin1Char('\'');
    families << QStringLiteral("sans-serif");
    return families.join(QStringLiteral(", "));
}

// Qt's SVG writer gives each run of one script in a label ("полусумма; ",
// "e=0,005 ", "φ0") a <text> of its own at the place Qt's layout found for
// it; a reader that lays the runs out anew makes them overlap or gap. Runs
// that follow one another with the same attributes and baseline are one
// label: they become one element at the first one's place. Every font
// family gets fallbacks.
QByteArray PortableSvgText(const QByteArray& svg, const QMap<QString, QString>& drawnFamilies)
{
    static const QRegularExpression textElement(
        QStringLiteral("<text ([^>]*?) x=\"([^\"]*)\" y=\"([^\"]*)\"([^>]*)>([^<]*)</text>\n"));
    const QString in = QString::fromUtf8(svg);
    QString out;
    qsizetype copied = 0;
    QRegularExpressionMatch label; // the first run of the label being joined
    QString labelText;
    qsizetype labelEnd = -1;
    const auto closeLabel = [&] {
        if (!label.hasMatch())
            return;
        out += QStringLiteral("<text %1 x=\"%2\" y=\"%3\"%4>%5</text>\n")
                   .arg(label.captured(1), label.captured(2), label.captured(3), label.captured(4), labelText);
        label = QRegularExpressionMatch();
    };
    for (auto it = textElement.globalMatch(in); it.hasNext();) {
        const QRegularExpressionMatch run = it.next();
        const bool continues = label.hasMatch() && run.capturedStart() == labelEnd &&
                               run.captured(1) == label.captured(1) && run.captured(3) == label.captured(3) &&
                               run.captured(4) == label.captured(4);
        if (continues) {
            labelText += run.captured(5);
            labelEnd = copied = run.capturedEnd();
            continue;
        }
        closeLabel();
        out += in.mid(copied, run.capturedStart() - copied);
        label = run;
        labelText = run.captured(5);
        labelEnd = copied = run.capturedEnd();
    }
    closeLabel();
    out += in.mid(copied);

    static const QRegularExpression family(QStringLiteral("font-family=\"([^\"]*)\""));
    QString withFallbacks;
    qsizetype done = 0;
    for (auto it = family.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        withFallbacks += out.mid(done, m.capturedStart() - done);
        withFallbacks += QStringLiteral("font-family=\"%1\"").arg(FamilyWithFallbacks(m.captured(1), drawnFamilies));
        done = m.capturedEnd();
    }
    withFallbacks += out.mid(done);
    return withFallbacks.toUtf8();
}

QByteArray SvgFile(QCustomPlot* chart, const TPictureNotes& notes)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    // At 96 dots per inch, the design's own, viewers show it at the chart's size.
    generator.setResolution(96);
    generator.setSize(chart->size());
    generator.setViewBox(QRect(QPoint(0, 0), chart->size()));
    generator.setTitle(notes.Title);
    generator.setDescription(notes.Software + QStringLiteral(", ") + notes.Created + QLatin1Char('\n') +
                             notes.Description);
    QCPPainter painter;
    painter.begin(&generator);
    // No cached pixmaps, pens that scale with the drawing; otherwise drawn
    // as on the screen (half-pixel offsets of antialiased lines, curves in
    // segments), so that the SVG shows what the window and the PNG show.
    painter.setMode(QCPPainter::pmNoCaching);
    painter.setMode(QCPPainter::pmNonCosmetic);
    chart->toPainter(&painter, chart->width(), chart->height());
    painter.end();
    return PortableSvgText(bytes, DrawnFamilies(chart));
}

// XMP metadata for the PDF: Qt's writer fills the document information's
// Title and Creator but has no place for Subject and Keywords; XMP does.
QByteArray PdfXmp(const TPictureNotes& notes)
{
    const auto alt = [](const QString& text) {
        return QStringLiteral("<rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt>").arg(text.toHtmlEscaped());
    };
    QString bag;
    for (const QString& keyword : notes.Keywords.split(QStringLiteral(", "), Qt::SkipEmptyParts))
        bag += QStringLiteral("<rdf:li>%1</rdf:li>").arg(keyword.toHtmlEscaped());
    return QStringLiteral(
               "<?xpacket begin=\"\xFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
               "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
               "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
               "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
               " xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
               "<dc:format>application/pdf</dc:format>\n"
               "<dc:title>%1</dc:title>\n"
               "<dc:description>%2</dc:description>\n"
               "<dc:subject><rdf:Bag>%3</rdf:Bag></dc:subject>\n"
               "<pdf:Keywords>%4</pdf:Keywords>\n"
               "<xmp:CreatorTool>%5</xmp:CreatorTool>\n"
               "<xmp:CreateDate>%6</xmp:CreateDate>\n"
               "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n"
               "<?xpacket end=\"w\"?>")
        .arg(alt(notes.Title), alt(notes.Description), bag, notes.Keywords.toHtmlEscaped(),
             notes.Software.toHtmlEscaped(), notes.Created.toHtmlEscaped())
        .toUtf8();
}

// One page the chart's size in points, drawn as the chart's own PDF export
// draws it, with the notes in the document information and XMP.
QByteArray PdfFile(QCustomPlot* chart, const TPictureNotes& notes)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setCreator(notes.Software);
    writer.setTitle(notes.Title);
    writer.setDocumentXmpMetadata(PdfXmp(notes));
    writer.setPageLayout(QPageLayout(QPageSize(QSizeF(chart->size()), QPageSize::Point, QString(),
                                               QPageSize::ExactMatch),
                                     QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    // A device pixel a point: the chart draws at its own size.
    writer.setResolution(72);
    QCPPainter painter;
    if (!painter.begin(&writer))
        throw std::runtime_error("Не удалось построить PDF");
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    painter.setMode(QCPPainter::pmNonCosmetic);
    chart->toPainter(&painter, chart->width(), chart->height());
    painter.end();
    return bytes;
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

TPictureNotes PictureNotesNow(const QString& title, const std::vector<TCurveSource>& curves)
{
    const TProvenance made = ProvenanceNow("kestrova");
    return {QString::fromStdString(made.Program + " " + made.Version), QString::fromStdString(made.Created), title,
            QString::fromStdString(CurveSourcesText(curves)).trimmed(),
            QString::fromStdString(CurveModesText(curves))};
}

QByteArray ChartPictureFile(QCustomPlot* chart, TPictureFormat format, const TPictureNotes& notes)
{
    switch (format) {
    case TPictureFormat::Svg:
        return SvgFile(chart, notes);
    case TPictureFormat::Pdf:
        return PdfFile(chart, notes);
    case TPictureFormat::Png:
        break;
    }
    return PngFile(chart, notes);
}

void SaveChartPictureAs(QCustomPlot* chart, TSaveDialog& dialog, QWidget* parent,
                        const std::vector<TCurveSource>& curves)
{
    QString filter;
    const QString path = dialog.AskPath(parent, QStringLiteral("Сохранить рисунок"), PictureFilters(), &filter);
    if (path.isEmpty())
        return;
    const TPictureNotes notes = PictureNotesNow(QStringLiteral("Kestrova: ") + chart->yAxis->label(), curves);
    WriteFileAtomically(path, ChartPictureFile(chart, PictureFormatFor(path, filter), notes));
    dialog.Used(path);
}
