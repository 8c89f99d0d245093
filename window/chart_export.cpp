#include "window/chart_export.h"

#include "window/axis_families.h"
#include "window/chart.h"
#include "window/chart_legend.h"
#include "window/chart_scale.h"
#include "window/kept_curves.h"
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

#include <cmath>
#include <stdexcept>

namespace {

// The PNG's pixels per pixel of the chart on the screen: sharp in print.
constexpr double kPngScale = 2.0;

constexpr double kCentimetresPerInch = 2.54;
constexpr double kLayoutDpi = 96.0; // the chart's pixels an inch

QSize Rounded(const QSizeF& size) { return QSize(int(std::lround(size.width())), int(std::lround(size.height()))); }

// Whether `layout` asks for the chart as it is drawn on the screen.
bool IsAsShown(const TPictureLayout& layout, QCustomPlot* chart)
{
    return layout.Unit == TPictureLayout::TUnit::AsShown && layout.Legend == TLegendPlace::Fit &&
           layout.FontScale == TChartScale::Of(chart).Fonts() && layout.Look == TPictureLayout::TLook::AsShown;
}

const QColor kPrintGrid(190, 190, 190);

// The chart laid out for a picture while this lives: its value axes
// labelled short and titled by their quantity; its legend where the layout
// says, for the picture's width, its text scaled and, in print, its
// colours; as before afterwards.
class TPictureLook {
public:
    TPictureLook(QCustomPlot* chart, const TPictureLayout& layout, int width)
        : chart_(chart), legend_(chart->findChild<TChartLegend*>()), titles_(chart->findChild<TValueAxisTitles*>()),
          active_(!IsAsShown(layout, chart)), print_(layout.Look == TPictureLayout::TLook::Print)
    {
        if (titles_) {
            wasShort_ = titles_->Short();
            titles_->SetShort(true);
        }
        if (!active_)
            return;
        if (legend_) {
            place_ = legend_->Place();
            legend_->SetPlace(layout.Legend);
        }
        TChartScale& scale = TChartScale::Of(chart_);
        screenFonts_ = scale.Fonts();
        scale.Set(layout.FontScale, scale.Lines());
        if (print_)
            PrintColours();
        if (legend_)
            legend_->Arrange(width);
    }

    ~TPictureLook()
    {
        if (titles_)
            titles_->SetShort(wasShort_);
        if (active_) {
            if (print_)
                ScreenColours();
            TChartScale& scale = TChartScale::Of(chart_);
            scale.Set(screenFonts_, scale.Lines());
            if (legend_)
                legend_->SetPlace(place_);
        }
        chart_->replot(QCustomPlot::rpQueuedReplot);
    }

    TPictureLook(const TPictureLook&) = delete;
    TPictureLook& operator=(const TPictureLook&) = delete;

private:
    struct TGraphLook {
        QCPGraph* Graph;
        QPen Pen;
        QBrush Brush;
        QCPScatterStyle Scatter;
    };
    struct TAxisLook {
        QCPAxis* Axis;
        QPen Base, Tick, SubTick, Grid, ZeroLine;
        QColor Labels, TickLabels;
    };

    // The live curves take the kept curves' colours no kept curve has; a
    // band or marker in a live curve's colour follows it.
    void PrintColours()
    {
        chart_->setBackground(QBrush(Qt::white));
        const QPen grid(kPrintGrid, 0, Qt::SolidLine);
        for (QCPAxis* axis : chart_->axisRect()->axes()) {
            axes_.push_back({axis, axis->basePen(), axis->tickPen(), axis->subTickPen(), axis->grid()->pen(),
                             axis->grid()->zeroLinePen(), axis->labelColor(), axis->tickLabelColor()});
            axis->setBasePen(QPen(Qt::black, 0));
            axis->setTickPen(QPen(Qt::black, 0));
            axis->setSubTickPen(QPen(Qt::black, 0));
            axis->grid()->setPen(grid);
            axis->grid()->setZeroLinePen(grid);
            axis->setLabelColor(Qt::black);
            axis->setTickLabelColor(Qt::black);
        }
        std::vector<bool> taken(KeptCurveColours().size(), false);
        if (const auto* kept = chart_->findChild<TKeptCurves*>())
            for (const TKeptCurve& curve : kept->Curves())
                taken[std::size_t(curve.Slot)] = true;
        std::vector<std::pair<QRgb, QColor>> recoloured; // screen colour, print colour
        for (int g = 0; g < chart_->graphCount(); ++g) {
            QCPGraph* graph = chart_->graph(g);
            graphs_.push_back({graph, graph->pen(), graph->brush(), graph->scatterStyle()});
            const bool live = graph->name() == QLatin1String("Series1") || graph->name() == QLatin1String("Series2");
            const auto free = std::find(taken.begin(), taken.end(), false);
            if (!live || free == taken.end())
                continue;
            *free = true;
            recoloured.emplace_back(graph->pen().color().rgb(), KeptCurveColours()[std::size_t(free - taken.begin())]);
        }
        const auto printColour = [&recoloured](const QColor& screen, QColor* print) {
            for (const auto& [from, to] : recoloured)
                if (screen.rgb() == from) {
                    *print = to;
                    print->setAlpha(screen.alpha());
                    return true;
                }
            return false;
        };
        for (const TGraphLook& look : graphs_) {
            QColor colour;
            if (printColour(look.Pen.color(), &colour)) {
                QPen pen = look.Pen;
                pen.setColor(colour);
                look.Graph->setPen(pen);
            }
            if (look.Brush.style() != Qt::NoBrush && printColour(look.Brush.color(), &colour))
                look.Graph->setBrush(QBrush(colour));
            if (!look.Scatter.isNone() && printColour(look.Scatter.brush().color(), &colour)) {
                QCPScatterStyle scatter = look.Scatter;
                scatter.setBrush(QBrush(colour));
                look.Graph->setScatterStyle(scatter);
            }
        }
        if (legend_)
            legend_->SetPrintLook(true);
    }

    void ScreenColours()
    {
        chart_->setBackground(ChartPanelBrush());
        for (const TAxisLook& look : axes_) {
            look.Axis->setBasePen(look.Base);
            look.Axis->setTickPen(look.Tick);
            look.Axis->setSubTickPen(look.SubTick);
            look.Axis->grid()->setPen(look.Grid);
            look.Axis->grid()->setZeroLinePen(look.ZeroLine);
            look.Axis->setLabelColor(look.Labels);
            look.Axis->setTickLabelColor(look.TickLabels);
        }
        for (const TGraphLook& look : graphs_) {
            look.Graph->setPen(look.Pen);
            look.Graph->setBrush(look.Brush);
            look.Graph->setScatterStyle(look.Scatter);
        }
        if (legend_)
            legend_->SetPrintLook(false);
    }

    QCustomPlot* chart_;
    TChartLegend* legend_;
    TValueAxisTitles* titles_;
    bool active_;
    bool print_;
    bool wasShort_ = false;
    double screenFonts_ = 1.0;
    TLegendPlace place_ = TLegendPlace::Fit;
    std::vector<TAxisLook> axes_;
    std::vector<TGraphLook> graphs_;
};

QImage LaidOutPicture(QCustomPlot* chart, const TPictureLayout& layout)
{
    if (IsAsShown(layout, chart))
        return ChartPicture(chart, kPngScale);
    const QSize drawn = Rounded(PictureLayoutSize(layout, chart->size()));
    const QSize pixels = PngPixelSize(layout, chart->size());
    QImage image(pixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    QCPPainter painter(&image);
    painter.setMode(QCPPainter::pmNoCaching);
    painter.setMode(QCPPainter::pmNonCosmetic);
    painter.scale(double(pixels.width()) / drawn.width(), double(pixels.height()) / drawn.height());
    chart->toPainter(&painter, drawn.width(), drawn.height());
    painter.end();
    if (layout.Unit == TPictureLayout::TUnit::Centimetres) {
        const int dotsPerMetre = int(std::lround(layout.Dpi / 0.0254));
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
    }
    return image;
}

QByteArray PngFile(QCustomPlot* chart, const TPictureNotes& notes, const TPictureLayout& layout)
{
    QImage image = LaidOutPicture(chart, layout);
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

// The SVG's width and height in millimetres to the hundredth, as chosen,
// rather than the whole pixels the writer counts them from.
QByteArray ExactSvgSize(const QByteArray& svg, const TPictureLayout& layout)
{
    if (layout.Unit != TPictureLayout::TUnit::Centimetres)
        return svg;
    static const QRegularExpression size(QStringLiteral("<svg([^>]*) width=\"[^\"]*\" height=\"[^\"]*\""));
    QString text = QString::fromUtf8(svg);
    text.replace(size, QStringLiteral("<svg\\1 width=\"%1mm\" height=\"%2mm\"")
                           .arg(QString::number(layout.Width * 10.0, 'f', 2), QString::number(layout.Height * 10.0, 'f', 2)));
    return text.toUtf8();
}

QByteArray SvgFile(QCustomPlot* chart, const TPictureNotes& notes, const TPictureLayout& layout)
{
    const QSize drawn = Rounded(PictureLayoutSize(layout, chart->size()));
    const TPictureLook look(chart, layout, drawn.width());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    // At 96 dots per inch, the design's own, viewers show it at the chart's size.
    generator.setResolution(96);
    generator.setSize(drawn);
    generator.setViewBox(QRect(QPoint(0, 0), drawn));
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
    chart->toPainter(&painter, drawn.width(), drawn.height());
    painter.end();
    return ExactSvgSize(PortableSvgText(bytes, DrawnFamilies(chart)), layout);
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
QByteArray PdfFile(QCustomPlot* chart, const TPictureNotes& notes, const TPictureLayout& layout)
{
    const QSizeF laidOut = PictureLayoutSize(layout, chart->size());
    const QSize drawn = Rounded(laidOut);
    const TPictureLook look(chart, layout, drawn.width());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setCreator(notes.Software);
    writer.setTitle(notes.Title);
    writer.setDocumentXmpMetadata(PdfXmp(notes));
    const bool centimetres = layout.Unit == TPictureLayout::TUnit::Centimetres;
    const QPageSize page = centimetres ? QPageSize(QSizeF(layout.Width * 10.0, layout.Height * 10.0),
                                                   QPageSize::Millimeter, QString(), QPageSize::ExactMatch)
                                       : QPageSize(QSizeF(drawn), QPageSize::Point, QString(), QPageSize::ExactMatch);
    writer.setPageLayout(QPageLayout(page, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    // A device pixel a point, so that the chart draws at its own size; in
    // centimetres, a device pixel a pixel at 96 an inch.
    writer.setResolution(centimetres ? int(kLayoutDpi) : 72);
    QCPPainter painter;
    if (!painter.begin(&writer))
        throw std::runtime_error("Не удалось построить PDF");
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    painter.setMode(QCPPainter::pmNonCosmetic);
    chart->toPainter(&painter, drawn.width(), drawn.height());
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

QSizeF PictureLayoutSize(const TPictureLayout& layout, const QSize& chartSize)
{
    switch (layout.Unit) {
    case TPictureLayout::TUnit::Pixels:
        return QSizeF(layout.Width, layout.Height);
    case TPictureLayout::TUnit::Centimetres:
        return QSizeF(layout.Width, layout.Height) * (kLayoutDpi / kCentimetresPerInch);
    case TPictureLayout::TUnit::AsShown:
        break;
    }
    return QSizeF(chartSize);
}

QSize PngPixelSize(const TPictureLayout& layout, const QSize& chartSize)
{
    if (layout.Unit == TPictureLayout::TUnit::Centimetres)
        return Rounded(QSizeF(layout.Width, layout.Height) * (layout.Dpi / kCentimetresPerInch));
    return Rounded(PictureLayoutSize(layout, chartSize) * kPngScale);
}

QByteArray ChartPictureFile(QCustomPlot* chart, TPictureFormat format, const TPictureNotes& notes,
                            const TPictureLayout& layout)
{
    switch (format) {
    case TPictureFormat::Svg:
        return SvgFile(chart, notes, layout);
    case TPictureFormat::Pdf:
        return PdfFile(chart, notes, layout);
    case TPictureFormat::Png:
        break;
    }
    const QSize drawn = Rounded(PictureLayoutSize(layout, chart->size()));
    const TPictureLook look(chart, layout, drawn.width());
    return PngFile(chart, notes, layout);
}

void SaveChartPictureAs(QCustomPlot* chart, TSaveDialog& dialog, QWidget* parent,
                        const std::vector<TCurveSource>& curves)
{
    QString filter;
    const QString path =
        dialog.AskPicturePath(parent, QStringLiteral("Сохранить рисунок"), PictureFilters(), &filter, chart->size());
    if (path.isEmpty())
        return;
    const TPictureNotes notes = PictureNotesNow(QStringLiteral("Kestrova: ") + chart->yAxis->label(), curves);
    WriteFileAtomically(path, ChartPictureFile(chart, PictureFormatFor(path, filter), notes, dialog.Picture));
    dialog.Used(path);
}
