// Kept curves on the chart and saving: the legend, the colours, the ninth
// curve, the files written (read back with real readers) and the places
// where nothing can be written.

#include "tests/support/window_test_support.h"
#include "window/chart.h"
#include "window/chart_export.h"
#include "window/data_export.h"
#include "window/file_write.h"
#include "window/kept_curves.h"

#include <kestrova/version.h>
#include "window/save_dialog.h"

#include <QBuffer>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QSpinBox>
#include <QTimer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <sys/resource.h>
#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

Q_DECLARE_METATYPE(TOrbitInputs)
Q_DECLARE_METATYPE(TPictureFormat)
Q_DECLARE_METATYPE(TPictureLayout::TLook)

namespace {

// The first two are the colours of the live series, against which the kept curves are checked. The
// two after them are the ends of the panel's gradient, light green at the top and yellow at the
// bottom.
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);
const QColor kPanelTop(128, 255, 128);
const QColor kPanelBottom(255, 255, 0);

// Half-sum points as a run gives them, and a second curve well above them.
const TPoints kRun{{0.25, 26656005.5}, {1.25, 26655950.5}, {2.25, 26656080.0}, {3.25, 26655990.25}};
// Lies wholly above kRun: its lowest point, 26656400, is 320 m over the highest of kRun. So the
// upper end of the y axis tells whether this curve was taken into account.
const TPoints kHigher{{0.5, 26656400.0}, {1.5, 26656450.0}, {2.5, 26656420.0}};

// The fixtures are written as pairs, while Keep takes TChartPoint values. The order of the points
// is kept.
std::vector<TChartPoint> ChartPoints(const TPoints& points)
{
    std::vector<TChartPoint> chartPoints;
    for (const auto& [x, y] : points)
        chartPoints.push_back({x, y});
    return chartPoints;
}

// QCustomPlot keeps the data of a graph sorted by key, so the points come back in order of days.
// The fixtures are written in that order and can be compared directly.
TPoints PointsOf(const QCPGraph* graph)
{
    TPoints points;
    for (auto p = graph->data()->constBegin(); p != graph->data()->constEnd(); ++p)
        points.emplace_back(p->key, p->value);
    return points;
}

// Changes one field only. That is enough to make a curve count as another, since Keep refuses one
// that is equal to a kept curve.
TOrbitInputs InputsWithStep(double step)
{
    TOrbitInputs inputs = DefaultInputs();
    inputs.Step = step;
    return inputs;
}

// A chart as the window has it, shown, with kept curves beside its series.
struct TKeepFixture {
    // The chart is the first member, so it exists when SetUpChart takes its address. The kept
    // curves come after the live graphs: tests count on two live graphs being on the chart
    // already. The comma is the decimal mark in the names of the curves.
    TKeepFixture() : Graphs(SetUpChart(&Chart)), Series1(Graphs.Series1), Series2(Graphs.Series2)
    {
        Chart.resize(777, 425);
        Kept = new TKeptCurves(&Chart, QStringLiteral(","));
        Chart.show();
    }

    // A red run and one kept curve above it: what a comparison shows.
    void ShowComparison()
    {
        // Kept with the default inputs and not smoothed, so it takes the first place and the first
        // colour. The ranges are set last, once both curves are there to be spanned.
        Kept->Keep(DefaultInputs(), false, ChartPoints(kHigher));
        Fill(Series1, kRun);
        ShowAllPoints(&Chart);
    }

    QCustomPlot Chart;
    TChartGraphs Graphs;
    TChartSeries Series1;
    TChartSeries Series2;
    TKeptCurves* Kept;
};

// Hue in degrees of a chromatic colour; -1 for black, white and greys.
int HueOf(const QColor& colour) { return colour.hsvSaturation() < 40 ? -1 : colour.hsvHue(); }

int HueDistance(int a, int b)
{
    // Hues lie on a circle, so the shorter way round counts: 350 and 10 differ by 340 one way and
    // by 20 the other, and 20 is returned.
    const int d = std::abs(a - b) % 360;
    return std::min(d, 360 - d);
}

// Contrast of two colours as the web's accessibility rules measure it: 1 to 21.
double ContrastRatio(const QColor& a, const QColor& b)
{
    // Relative luminance: each channel is first made linear and then weighted, with green counting
    // most. Black gives 0 and white 1.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. White against
    // black gives 1.05 / 0.05 = 21, and equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool Near(const QColor& a, const QColor& b, int reach)
{
    // All three channels must be within reach on their own. Drawn lines have softened edges, so
    // the tests look for pixels near a colour instead of exactly equal to it.
    return std::abs(a.red() - b.red()) <= reach && std::abs(a.green() - b.green()) <= reach
        && std::abs(a.blue() - b.blue()) <= reach;
}

// A dialog that answers with `answer` and the filter `filter`, and records
// what it was asked.
struct TScriptedDialog {
    // An empty answer is a cancelled dialog, as with Qt's own file dialogs.
    QString Answer;
    QString Filter; // empty: keep the preselected one
    QString Suggested;
    QString Preselected;
    QStringList Filters;
    int Asked = 0;

    TAskFileName Function()
    {
        // The function keeps a pointer to this object, which must therefore outlive the dialog it
        // is given to. In return a test can change Answer and Filter between calls without asking
        // for a new function.
        return [this](QWidget*, const QString&, const QString& suggested, const QStringList& filters,
                      QString* chosen) {
            ++Asked;
            Suggested = suggested;
            // Read before the line below may overwrite it: `chosen` brings the preselected filter
            // in and takes the selected one out.
            Preselected = *chosen;
            Filters = filters;
            if (!Filter.isEmpty())
                *chosen = Filter;
            return Answer;
        };
    }
};

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty bytes as an empty file, so the tests
    // compare with contents that are not empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs `program` with `arguments`; its standard output, or "failed" when
// it did not end well.
QByteArray Output(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A program that could not be started ends up here too, since waitForFinished then returns
    // false. Tests that expect no output compare with an empty array, which the word returned here
    // can never equal.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QByteArrayLiteral("failed");
    return process.readAllStandardOutput();
}

// The texts of the <text> elements of an SVG document, in their order;
// `valid` tells whether it read as well-formed XML.
QStringList SvgTexts(const QByteArray& svg, bool* valid)
{
    QStringList texts;
    QXmlStreamReader reader(svg);
    while (!reader.atEnd()) {
        // Child elements are included because a text may be split into nested parts. Without that
        // option the reader would raise an error at the first of them.
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("text"))
            texts << reader.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    *valid = !reader.hasError();
    return texts;
}

// The files in `folder`, hidden ones included.
QStringList FilesIn(const QString& folder)
{
    // Hidden files are listed so that a temporary file left beside the target is noticed. Folders
    // are not listed, which saveDataAsks relies on.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// One CSV row split at its commas (no field of these files holds one).
QStringList CsvFields(const QString& row) { return row.split(QLatin1Char(',')); }

// A CSV number read back without the locale; NaN when it is not one whole.
double CsvValue(const QString& field)
{
    const std::string text = field.toStdString();
    // NaN is unequal to every number, itself included, so a field that fails to parse can never
    // pass a comparison with ==.
    double value = std::nan("");
    const std::from_chars_result read = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole field must be used up. Of "0.25x" the first four characters would parse, but the
    // end pointer then stops before the x and the result is NaN.
    return read.ec == std::errc() && read.ptr == text.data() + text.size() ? value : std::nan("");
}

} // namespace

class TestKeepSave : public QObject {
    Q_OBJECT

private slots:
    void curveName_data();
    void curveName();
    void coloursAvoidTheLiveSeries();
    void legendOnlyWhileCurvesAreKept();
    void ninthDropsTheOldest();
    void sameCurveIsKeptOnce();
    void keptCurveIsACopy();
    void legendClickHidesAndShows();
    void axesScaleToShownCurves();
    void keepShownTakesBothLiveSeries();
    void csvHoldsEveryShownCurve();
    void saveDataAsks();

    void formatFromExtensionOrFilter_data();
    void formatFromExtensionOrFilter();
    void defaultNameAndFolder();
    void pngIsTwiceTheChartSize();
    void svgIsVectorWithText();
    void pdfIsOneVectorPage();
    void pictureAtAChosenSize();
    void pictureDialogKeepsTheChoice();
    void legendOverThePlotIsOpaque_data();
    void legendOverThePlotIsOpaque();
    void picturesSayWhatMadeThem_data();
    void picturesSayWhatMadeThem();

    void writeReplacesAtomically();
    void writeKeepsTheReplacedFilesModeAndLink();
    void unwritablePlaces_data();
    void unwritablePlaces();
    void failedWriteLeavesTheOldFile();
    void fifoIsRefusedAtOnce();
};

void TestKeepSave::curveName_data()
{
    QTest::addColumn<TOrbitInputs>("inputs");
    QTest::addColumn<bool>("smoothed");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("name");

    QTest::newRow("defaults, comma") << DefaultInputs() << false << ","
                                     << "полусумма; e=0,005 dt=2 φ0=1,57 ΔV=0; снос вкл.";
    QTest::newRow("smoothed, point") << DefaultInputs() << true << "."
                                     << "полусумма; e=0.005 dt=2 φ0=1.57 ΔV=0; снос вкл.; сглажено";
    // Three fields differ from the defaults at once, so a name that ignored the mode, the drift or
    // the velocity would not match.
    TOrbitInputs radius = DefaultInputs(pmAxisMinusRadius);
    radius.DriftOn = false;
    radius.Eccentricity = 0.1 + 0.2; // shortest exact digits, not a rounded display
    radius.VelocityIncrement = -2.5;
    QTest::newRow("radius, drift off") << radius << false << ","
                                       << "полуось минус апсиды; e=0,3 dt=2 φ0=1,57 ΔV=-2,5; снос выкл.";
    TOrbitInputs axis = DefaultInputs(pmAxisMinusHalfSum);
    // A step this small is written with an exponent, and the exponent keeps two digits: dt=1e-05.
    axis.Step = 1e-5;
    QTest::newRow("axis minus half-sum, exponent") << axis << false << ","
                                                   << "полуось минус полусумма; e=0,005 dt=1e-05 φ0=1,57 ΔV=0; снос вкл.";
}

void TestKeepSave::curveName()
{
    QFETCH(TOrbitInputs, inputs);
    QFETCH(bool, smoothed);
    QFETCH(QString, separator);
    QFETCH(QString, name);
    QCOMPARE(KeptCurveName(inputs, smoothed, separator), name);
}

void TestKeepSave::coloursAvoidTheLiveSeries()
{
    const auto& colours = KeptCurveColours();
    for (int i = 0; i < int(colours.size()); ++i) {
        const QColor& colour = colours[i];
        // -1 for a grey or black, which has no hue to confuse with another. Such colours pass the
        // hue checks and have to prove themselves by contrast and pattern alone.
        const int hue = HueOf(colour);
        // Neither the live colours nor a hue that reads as red or green.
        QVERIFY2(hue < 0 || (HueDistance(hue, HueOf(kRed)) > 40 && HueDistance(hue, HueOf(kGreen)) > 40),
                 qPrintable(colour.name()));
        // A thin line stays visible on the light panel, top to bottom.
        QVERIFY2(ContrastRatio(colour, kPanelTop) >= 2.5 && ContrastRatio(colour, kPanelBottom) >= 2.5,
                 qPrintable(colour.name()));
        // Nor the reference's dark orange.
        QVERIFY2(hue < 0 || HueDistance(hue, HueOf(ReferencePen().color())) > 40, qPrintable(colour.name()));
        // Two places share neither a near colour nor its pattern.
        const QPen pen = KeptCurvePen(i);
        // Similar colours are allowed as long as their line patterns differ. Comparing with the
        // earlier places only is enough, as the relation is the same both ways.
        for (int j = 0; j < i; ++j)
            QVERIFY2(!Near(colour, colours[j], 30) || pen.style() != KeptCurvePen(j).style(),
                     qPrintable(colour.name() + " " + colours[j].name()));
        // Among the solid ones, no two near colours at all.
        for (int j = 0; j < i && i < 4; ++j)
            QVERIFY2(!Near(colour, colours[j], 60), qPrintable(colour.name() + " " + colours[j].name()));
        QCOMPARE(pen.color(), colour);
        // Thinner than the live series, so that a run stands out among the curves it is compared
        // with.
        QCOMPARE(pen.widthF(), 1.5); // the live series are 2 px
    }
}

// Keeping a curve like one kept already says so and keeps nothing; one
// that differs in its inputs, its points or what it is kept with is kept.
void TestKeepSave::sameCurveIsKeptOnce()
{
    TKeepFixture c;
    const std::vector<TChartPoint> points = ChartPoints(kRun);
    // An empty string means that the curve was kept and there is nothing to tell the user.
    QCOMPARE(c.Kept->Keep(DefaultInputs(), false, points), QString());
    const QString notice = c.Kept->Keep(DefaultInputs(), false, points);
    QCOMPARE(notice, QStringLiteral("Эта кривая уже оставлена: «полусумма; e=0,005 dt=2 φ0=1,57 ΔV=0; снос вкл.»"));
    QCOMPARE(int(c.Kept->Curves().size()), 1);
    // The refusal must leave the chart alone as well as the list: no second legend entry for the
    // same curve.
    QCOMPARE(c.Chart.legend->itemCount(), 1);

    TOrbitInputs other = DefaultInputs();
    // The default start angle is 1.57, so this is a real change.
    other.StartAngle = 0.0;
    std::vector<TChartPoint> moved = points;
    // One metre at one point is enough to make it another curve.
    moved.back().Y += 1.0;
    QCOMPARE(c.Kept->Keep(other, false, points), QString());
    QCOMPARE(c.Kept->Keep(DefaultInputs(), true, points), QString());
    QCOMPARE(c.Kept->Keep(DefaultInputs(), false, moved), QString());
    // Inputs, smoothing and points all equal the first curve. Only the accuracy kept with it
    // differs, and that alone must make it count as new.
    QCOMPARE(c.Kept->Keep(DefaultInputs(), false, points, TKeptAccuracy{points, std::nullopt}), QString());
    // The first curve and the four that differ from it; the repeated one has added nothing.
    QCOMPARE(int(c.Kept->Curves().size()), 5);
}

void TestKeepSave::legendOnlyWhileCurvesAreKept()
{
    TKeepFixture c;
    QVERIFY(!c.Chart.legend->visible());
    QCOMPARE(c.Chart.legend->itemCount(), 0); // the live series are not listed

    c.Kept->Keep(DefaultInputs(), false, ChartPoints(kRun));
    QVERIFY(c.Chart.legend->visible());
    QCOMPARE(c.Chart.legend->itemCount(), 1);
    auto* entry = qobject_cast<QCPPlottableLegendItem*>(c.Chart.legend->item(0));
    QVERIFY(entry);
    // The entry is tied to the kept graph itself, and the full name with the inputs is the name of
    // that graph.
    QCOMPARE(entry->plottable()->name(), QStringLiteral("полусумма; e=0,005 dt=2 φ0=1,57 ΔV=0; снос вкл."));

    c.Kept->RemoveAll();
    QVERIFY(!c.Chart.legend->visible());
    QCOMPARE(c.Chart.legend->itemCount(), 0);
    // Two graphs are the live series. The kept graphs must leave the chart too, not only the
    // legend and the list.
    QCOMPARE(c.Chart.graphCount(), 2);
    QVERIFY(c.Kept->Curves().empty());
}

void TestKeepSave::ninthDropsTheOldest()
{
    TKeepFixture c;
    // Fills all eight places with steps 1 to 8. None of these calls may give a notice, since
    // nothing has to go yet.
    for (int i = 1; i <= TKeptCurves::Capacity; ++i)
        QCOMPARE(c.Kept->Keep(InputsWithStep(i), false, ChartPoints(kRun)), QString());
    // The name is copied now because the next Keep removes this graph.
    const QString oldestName = c.Kept->Curves().front().Graph->name();

    const QString notice = c.Kept->Keep(InputsWithStep(9), true, ChartPoints(kHigher));
    QCOMPARE(notice, QStringLiteral("Сравнивать можно не больше 8 кривых: убрана самая старая, «%1»").arg(oldestName));
    QCOMPARE(int(c.Kept->Curves().size()), TKeptCurves::Capacity);
    // The two live series and the kept ones: the dropped curve must not stay behind on the chart
    // as a graph without an owner in the list.
    QCOMPARE(c.Chart.graphCount(), 2 + TKeptCurves::Capacity);
    QCOMPARE(c.Chart.legend->itemCount(), TKeptCurves::Capacity);
    // Steps 2 to 9 remain, oldest first, in the legend's order too; the new
    // one takes the freed place, so no two share a colour and its pattern.
    QList<QPair<QColor, Qt::PenStyle>> colours;
    for (int i = 0; i < TKeptCurves::Capacity; ++i) {
        const TKeptCurve& curve = c.Kept->Curves()[i];
        // Step 1 has gone, so index 0 holds step 2 and index 7 holds step 9.
        QCOMPARE(curve.Inputs.Step, double(i + 2));
        QCOMPARE(qobject_cast<QCPPlottableLegendItem*>(c.Chart.legend->item(i))->plottable(), curve.Graph);
        // The colour and the pattern are compared as a pair, as neither has to be unique by
        // itself.
        const QPair<QColor, Qt::PenStyle> look(curve.Graph->pen().color(), curve.Graph->pen().style());
        QVERIFY(!colours.contains(look));
        colours << look;
    }
    // The newest curve stands at the end of the list although it has the look of the place that
    // was freed.
    QVERIFY(c.Kept->Curves().back().Smoothed);
    QCOMPARE(PointsOf(c.Kept->Curves().back().Graph), kHigher);
}

void TestKeepSave::keptCurveIsACopy()
{
    TKeepFixture c;
    Fill(c.Series1, kRun);
    // The points come from the live series itself, as in the window. A Keep that held on to them
    // instead of copying would show the changes made below.
    c.Kept->Keep(DefaultInputs(), false, c.Series1.Points());
    // What the live series does next leaves the kept curve as it was.
    c.Series1.Clear();
    Fill(c.Series1, kHigher);
    c.Series2.Append(9.0, 9.0);
    QCOMPARE(PointsOf(c.Kept->Curves().front().Graph), kRun);
    QCOMPARE(c.Series1.Count(), int(kHigher.size()));
}

void TestKeepSave::legendClickHidesAndShows()
{
    TKeepFixture c;
    c.Kept->Keep(InputsWithStep(1), false, ChartPoints(kRun));
    c.Kept->Keep(InputsWithStep(2), false, ChartPoints(kHigher));
    // The legend gets its geometry during a replot. Before one, the rectangle of the entry could
    // not be used to aim the click.
    c.Chart.replot();
    QCPGraph* second = c.Kept->Curves()[1].Graph;
    QCPAbstractLegendItem* entry = c.Chart.legend->itemWithPlottable(second);
    // Remembered so that the second click can be checked to restore exactly this colour, whatever
    // it is.
    const QColor shownText = entry->textColor();
    const QPoint centre = entry->rect().center();

    // Sends a press and a release at the entry. The entry stays in the legend while its curve is
    // hidden, so the second click can go to the same place.
    QTest::mouseClick(&c.Chart, Qt::LeftButton, Qt::NoModifier, centre);
    QVERIFY(!second->visible());
    QVERIFY(entry->textColor() != shownText);
    // The other kept curve and the live series must not react to a click on this entry.
    QVERIFY(c.Kept->Curves()[0].Graph->visible());
    QVERIFY(c.Graphs.Series1->visible());

    QTest::mouseClick(&c.Chart, Qt::LeftButton, Qt::NoModifier, centre);
    QVERIFY(second->visible());
    QCOMPARE(entry->textColor(), shownText);
}

void TestKeepSave::axesScaleToShownCurves()
{
    TKeepFixture c;
    c.ShowComparison();
    QVERIFY(c.Chart.yAxis->range().upper >= 26656450.0);
    QVERIFY(c.Chart.yAxis->range().lower <= 26655950.5);

    c.Kept->ToggleShown(0);
    ShowAllPoints(&c.Chart);
    // With the higher curve hidden the range ends exactly at the highest point of kRun. Hidden
    // curves stay on the chart as graphs, so the scaling has to look at whether they are visible.
    QCOMPARE(c.Chart.yAxis->range().upper, 26656080.0);
}

void TestKeepSave::keepShownTakesBothLiveSeries()
{
    TKeepFixture c;
    // KeepShown returns a list of notices, one for each curve that had something to tell. Two
    // empty series give an empty list.
    QVERIFY(c.Kept->KeepShown(c.Series1.Points(), c.Series2.Points(), DefaultInputs()).isEmpty());
    QVERIFY(c.Kept->Curves().empty()); // nothing shown, nothing kept

    Fill(c.Series1, kRun);
    Fill(c.Series2, kHigher);
    c.Kept->KeepShown(c.Series1.Points(), c.Series2.Points(), InputsWithStep(5));
    QCOMPARE(int(c.Kept->Curves().size()), 2);
    // What lies in the first series is kept as raw points and what lies in the second as smoothed
    // ones, in this order, both with the same inputs.
    QVERIFY(!c.Kept->Curves()[0].Smoothed);
    QCOMPARE(PointsOf(c.Kept->Curves()[0].Graph), kRun);
    QVERIFY(c.Kept->Curves()[1].Smoothed);
    QCOMPARE(PointsOf(c.Kept->Curves()[1].Graph), kHigher);
    QCOMPARE(c.Kept->Curves()[1].Inputs.Step, 5.0);

    // Room is made one curve at a time, each with its notice.
    for (int i = 0; i < 3; ++i)
        c.Kept->KeepShown(c.Series1.Points(), c.Series2.Points(), InputsWithStep(i));
    // Two curves come into a full list, so two old ones go, and both removals are reported.
    QCOMPARE(c.Kept->KeepShown(c.Series1.Points(), c.Series2.Points(), InputsWithStep(7)).size(), 2);
}

void TestKeepSave::csvHoldsEveryShownCurve()
{
    TKeepFixture c;
    // Values with all their digits: a rounded writer would not read them back.
    const TPoints run{{0.1 + 0.2, 26656005.123456789}, {1.0 / 3.0, -1e-300}};
    Fill(c.Series1, run);
    Fill(c.Series2, kHigher);
    TOrbitInputs driftOff = DefaultInputs(pmAxisMinusRadius);
    // Gives the live curves a mode and a drift other than the defaults, so a row that took its
    // inputs from the wrong curve would be noticed.
    driftOff.DriftOn = false;
    c.Kept->Keep(DefaultInputs(), false, ChartPoints(kRun));
    c.Kept->Keep(DefaultInputs(), true, ChartPoints(kHigher));
    c.Kept->Keep(driftOff, false, ChartPoints(kHigher));
    c.Kept->ToggleShown(1); // hidden: not written

    // The inputs passed here describe the live series only. The kept curves bring the ones they
    // were kept with.
    const QString csv = QString::fromStdString(CurveCsv(ShownCurves(c.Series1.Points(), c.Series2.Points(), driftOff, *c.Kept)));
    QStringList rows = csv.split(QLatin1Char('\n'));
    // Splitting at line feeds leaves an empty string after the last one. If the final row lacked
    // its line feed, that row would be taken here instead.
    QCOMPARE(rows.takeLast(), QString()); // every row ends with a line feed
    QCOMPARE(rows.takeFirst(), QStringLiteral("curve,mode,e,dt,phi0,dv,drift,smoothed,days,metres"));

    struct TExpected {
        QString Prefix;
        TPoints Points;
    };
    // The live series come first, then the kept curves. The hidden one is left out but keeps its
    // number, so kept3 follows kept1 and the names in the data agree with the places on the chart.
    const TExpected expected[] = {
        {"run,axis-minus-radius,0.005,2,1.57,0,off,no", run},
        {"smoothed,axis-minus-radius,0.005,2,1.57,0,off,yes", kHigher},
        {"kept1,half-sum,0.005,2,1.57,0,on,no", kRun},
        {"kept3,axis-minus-radius,0.005,2,1.57,0,off,no", kHigher},
    };
    int row = 0;
    for (const TExpected& curve : expected) {
        for (const auto& [x, y] : curve.Points) {
            // Stops with the whole text in the message if rows run out, before the next line would
            // read past the end of the list.
            QVERIFY2(row < rows.size(), qPrintable(csv));
            const QStringList fields = CsvFields(rows[row++]);
            // Eight fields describe the curve and are repeated on its rows; the last two are the
            // point.
            QCOMPARE(fields.size(), 10);
            QCOMPARE(fields.mid(0, 8).join(QLatin1Char(',')), curve.Prefix);
            // Exactly the same doubles: QCOMPARE of doubles would forgive a last digit.
            QVERIFY2(CsvValue(fields[8]) == x && CsvValue(fields[9]) == y, qPrintable(rows[row - 1]));
        }
    }
    // Twelve rows in all: 2 + 3 + 4 + 3. A surplus row, such as one of the hidden curve, would be
    // found here.
    QCOMPARE(row, rows.size());
}

void TestKeepSave::saveDataAsks()
{
    TKeepFixture c;
    Fill(c.Series1, kRun);
    c.Kept->Keep(DefaultInputs(), false, ChartPoints(kHigher));
    QTemporaryDir folder;
    TScriptedDialog scripted;
    // The test answers in place of the user, so no dialog opens and the path is known in advance.
    scripted.Answer = folder.filePath(QStringLiteral("curves.csv"));
    TSaveDialog dialog;
    dialog.Ask = scripted.Function();

    SaveShownCurvesAs(c.Series1.Points(), c.Series2.Points(), DefaultInputs(), *c.Kept, dialog, nullptr);
    QCOMPARE(scripted.Filters, QStringList{QStringLiteral("Данные CSV (*.csv)")});
    QVERIFY(QFileInfo(scripted.Suggested).fileName().endsWith(QLatin1String(".csv")));
    QCOMPARE(FileBytes(scripted.Answer),
             QByteArray::fromStdString(CurveCsv(ShownCurves(c.Series1.Points(), c.Series2.Points(), DefaultInputs(), *c.Kept))));
    // Saving writes two files: the data and a descriptor beside it, named after the data with the
    // extension replaced.
    const QStringList saved{QStringLiteral("curves.csv"), QStringLiteral("curves.datapackage.json")};
    QCOMPARE(FilesIn(folder.path()), saved);

    scripted.Answer = folder.filePath(QStringLiteral("missing/curves.csv"));
    QVERIFY_THROWS_EXCEPTION(TFileWriteError, SaveShownCurvesAs(c.Series1.Points(), c.Series2.Points(), DefaultInputs(), *c.Kept, dialog, nullptr));
    // A failed save elsewhere must leave the pair written before untouched.
    QCOMPARE(FilesIn(folder.path()), saved);

    // The descriptor is written first; when the CSV then fails, it goes too.
    QTemporaryDir other;
    // A folder that bears the name of the CSV file makes that write fail, while the descriptor
    // beside it can still be written. This reaches the failure between the two files.
    QVERIFY(QDir(other.path()).mkdir(QStringLiteral("curves.csv")));
    scripted.Answer = other.filePath(QStringLiteral("curves.csv"));
    QVERIFY_THROWS_EXCEPTION(TFileWriteError, SaveShownCurvesAs(c.Series1.Points(), c.Series2.Points(), DefaultInputs(), *c.Kept, dialog, nullptr));
    QCOMPARE(FilesIn(other.path()), QStringList()); // files only: the folder stays
}

void TestKeepSave::formatFromExtensionOrFilter_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("filter"); // index into PictureFilters
    QTest::addColumn<TPictureFormat>("format");
    QTest::addColumn<QByteArray>("magic");

    QTest::addColumn<QString>("saved");

    QTest::newRow("png by name") << "chart.png" << 2 << TPictureFormat::Png << QByteArray("\x89PNG") << "chart.png";
    QTest::newRow("svg by name, any case") << "chart.SVG" << 0 << TPictureFormat::Svg << QByteArray("<?xml")
                                           << "chart.SVG";
    QTest::newRow("pdf by name") << "chart.pdf" << 1 << TPictureFormat::Pdf << QByteArray("%PDF") << "chart.pdf";
    QTest::newRow("no extension: the filter's added") << "chart" << 2 << TPictureFormat::Pdf << QByteArray("%PDF")
                                                      << "chart.pdf";
    QTest::newRow("a final dot: the filter's added") << "chart." << 0 << TPictureFormat::Png << QByteArray("\x89PNG")
                                                     << "chart.png";
    QTest::newRow("unknown extension: the filter") << "chart.jpg" << 1 << TPictureFormat::Svg << QByteArray("<?xml")
                                                   << "chart.jpg";
    QTest::newRow("dots in the name") << "run.2.png" << 1 << TPictureFormat::Png << QByteArray("\x89PNG")
                                      << "run.2.png";
}

void TestKeepSave::formatFromExtensionOrFilter()
{
    QFETCH(QString, name);
    QFETCH(int, filter);
    QFETCH(TPictureFormat, format);
    QFETCH(QByteArray, magic);
    QFETCH(QString, saved);
    const QString chosen = PictureFilters()[filter];
    QCOMPARE(PictureFormatFor(WithFilterExtension(name, chosen), chosen), format);

    // The whole command: the file of that name, in that format, and nothing else.
    TKeepFixture c;
    c.ShowComparison();
    QTemporaryDir folder;
    TScriptedDialog scripted;
    scripted.Answer = folder.filePath(name);
    scripted.Filter = chosen;
    TSaveDialog dialog;
    dialog.Ask = scripted.Function();
    SaveChartPictureAs(&c.Chart, dialog, nullptr);
    QCOMPARE(scripted.Filters, PictureFilters());
    QVERIFY(FileBytes(folder.filePath(saved)).startsWith(magic));
    QCOMPARE(FilesIn(folder.path()), QStringList{saved});
}

void TestKeepSave::defaultNameAndFolder()
{
    TKeepFixture c;
    TScriptedDialog scripted;
    TSaveDialog dialog;
    dialog.Ask = scripted.Function();
    // Taken before the first call, so that the time in the suggested name can be bounded from both
    // sides.
    const QDateTime before = QDateTime::currentDateTime();

    // Cancelled: nothing written, nothing remembered.
    SaveChartPictureAs(&c.Chart, dialog, nullptr);
    QCOMPARE(scripted.Asked, 1);
    // With nothing saved yet the home folder is offered, together with the first filter.
    QCOMPARE(QFileInfo(scripted.Suggested).absolutePath(), QDir::homePath());
    QCOMPARE(scripted.Preselected, PictureFilters()[0]);
    const QRegularExpressionMatch name =
        QRegularExpression(QStringLiteral("^kestrova-(\\d{8}-\\d{6})\\.png$")).match(QFileInfo(scripted.Suggested).fileName());
    QVERIFY2(name.hasMatch(), qPrintable(scripted.Suggested));
    const QDateTime stamp = QDateTime::fromString(name.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
    // The name holds whole seconds only, so its time can lie up to a second before `before`. It
    // cannot lie after the present moment.
    QVERIFY(stamp.secsTo(before) <= 1 && stamp.secsTo(QDateTime::currentDateTime()) >= 0);

    // A failed write changes nothing either.
    QTemporaryDir folder;
    // The folder and the filter both differ from the defaults, so if the failed write were
    // remembered, either of them would show it in the next call.
    scripted.Answer = folder.filePath(QStringLiteral("missing/chart.svg"));
    scripted.Filter = PictureFilters()[1];
    QVERIFY_THROWS_EXCEPTION(TFileWriteError, SaveChartPictureAs(&c.Chart, dialog, nullptr));
    // With the answer cleared the next call is a cancelled one. It serves only to read what the
    // dialog would have offered.
    scripted.Answer.clear();
    scripted.Filter.clear();
    SaveChartPictureAs(&c.Chart, dialog, nullptr);
    QCOMPARE(QFileInfo(scripted.Suggested).absolutePath(), QDir::homePath());
    QCOMPARE(scripted.Preselected, PictureFilters()[0]);

    // A written file's folder and filter are offered next.
    scripted.Answer = folder.filePath(QStringLiteral("chart"));
    scripted.Filter = PictureFilters()[1];
    // The same TSaveDialog is used for all the calls of this test: it is the object that remembers
    // the folder and the filter between them.
    SaveChartPictureAs(&c.Chart, dialog, nullptr);
    scripted.Answer.clear();
    scripted.Filter.clear();
    SaveChartPictureAs(&c.Chart, dialog, nullptr);
    QCOMPARE(QFileInfo(scripted.Suggested).absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
    // The suggested extension follows the remembered filter, although the file saved before had
    // none in its name.
    QVERIFY(scripted.Suggested.endsWith(QLatin1String(".svg")));
    QCOMPARE(scripted.Preselected, PictureFilters()[1]);
}

void TestKeepSave::pngIsTwiceTheChartSize()
{
    TKeepFixture c;
    c.ShowComparison();
    QImage image;
    QVERIFY(image.loadFromData(ChartPictureFile(&c.Chart, TPictureFormat::Png), "PNG"));
    // 1554 by 850 pixels. Without a layout the PNG has two pixels for each one of the chart, so
    // that it stays sharp when enlarged.
    QCOMPARE(image.size(), QSize(2 * 777, 2 * 425));
    // Both curves, and the legend's light box where the screen shows it.
    const QColor kept = KeptCurveColours()[0];
    // The counts are low on purpose: they show that a line was drawn, without depending on how
    // fonts and smoothing come out on one machine.
    QVERIFY(PixelsWhere(image, [](const QColor& p) { return Near(p, kRed, 40); }) > 100);
    QVERIFY(PixelsWhere(image, [&kept](const QColor& p) { return Near(p, kept, 40); }) > 100);
    const QRect legend = c.Chart.legend->outerRect();
    // The rectangle of the legend is in chart pixels, so both its position and its size are
    // doubled to find it in the picture.
    const QImage legendPart = image.copy(QRect(legend.topLeft() * 2, legend.size() * 2));
    // Lighter than the panel's yellow and green (lightness 127 to 191).
    QVERIFY(PixelsWhere(legendPart, [](const QColor& p) { return p.lightness() > 220; }) > legendPart.width() * legendPart.height() / 3);
}

void TestKeepSave::svgIsVectorWithText()
{
    TKeepFixture c;
    c.ShowComparison();
    const QByteArray svg = ChartPictureFile(&c.Chart, TPictureFormat::Svg);
    bool valid = false;
    const QStringList texts = SvgTexts(svg, &valid);
    QVERIFY(valid);
    QVERIFY(texts.contains(QStringLiteral("дни")));
    // The value axis names its quantity, its labels short beside an offset.
    QVERIFY2(texts.contains(QStringLiteral("a − 26 656 000, м")), qPrintable(texts.join('|')));
    QVERIFY(texts.contains(QStringLiteral("400")));
    // Each line of the legend's heading, and its entry, is one element, though it mixes scripts.
    // On one line below the plot, a line each beside it.
    const QString heading = c.Kept->Legend().Heading();
    const QStringList lines = c.Kept->Legend().Placed() == TLegendPlace::Below
                                  ? QStringList{QString(heading).replace(QLatin1Char('\n'), QStringLiteral("; "))}
                                  : heading.split(QLatin1Char('\n'));
    for (const QString& line : lines)
        QVERIFY2(texts.contains(line), qPrintable(line + " in " + texts.join('|')));
    QVERIFY(texts.contains(QStringLiteral("кривая 1")));
    // Every font named, with a generic family for a reader without it.
    const QRegularExpression family(QStringLiteral("font-family=\"([^\"]*)\""));
    int families = 0;
    for (auto it = family.globalMatch(QString::fromUtf8(svg)); it.hasNext(); ++families) {
        const QString named = it.next().captured(1);
        QVERIFY2(named.endsWith(QLatin1String(", sans-serif")), qPrintable(named));
    }
    QVERIFY(families > 0);
    // Lines as lines, in both curves' colours.
    QVERIFY(svg.contains("<polyline"));
    QVERIFY(svg.contains("stroke=\"#ff0000\""));
    QVERIFY(svg.contains(("stroke=\"" + KeptCurveColours()[0].name() + "\"").toLatin1()));

    QSvgRenderer renderer(svg);
    QVERIFY(renderer.isValid());
    QCOMPARE(renderer.viewBox(), QRect(0, 0, 777, 425));

    // Drawn by a reader outside Qt, at the chart's size.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("chart.svg"));
    WriteFileAtomically(path, svg);
    const QString png = folder.filePath(QStringLiteral("chart.png"));
    QCOMPARE(Output(QStringLiteral("rsvg-convert"), {QStringLiteral("-o"), png, path}), QByteArray());
    const QImage image(png);
    // The file gives its size in millimetres: a pixel of rounding either way.
    QVERIFY2(std::abs(image.width() - 777) <= 1 && std::abs(image.height() - 425) <= 1,
             qPrintable(QStringLiteral("%1 x %2").arg(image.width()).arg(image.height())));
    QVERIFY(PixelsWhere(image, [](const QColor& p) { return Near(p, kRed, 40); }) > 50);
    QVERIFY(PixelsWhere(image, [](const QColor& p) { return Near(p, KeptCurveColours()[0], 40); }) > 20);
    // The panel's gradient, not a flat fill: light green at the top, yellow at the bottom.
    QVERIFY(Near(image.pixelColor(2, 2), kPanelTop, 12));
    QVERIFY(Near(image.pixelColor(2, image.height() - 3), kPanelBottom, 12));
}

void TestKeepSave::pdfIsOneVectorPage()
{
    TKeepFixture c;
    c.ShowComparison();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("chart.pdf"));
    WriteFileAtomically(path, ChartPictureFile(&c.Chart, TPictureFormat::Pdf));

    const QString info = QString::fromUtf8(Output(QStringLiteral("pdfinfo"), {path}));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+777 x 425 pts"))), qPrintable(info));
    // Text as text: the axis titles and the legend read back from the page.
    const QString text = QString::fromUtf8(Output(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}));
    QVERIFY2(text.contains(QStringLiteral("дни")) && text.contains(QStringLiteral("a − 26 656 000, м")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("снос вкл.")), qPrintable(text));
    // And drawn: both curves' colours on the page.
    const QString prefix = folder.filePath(QStringLiteral("page"));
    QCOMPARE(Output(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"),
                                                 QStringLiteral("-singlefile"), path, prefix}),
             QByteArray());
    const QImage page(prefix + QStringLiteral(".png"));
    QCOMPARE(page.size(), QSize(777, 425));
    const QColor kept = KeptCurveColours()[0];
    QVERIFY(PixelsWhere(page, [](const QColor& p) { return Near(p, kRed, 40); }) > 50);
    QVERIFY(PixelsWhere(page, [&kept](const QColor& p) { return Near(p, kept, 40); }) > 20);
}

// The y of the first SVG text element that reads `text` (no pattern
// characters in it); -1 without one.
double SvgTextY(const QByteArray& svg, const QString& text)
{
    const QRegularExpression element(QStringLiteral("<text [^>]* y=\"([^\"]*)\"[^>]*>%1</text>")
                                         .arg(text));
    const QRegularExpressionMatch m = element.match(QString::fromUtf8(svg));
    // -1 lies above the drawing, so a caller can tell an absent text from one at the very top.
    return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
}

// 17 x 10 cm at 300 dpi with the legend below: each file has that size,
// the legend lies under the axis, and the chart on the screen is as it was.
void TestKeepSave::pictureAtAChosenSize()
{
    TKeepFixture c;
    c.ShowComparison();
    // Kept for the comparison at the end: the files below need another size, legend and font
    // scale, and none of it may stay on the chart.
    const QImage screenBefore = ChartPicture(&c.Chart);
    TPictureLayout paper;
    paper.Unit = TPictureLayout::TUnit::Centimetres;
    paper.Width = 17.0;
    paper.Height = 10.0;
    paper.Dpi = 300;
    paper.Legend = TLegendPlace::Below;
    paper.FontScale = 1.5;

    QImage png;
    QVERIFY(png.loadFromData(ChartPictureFile(&c.Chart, TPictureFormat::Png, PictureNotesNow("t", {}), paper), "PNG"));
    // 17 / 2.54 * 300 is 2007.9 and 10 / 2.54 * 300 is 1181.1, both rounded to whole pixels.
    QCOMPARE(png.size(), QSize(2008, 1181));
    // 300 dots per inch as PNG stores it, per metre: 300 / 0.0254, rounded. A program that places
    // the picture on a page gets the 17 cm from this.
    QCOMPARE(png.dotsPerMeterX(), 11811);
    QCOMPARE(png.text(QStringLiteral("Software")), QStringLiteral("kestrova ") + QStringLiteral(KESTROVA_VERSION));
    QVERIFY(PixelsWhere(png, [](const QColor& p) { return Near(p, kRed, 40); }) > 100);

    const QByteArray svg = ChartPictureFile(&c.Chart, TPictureFormat::Svg, {}, paper);
    QVERIFY(svg.contains("width=\"170.00mm\" height=\"100.00mm\""));
    // At 96 pixels per inch 17 cm are 642.5 pixels and 10 cm are 377.95, rounded up here. The size
    // in millimetres stays exact.
    QCOMPARE(QSvgRenderer(svg).viewBox(), QRect(0, 0, 643, 378));
    const double axisTitle = SvgTextY(svg, QStringLiteral("дни"));
    const double entry = SvgTextY(svg, QStringLiteral("кривая 1"));
    // In SVG y grows downwards, so a larger y lies lower. The first condition also rules out the
    // -1 of a title that was not found.
    QVERIFY2(axisTitle > 0 && entry > axisTitle, qPrintable(QStringLiteral("%1 %2").arg(axisTitle).arg(entry)));

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("chart.pdf"));
    WriteFileAtomically(path, ChartPictureFile(&c.Chart, TPictureFormat::Pdf, {}, paper));
    const QString info = QString::fromUtf8(Output(QStringLiteral("pdfinfo"), {path}));
    // 481.89 x 283.46 points, which Qt's writer gives in whole points.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+482 x 283 pts"))), qPrintable(info));
    QVERIFY(Output(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).contains("кривая 1"));

    // In pixels: the vector files that size, the PNG twice it, as the default is.
    TPictureLayout wide;
    wide.Unit = TPictureLayout::TUnit::Pixels;
    wide.Width = 1200;
    wide.Height = 500;
    QVERIFY(png.loadFromData(ChartPictureFile(&c.Chart, TPictureFormat::Png, {}, wide), "PNG"));
    // The resolution set for paper plays no part in this layout: sizes in pixels are doubled for
    // PNG, as they are without a layout.
    QCOMPARE(png.size(), QSize(2400, 1000));
    QCOMPARE(QSvgRenderer(ChartPictureFile(&c.Chart, TPictureFormat::Svg, {}, wide)).viewBox(), QRect(0, 0, 1200, 500));

    QCOMPARE(c.Chart.size(), QSize(777, 425));
    // A replot lays the chart out afresh from its current settings, so a setting left over from
    // the files would show in the picture compared next.
    c.Chart.replot();
    QCOMPARE(ChartPicture(&c.Chart), screenBefore);
}

// The choices under the file name become the layout; a cancel leaves it.
void TestKeepSave::pictureDialogKeepsTheChoice()
{
    QTemporaryDir folder;
    const QString chosen = folder.filePath(QStringLiteral("paper.png"));
    TPictureLayout layout;
    QString pixelWidthText; // as the field reads in pixels
    const auto answer = [&chosen, &pixelWidthText](bool accept) {
        QTimer::singleShot(0, [&chosen, &pixelWidthText, accept] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            if (!accept) {
                dialog->reject();
                return;
            }
            dialog->findChild<QComboBox*>(QStringLiteral("PictureUnit"))->setCurrentIndex(1);
            pixelWidthText = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("PictureWidth"))->text();
            dialog->findChild<QComboBox*>(QStringLiteral("PictureUnit"))->setCurrentIndex(2);
            dialog->findChild<QDoubleSpinBox*>(QStringLiteral("PictureWidth"))->setValue(17.0);
            dialog->findChild<QDoubleSpinBox*>(QStringLiteral("PictureHeight"))->setValue(10.5);
            dialog->findChild<QSpinBox*>(QStringLiteral("PictureDpi"))->setValue(600);
            dialog->findChild<QComboBox*>(QStringLiteral("PictureLegend"))->setCurrentIndex(2);
            dialog->findChild<QDoubleSpinBox*>(QStringLiteral("PictureFontScale"))->setValue(1.5);
            dialog->findChild<QComboBox*>(QStringLiteral("PictureLook"))->setCurrentIndex(1);
            // Typed without an extension: the filter's is added.
            dialog->selectFile(QFileInfo(chosen).completeBaseName());
            static_cast<QDialog*>(dialog)->accept(); // QFileDialog's own, which reads the name
        });
    };
    QString filter = PictureFilters()[0];
    answer(true);
    QCOMPARE(AskWithPictureDialog(nullptr, QStringLiteral("Сохранить рисунок"), folder.filePath("k.png"),
                                  PictureFilters(), &filter, layout, QSize(777, 425)),
             chosen);
    QCOMPARE(int(layout.Unit), int(TPictureLayout::TUnit::Centimetres));
    QCOMPARE(pixelWidthText, QStringLiteral("777"));
    QCOMPARE(layout.Width, 17.0);
    QCOMPARE(layout.Height, 10.5);
    QCOMPARE(layout.Dpi, 600);
    QCOMPARE(int(layout.Legend), int(TLegendPlace::Below));
    QCOMPARE(layout.FontScale, 1.5);
    QCOMPARE(int(layout.Look), int(TPictureLayout::TLook::Print));

    answer(false);
    QCOMPARE(AskWithPictureDialog(nullptr, QStringLiteral("Сохранить рисунок"), folder.filePath("k.png"),
                                  PictureFilters(), &filter, layout, QSize(777, 425)),
             QString());
    QCOMPARE(layout.Dpi, 600);
    QCOMPARE(int(layout.Legend), int(TLegendPlace::Below));
}

void TestKeepSave::picturesSayWhatMadeThem_data()
{
    QTest::addColumn<TPictureFormat>("format");
    QTest::addColumn<QStringList>("expected"); // "key=value", as picture_notes.py reads them

    // A made-up version, written into the notes by the test, so the expected texts do not change
    // with each release.
    const QString software = QStringLiteral("kestrova 9.9");
    const QString inputs = QStringLiteral("run: half-sum e=0.005 dt=2 phi0=1.57 dv=0 drift=on smoothed=no\n"
                                          "kept1: axis-minus-radius e=0.005 dt=2 phi0=1.57 dv=0 drift=on smoothed=no");
    // The formats have different places for the same facts, so each row lists its own keys. PDF
    // also carries the modes as keywords.
    QTest::newRow("png") << TPictureFormat::Png
                         << QStringList{"Software=" + software, "Creation Time=2026-12-24T21:55:00Z",
                                        "Title=Kestrova: метры", "Description=" + inputs};
    QTest::newRow("svg") << TPictureFormat::Svg
                         << QStringList{"title=Kestrova: метры",
                                        "desc=" + software + ", 2026-12-24T21:55:00Z\n" + inputs};
    QTest::newRow("pdf") << TPictureFormat::Pdf
                         << QStringList{"Title=Kestrova: метры", "Creator=" + software, "xmp:CreatorTool=" + software,
                                        "xmp:Subject=" + inputs, "xmp:Keywords=half-sum, axis-minus-radius"};
}

void TestKeepSave::picturesSayWhatMadeThem()
{
    QFETCH(TPictureFormat, format);
    QFETCH(QStringList, expected);
    TKeepFixture c;
    c.ShowComparison();
    // Differs from the run in its mode, so the two lines of the description cannot be mixed up
    // unnoticed.
    TOrbitInputs kept = DefaultInputs(pmAxisMinusRadius);
    TPictureNotes notes = PictureNotesNow(QStringLiteral("Kestrova: метры"),
                                          {{"run", DefaultInputs(), false}, {"kept1", kept, false}});
    // The real version and time are checked here, before the next lines replace them with fixed
    // values that the rows can spell out.
    QCOMPARE(notes.Software, QStringLiteral("kestrova ") + QStringLiteral(KESTROVA_VERSION));
    QVERIFY(QDateTime::fromString(notes.Created, Qt::ISODate).isValid());
    notes.Software = QStringLiteral("kestrova 9.9");
    notes.Created = QStringLiteral("2026-12-24T21:55:00Z");

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("chart"));
    WriteFileAtomically(path, ChartPictureFile(&c.Chart, format, notes));
    // If the script fails, its output is no JSON and the object is empty. The values then read as
    // empty strings and the comparisons fail.
    const QJsonObject read = QJsonDocument::fromJson(Output(QStringLiteral("python3"), {PICTURE_NOTES_SCRIPT, path})).object();
    for (const QString& field : expected) {
        // Only the first = separates the key from the value. The descriptions hold more of them,
        // as in e=0.005, and the second call to section keeps all that follows the first.
        const QString key = field.section(QLatin1Char('='), 0, 0);
        QCOMPARE(read[key].toString(), field.section(QLatin1Char('='), 1));
    }
}

void TestKeepSave::writeReplacesAtomically()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("data.csv"));
    WriteFileAtomically(path, QByteArray("first\n"));
    // Replaces a file that exists already. The old contents must be gone entirely and no temporary
    // file may stay beside it.
    WriteFileAtomically(path, QByteArray("curve,days\nrun,0.25\n"));
    QCOMPARE(FileBytes(path), QByteArray("curve,days\nrun,0.25\n"));
    QCOMPARE(FilesIn(folder.path()), QStringList{QStringLiteral("data.csv")});
}

// A replaced file keeps its mode, and a symbolic link stays a link to the
// file it names, which is what is replaced.
void TestKeepSave::writeKeepsTheReplacedFilesModeAndLink()
{
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("target.csv"));
    const QString link = folder.filePath(QStringLiteral("link.csv"));
    WriteFileAtomically(target, QByteArray("old\n"));
    QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    QVERIFY(QFile::link(target, link));

    WriteFileAtomically(link, QByteArray("new\n"));

    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(FileBytes(target), QByteArray("new\n"));
    struct stat status {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &status), 0);
    QCOMPARE(status.st_mode & 07777, 0640u);
    QCOMPARE(FilesIn(folder.path()), (QStringList{QStringLiteral("link.csv"), QStringLiteral("target.csv")}));
}

void TestKeepSave::unwritablePlaces_data()
{
    // Each row leads to a different reason the system gives, and the user reads it in words at the
    // end of the message.
    QTest::addColumn<QString>("place"); // %1: a fresh temporary folder
    QTest::addColumn<QString>("reason");

    QTest::newRow("no such folder") << "%1/missing/chart.png" << "нет такого файла или папки";
    QTest::newRow("a file for a folder") << "%1/plain/chart.png" << "часть пути — не папка";
    QTest::newRow("a folder for a file") << "%1" << "это папка";
    QTest::newRow("proc") << "/proc/kestrova-chart.png" << "нет такого файла или папки";
}

void TestKeepSave::unwritablePlaces()
{
    QFETCH(QString, place);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    // Serves as the file in the path of the second row. It is also the one entry that must remain
    // in the folder afterwards.
    WriteFileAtomically(folder.filePath(QStringLiteral("plain")), QByteArray("a file"));
    // The /proc row has no placeholder, and arg on a string without one would print a warning.
    const QString path = place.contains(QLatin1String("%1")) ? place.arg(folder.path()) : place;

    // Stays empty if nothing is thrown, so a write that wrongly succeeds fails the comparison
    // below.
    QString message;
    try {
        WriteFileAtomically(path, QByteArray(4096, 'x'));
    } catch (const TFileWriteError& error) {
        message = QString::fromUtf8(error.what());
    }
    // Both values go in with one call, so a percent sign within the path cannot be taken for a
    // placeholder.
    QCOMPARE(message, QStringLiteral("Не удалось записать файл «%1»: %2").arg(path, reason));
    QVERIFY(!QFileInfo(path).isFile());
    QCOMPARE(FilesIn(folder.path()), QStringList{QStringLiteral("plain")});
}

void TestKeepSave::failedWriteLeavesTheOldFile()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("chart.png"));
    // Written before the limit is set, so that there is an old file to lose.
    WriteFileAtomically(path, QByteArray("old contents"));

    // A file size limit stands in for a full disk: the write fails part-way.
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit saved = limit;
    // Only the soft limit is lowered. The hard one stays, which lets an ordinary process raise the
    // soft limit again afterwards.
    limit.rlim_cur = 1024;
    // Crossing the limit raises SIGXFSZ, which by default ends the process. While it is ignored
    // the write returns an error instead, which is what this test needs. So it comes before the
    // limit takes effect.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limit);
    QString message;
    try {
        // 64 KiB against a limit of 1 KiB: the beginning fits and the rest does not.
        WriteFileAtomically(path, QByteArray(64 * 1024, 'x'));
    } catch (const TFileWriteError& error) {
        message = QString::fromUtf8(error.what());
    }
    // Both settings are put back before anything is compared. A failed QCOMPARE leaves the test at
    // once, and the limit would then hold for the rest of the run, its log included.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    // A reason the system gives that has no words of ours stays as it says.
    QCOMPARE(message, QStringLiteral("Не удалось записать файл «%1»: файл слишком большой").arg(path));
    // The new contents must not touch the target until they are complete. Writing straight into it
    // would have left the first part of the new bytes here.
    QCOMPARE(FileBytes(path), QByteArray("old contents"));
    QCOMPARE(FilesIn(folder.path()), QStringList{QStringLiteral("chart.png")});
}

// A FIFO would be written in place and wait for a reader on the window's
// thread: it is refused at once and stays a FIFO.
void TestKeepSave::fifoIsRefusedAtOnce()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("chart.png"));
    QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    QString message;
    try {
        WriteFileAtomically(path, QByteArray("picture"));
    } catch (const TFileWriteError& error) {
        message = QString::fromUtf8(error.what());
    }
    QCOMPARE(message, QStringLiteral("Не удалось записать файл «%1»: не обычный файл").arg(path));
    struct stat target {};
    QCOMPARE(stat(QFile::encodeName(path).constData(), &target), 0);
    QVERIFY(S_ISFIFO(target.st_mode));
    QCOMPARE(FilesIn(folder.path()), QStringList{QStringLiteral("chart.png")});
}

// The picture of `format` as pixels at the layout's size: a PNG as it is,
// an SVG drawn by rsvg-convert, a PDF by pdftoppm at 72 dpi.
QImage DrawnPicture(const QByteArray& file, TPictureFormat format, const QString& folder)
{
    if (format == TPictureFormat::Png)
        return QImage::fromData(file, "PNG");
    const QString path = folder + (format == TPictureFormat::Svg ? QStringLiteral("/p.svg") : QStringLiteral("/p.pdf"));
    WriteFileAtomically(path, file);
    const QString png = folder + QStringLiteral("/p.png");
    if (format == TPictureFormat::Svg)
        Output(QStringLiteral("rsvg-convert"), {QStringLiteral("-o"), png, path});
    else
        Output(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"),
                                            QStringLiteral("-singlefile"), path, folder + QStringLiteral("/p")});
    return QImage(png);
}

void TestKeepSave::legendOverThePlotIsOpaque_data()
{
    QTest::addColumn<TPictureLayout::TLook>("look");
    QTest::addColumn<TPictureFormat>("format");
    QTest::addColumn<QColor>("liveColour"); // of the live curve in that look

    const QColor printed = KeptCurveColours()[1]; // the first the kept curve leaves free
    QTest::newRow("print, png") << TPictureLayout::TLook::Print << TPictureFormat::Png << printed;
    QTest::newRow("print, svg") << TPictureLayout::TLook::Print << TPictureFormat::Svg << printed;
    QTest::newRow("print, pdf") << TPictureLayout::TLook::Print << TPictureFormat::Pdf << printed;
    QTest::newRow("screen, png") << TPictureLayout::TLook::AsShown << TPictureFormat::Png << kRed;
    QTest::newRow("screen, svg") << TPictureLayout::TLook::AsShown << TPictureFormat::Svg << kRed;
}

// A live curve runs across the top right corner, where the legend lies:
// none of it shows through the legend's box, in any look; in print the
// background is white, nowhere the panel's green or yellow, and the value
// axis reads beside an offset.
void TestKeepSave::legendOverThePlotIsOpaque()
{
    QFETCH(TPictureLayout::TLook, look);
    QFETCH(TPictureFormat, format);
    QFETCH(QColor, liveColour);
    TKeepFixture c;
    c.Kept->Keep(DefaultInputs(), false, ChartPoints(kRun));
    Fill(c.Series1, {{0.25, 26656450.0}, {1.75, 26656450.0}, {3.25, 26656450.0}});
    ShowAllPoints(&c.Chart);
    c.Chart.yAxis->setRange(26655900.0, 26656560.0);
    c.Chart.replot();

    // Where the box lies at the chart's own size, which the picture is laid out at.
    TChartLegend& legend = c.Kept->Legend();
    legend.SetPlace(TLegendPlace::TopRight);
    legend.SetPrintLook(look == TPictureLayout::TLook::Print);
    c.Chart.replot();
    // Less a pixel or two of the frame and its antialiasing.
    const QRect box = legend.BoxRect().adjusted(2, 2, -2, -2);
    legend.SetPrintLook(false);
    legend.SetPlace(TLegendPlace::Fit);
    c.Chart.replot();

    TPictureLayout layout;
    layout.Unit = TPictureLayout::TUnit::Pixels;
    layout.Width = 777;
    layout.Height = 425;
    layout.Legend = TLegendPlace::TopRight;
    layout.Look = look;
    QTemporaryDir folder;
    const QByteArray file = ChartPictureFile(&c.Chart, format, {}, layout);
    QImage image = DrawnPicture(file, format, folder.path());
    QVERIFY(!image.isNull());
    const int scale = image.width() / 777;
    // An SVG gives its size in millimetres: a pixel of rounding either way.
    QVERIFY2(std::abs(image.width() - 777 * scale) <= 1 && std::abs(image.height() - 425 * scale) <= 1,
             qPrintable(QStringLiteral("%1 x %2").arg(image.width()).arg(image.height())));
    const auto isLive = [&liveColour](const QColor& p) { return Near(p, liveColour, 40); };
    QVERIFY2(box.width() > 20 && box.height() > 20, qPrintable(QStringLiteral("%1x%2").arg(box.width()).arg(box.height())));
    const QImage underBox = image.copy(QRect(box.topLeft() * scale, box.size() * scale));
    QCOMPARE(PixelsWhere(underBox, isLive), 0);
    // The curve is there, left of the box, at the box's height.
    const QImage besideBox = image.copy(QRect(0, box.top() * scale, box.left() * scale, box.height() * scale));
    QVERIFY(PixelsWhere(besideBox, isLive) > 20 * scale);
    if (look != TPictureLayout::TLook::Print)
        return;
    QCOMPARE(image.pixelColor(1, 1), QColor(Qt::white));
    QCOMPARE(image.pixelColor(image.width() - 2, image.height() - 2), QColor(Qt::white));
    const auto isPanel = [](const QColor& p) { return Near(p, kPanelTop, 30) || Near(p, kPanelBottom, 30); };
    QCOMPARE(PixelsWhere(image, isPanel), 0);
    QVERIFY(PixelsWhere(image, [](const QColor& p) { return Near(p, kRed, 40); }) == 0);
    if (format == TPictureFormat::Svg) {
        bool valid = false;
        QVERIFY(SvgTexts(file, &valid).contains(QStringLiteral("a − 26 656 000, м")));
    }
    // The chart on the screen keeps its look and its axis title.
    QCOMPARE(c.Chart.yAxis->label(), QStringLiteral("метры"));
    QVERIFY(Near(ChartPicture(&c.Chart).pixelColor(2, 2), kPanelTop, 12));
}

QTEST_MAIN(TestKeepSave)
#include "keep_save_test.moc"
