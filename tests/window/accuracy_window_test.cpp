// The window's band of the step's error and its physical reference: what
// they draw against the core's own records, the files against kestrova-run,
// and the switches through runs, smoothing, stops and keeping.

#include "jobs/accuracy_figures.h"
#include "jobs/accuracy_record.h"
#include "jobs/accuracy_run.h"
#include "jobs/study_output.h"
#include "text/russian_words.h"
#include "tests/support/window_test_support.h"
#include "window/Unit1.h"
#include "window/accuracy_layers.h"
#include "window/chart_explorer.h"
#include "window/chart_legend.h"
#include "window/chart_window.h"
#include "window/help_text.h"
#include "window/kept_curves.h"
#include "window/note_box.h"
#include "window/stand_out_marks.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A quick run: dt 100 s, the other inputs the defaults.
const QStringList kQuickFields{"0.005", "100", "1.57", "0.0"};
// The same inputs as kQuickFields, in the command line's form. The two must change together, or
// the files compared below would come from different runs.
const QStringList kQuickArguments{"-e", "0.005", "-s", "100", "-a", "1.57", "--dv", "0.0"};
// A run of about a second, whose companion takes about two more.
const QStringList kLongerFields{"0.005", "0.5", "1.57", "0.0"};

// Reads a graph's points in the order its container keeps them, which QCustomPlot sorts by key;
// the comparisons with the core's vectors therefore rely on those running forward in days.
std::vector<TChartPoint> PointsOf(const QCPGraph* graph)
{
    std::vector<TChartPoint> points;
    for (auto p = graph->data()->constBegin(); p != graph->data()->constEnd(); ++p)
        points.push_back({p->key, p->value});
    return points;
}

// An overload for whole vectors: the shared template refuses them by its static_assert, since the
// bytes of a vector are not its elements. Sizes are compared first, so the index is valid in both.
bool SameBits(const std::vector<TChartPoint>& a, const std::vector<TChartPoint>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i].X, &b[i].X, sizeof(double)) != 0 || std::memcmp(&a[i].Y, &b[i].Y, sizeof(double)) != 0)
            return false;
    return true;
}

// Runs the program with the quick inputs followed by `arguments` and returns its standard output.
// A program that does not start, takes over 60 s or exits with a code other than 0 gives an empty
// array, so callers must check for emptiness before comparing.
QByteArray CommandLineOutput(const QStringList& arguments)
{
    QProcess program;
    program.start(QStringLiteral(KESTROVA_RUN_PROGRAM), kQuickArguments + arguments);
    if (!program.waitForFinished(60000) || program.exitCode() != 0)
        return QByteArray();
    return program.readAllStandardOutput();
}

// The rows of curve `name` in `csv`, without their first field.
QByteArrayList RowsOf(const QByteArray& csv, const QByteArray& name)
{
    // The comma is part of the match, so the name smoothed does not also take the rows of
    // smoothed_error. What is left of a line starts with that comma, which lets rows of
    // differently named curves be compared.
    QByteArrayList rows;
    for (const QByteArray& line : csv.split('\n'))
        if (line.startsWith(name + ','))
            rows << line.mid(name.size());
    return rows;
}

// A file that cannot be opened reads as empty, the same as a file with nothing in it.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestAccuracyWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void bandAndReferenceAreTheCoresBeforeAndAfterSmoothing();
    void savedCsvIsTheCommandLinesRows();
    void switchesLastAndSwitchingOffRemoves();
    void stopEndsTheCompanionOnly();
    void legendNamesTheBandAndTheReference();
    void everyCurveAnswersThePointer();
    void switchedOnAfterARunComputesForIt();
    void statusLineCarriesTheNote();
    void selfCheckGoesWithTheEstimate();
    void extrapolatedCurveGoesWithTheEstimate();
    void noteIsShownWholeMostSeriousFirst_data();
    void noteIsShownWholeMostSeriousFirst();

private:
    // Switches both on, calculates `fields` and waits for the estimate and the reference.
    void CalculateWithBoth(const QStringList& fields);

    // Made anew before each test and destroyed after it, so switches, kept curves and running
    // companions do not pass from one test to the next.
    std::unique_ptr<TForm1> form_;
    // The path the replaced save dialog answers with; a test sets it before each save.
    QString saveAnswer_;
};

void TestAccuracyWindow::init()
{
    form_ = std::make_unique<TForm1>(QStringLiteral("."));
    // Puts a function in place of the dialog, so a save goes on without a window to answer. It
    // captures this and reads saveAnswer_ when asked, not when set up, so one test can save to
    // several paths.
    form_->SaveDialog().Ask = [this](QWidget*, const QString&, const QString&, const QStringList&, QString*) {
        return saveAnswer_;
    };
}

void TestAccuracyWindow::cleanup() { form_.reset(); }

// The switches are set before the run, so the companion is started together with it. trigger()
// toggles, hence the checks first: a second call must not switch them off again.
void TestAccuracyWindow::CalculateWithBoth(const QStringList& fields)
{
    TForm1& form = *form_;
    if (!form.StepErrorAction()->isChecked())
        form.StepErrorAction()->trigger();
    if (!form.ReferenceAction()->isChecked())
        form.ReferenceAction()->trigger();
    SetFields(form, fields);
    form.RadioButton3()->setChecked(true);
    Press(form.Button1());
    // Press has waited for the run alone; the companion goes on after it and needs this polling,
    // which keeps events flowing. A timeout marks the test as failed but returns only from this
    // helper, so the caller's next lines still run.
    QTRY_VERIFY_WITH_TIMEOUT(!form.IsAccuracyRunning(), 60000);
}

void TestAccuracyWindow::bandAndReferenceAreTheCoresBeforeAndAfterSmoothing()
{
    TForm1& form = *form_;
    CalculateWithBoth(kQuickFields);
    // The core gets the inputs as the form reads them, so a difference below comes from the
    // window's drawing and not from another reading of the fields.
    const TOrbitInputs inputs = form.FieldInputs();
    const TRunRecord core = RecordRunWithAccuracy(inputs, TAccuracyWanted{true, true});
    // References into core, which has to outlive them; both parts are present because both were
    // asked for.
    const TStepErrorRecord& error = *core.Accuracy->StepError;
    const TReferenceRecord& reference = *core.Accuracy->Reference;
    // Guards the comparisons below, which an empty estimate and an empty band would pass without
    // showing anything.
    QVERIFY(error.Raw.size() > 10);

    // Raw: the band's edges are the red curve -+ |err|, point for point.
    const auto edges = [](const std::vector<TChartPoint>& curve, const std::vector<TChartPoint>& estimate, int sign) {
        // The estimate may have fewer points than the curve, but its days must be among the
        // curve's, bit for bit and in the same order: `at` only moves forward and has no end
        // check. With curve days 1, 2, 3 and estimate days 1, 3 it stops at indexes 0 and 2. The
        // estimate is signed, so its size is taken before `sign` picks the lower or the upper
        // edge.
        std::vector<TChartPoint> edge;
        for (std::size_t i = 0, at = 0; i < estimate.size(); ++i) {
            while (curve[at].X != estimate[i].X)
                ++at;
            edge.push_back({estimate[i].X, curve[at].Y + sign * std::fabs(estimate[i].Y)});
        }
        return edge;
    };
    // Held by reference across the smoothing below: the same graphs are expected to be filled
    // again with the smoothed band.
    const TBandGraphs& band = form.AccuracyLayers()->Band();
    QVERIFY(SameBits(form.Series1()->Points(), core.Points));
    QVERIFY(SameBits(PointsOf(band.Lower), edges(core.Points, error.Raw, -1)));
    QVERIFY(SameBits(PointsOf(band.Upper), edges(core.Points, error.Raw, +1)));
    QVERIFY(SameBits(PointsOf(form.AccuracyLayers()->Reference()), reference.Points));
    // The tooltip is read because it carries the whole line, while the label itself may be cut to
    // its width.
    QVERIFY(form.RunStatus()->toolTip().contains(QStringLiteral("; погрешность шага до ")));
    QVERIFY(form.RunStatus()->toolTip().contains(QStringLiteral("; от физики до ")));

    // Smoothed: around the green curve, and the reference smoothed the same way.
    Press(form.Button3());
    // Smoothing moves the shown curve from Series1 to Series2, so the band has to follow the
    // second one from here on.
    QCOMPARE(form.Series1()->Count(), 0);
    QVERIFY(SameBits(PointsOf(band.Lower), edges(form.Series2()->Points(), *error.Smoothed, -1)));
    QVERIFY(SameBits(PointsOf(band.Upper), edges(form.Series2()->Points(), *error.Smoothed, +1)));
    QVERIFY(SameBits(PointsOf(form.AccuracyLayers()->Reference()), *reference.Smoothed));
}

void TestAccuracyWindow::savedCsvIsTheCommandLinesRows()
{
    TForm1& form = *form_;
    QTemporaryDir folder;
    CalculateWithBoth(kQuickFields);

    // Before a smoothing the file is the command line's, byte for byte.
    saveAnswer_ = folder.filePath(QStringLiteral("raw.csv"));
    form.SaveShownData();
    const QByteArray raw = CommandLineOutput({"--error", "--reference"});
    // An empty result stands for a failed program, and a failed save also reads as empty; without
    // this check the two would compare equal.
    QVERIFY(!raw.isEmpty());
    QCOMPARE(FileBytes(saveAnswer_), raw);

    // Kept, the three go together as kept1, kept1_error, kept1_reference.
    form.KeepShownCurves();
    // One entry, not three: the estimate and the reference are kept inside the curve they belong
    // to and get names of their own only in the file.
    QCOMPARE(int(form.KeptCurves()->Curves().size()), 1);
    Press(form.Button3());
    saveAnswer_ = folder.filePath(QStringLiteral("smoothed.csv"));
    form.SaveShownData();
    const QByteArray saved = FileBytes(saveAnswer_);
    const QByteArray smoothed = CommandLineOutput({"--error", "--reference", "--smooth"});
    // Each pair is a curve's name in the window's file and in the command line's. The kept curve
    // was taken before the smoothing, so its three parts must match the raw rows, which the
    // program writes beside the smoothed ones.
    const std::pair<QByteArray, QByteArray> same[] = {
        {"smoothed", "smoothed"}, {"smoothed_error", "smoothed_error"}, {"reference_smoothed", "reference_smoothed"},
        {"kept1", "run"},         {"kept1_error", "error"},             {"kept1_reference", "reference"},
    };
    for (const auto& [window, commandLine] : same) {
        // Two missing curves would give two equal empty lists, so the presence of the rows is
        // checked first.
        QVERIFY2(!RowsOf(saved, window).isEmpty(), window.constData());
        QCOMPARE(RowsOf(saved, window), RowsOf(smoothed, commandLine));
    }
    // The raw estimate and reference left the chart with the red curve.
    QVERIFY(RowsOf(saved, "error").isEmpty());
    // RowsOf looks at the start of a line, so the rows of kept1_reference and reference_smoothed
    // do not count here.
    QVERIFY(RowsOf(saved, "reference").isEmpty());
}

void TestAccuracyWindow::switchesLastAndSwitchingOffRemoves()
{
    TForm1& form = *form_;
    CalculateWithBoth(kQuickFields);
    form.KeepShownCurves();
    // A copy taken before the second run replaces the live series; the end of the test compares
    // the kept curve with it.
    const std::vector<TChartPoint> red = form.Series1()->Points();

    // A second run keeps both switches and draws both again.
    Press(form.Button1());
    QTRY_VERIFY_WITH_TIMEOUT(!form.IsAccuracyRunning(), 60000);
    QVERIFY(form.StepErrorAction()->isChecked() && form.ReferenceAction()->isChecked());
    QVERIFY(!form.AccuracyLayers()->Band().Lower->data()->isEmpty());
    QVERIFY(!form.AccuracyLayers()->Reference()->data()->isEmpty());
    Press(form.Button3());
    QVERIFY(!form.AccuracyLayers()->Band().Lower->data()->isEmpty());
    QVERIFY(!form.AccuracyLayers()->Reference()->data()->isEmpty());

    // Off, each takes away what it drew, and only that.
    const std::vector<TChartPoint> green = form.Series2()->Points();
    // The switches go off one at a time, so that the check on the reference in between shows that
    // the first takes away the band alone.
    form.StepErrorAction()->trigger();
    QVERIFY(form.AccuracyLayers()->Band().Lower->data()->isEmpty());
    QVERIFY(form.AccuracyLayers()->Band().Upper->data()->isEmpty());
    QVERIFY(!form.AccuracyLayers()->Reference()->data()->isEmpty());
    QVERIFY(!form.RunStatus()->text().contains(QStringLiteral("погрешность шага")));
    form.ReferenceAction()->trigger();
    QVERIFY(form.AccuracyLayers()->Reference()->data()->isEmpty());
    QVERIFY(!form.RunStatus()->text().contains(QStringLiteral("от физики")));
    // The smoothed curve itself must not change, nor be computed again into other bits, when its
    // layers go.
    QVERIFY(SameBits(form.Series2()->Points(), green));
    QVERIFY(SmoothingAllowed);
    QCOMPARE(int(form.KeptCurves()->Curves().size()), 1);
    // The kept curve owns its estimate: switching off the live band leaves it in place.
    QVERIFY(form.KeptCurves()->Curves()[0].Error.has_value());
    QVERIFY(SameBits(form.KeptCurves()->Curves()[0].Points, red));
}

void TestAccuracyWindow::stopEndsTheCompanionOnly()
{
    TForm1& form = *form_;
    form.StepErrorAction()->trigger();
    SetFields(form, kLongerFields);
    // Press returns at the end of the run, and the step of 0.5 s makes the companion long enough
    // to be still at work then. With the quick fields it could be over before the checks below.
    Press(form.Button1());
    // The run has ended and given the form back while its companion goes on.
    QVERIFY(!form.IsRunning());
    QVERIFY(form.IsAccuracyRunning());
    QVERIFY(form.Button1()->isEnabled());
    QCOMPARE(form.Shown()->LastRun->Outcome, TRunOutcome::Finished);
    QVERIFY(form.RunStatus()->text().endsWith(QStringLiteral("; погрешность шага считается…")));
    // This test does not show the form, and Qt reports a child of a hidden window as not visible;
    // the second half of the condition allows for that.
    QVERIFY(form.StopButton()->isVisible() || !form.isVisible());

    // With the run already over, the stop reaches the companion alone. The checks follow without
    // waiting, so StopRun must have ended it by the time it returns.
    form.StopRun();
    QVERIFY(!form.IsAccuracyRunning());
    QCOMPARE(form.Shown()->LastRun->Outcome, TRunOutcome::Finished);
    // The finished curve stays complete: every recorded point is still in the series after the
    // stop.
    QCOMPARE(form.Series1()->Points().size(), form.Shown()->LastRun->Points.size());
    QVERIFY(form.AccuracyLayers()->Band().Lower->data()->isEmpty());
    QVERIFY(form.RunStatus()->text().endsWith(QStringLiteral("; погрешность шага прервана")));

    // Stopping a run stops its companion with it.
    form.Button1Click();
    QVERIFY(form.IsRunning() && form.IsAccuracyRunning());
    form.StopRun();
    QVERIFY(!form.IsRunning());
    QVERIFY(!form.IsAccuracyRunning());
    QCOMPARE(form.Shown()->LastRun->Outcome, TRunOutcome::Stopped);
    // A stopped run has no estimate to speak of, so the line says nothing of one, not even that it
    // was broken off.
    QVERIFY(!form.RunStatus()->text().contains(QStringLiteral("погрешность")));

    // A new Calculate stops the companion of the last run too.
    Press(form.Button1());
    QVERIFY(form.IsAccuracyRunning());
    SetFields(form, kQuickFields);
    Press(form.Button1());
    QTRY_VERIFY_WITH_TIMEOUT(!form.IsAccuracyRunning(), 60000);
    // The step of 100 s shows that the study on display belongs to the second run; a late result
    // of the 0.5 s companion would have left its own step here.
    QCOMPARE(form.Shown()->Study->Record.Inputs.Step, 100.0);
    QVERIFY(form.Shown()->Study->Record.Accuracy->StepError.has_value());
}

// The live band and reference have entries of their own; a curve kept
// with them says so in its entry; without them the legend is gone.
void TestAccuracyWindow::legendNamesTheBandAndTheReference()
{
    TForm1& form = *form_;
    CalculateWithBoth(kQuickFields);
    // The curve, the band and the reference. The band is two graphs but counts once, through its
    // lower edge.
    QCOMPARE(form.Chart1()->legend->itemCount(), 3);
    const TOrbitInputs inputs = form.Shown()->LastRun->Inputs;
    // Differs from the live inputs in the start angle alone, so the entries name φ0 and leave out
    // the inputs that all curves share.
    TOrbitInputs other = inputs;
    other.StartAngle = 0.0;
    // Builds the texts without a chart: the kept curves have null graphs here. Their last two
    // flags stand for an estimate and a reference, so true, true ends in both words and false,
    // true names the reference alone.
    const TLegendText live = LegendText(
        {TLegendCurve{form.Series1()->Graph(), inputs, false, true},
         TLegendCurve{form.AccuracyLayers()->Band().Lower, inputs, false, true, TLegendKind::ErrorBand},
         TLegendCurve{form.AccuracyLayers()->Reference(), inputs, false, true, TLegendKind::Reference},
         TLegendCurve{nullptr, other, false, false, TLegendKind::Curve, true, true},
         TLegendCurve{nullptr, other, false, false, TLegendKind::Curve, false, true}},
        QStringLiteral("."));
    QCOMPARE(live.Entries, (QStringList{"расчёт: φ0=1.57", "расчёт: φ0=1.57; погрешность шага",
                                        "расчёт: φ0=1.57; эталон (физика)", "φ0=0 с погрешностью и эталоном",
                                        "φ0=0 с эталоном"}));

    form.StepErrorAction()->trigger();
    form.ReferenceAction()->trigger();
    // One curve left on its own needs no entry to tell it from others, so the heading goes too.
    QCOMPARE(form.Chart1()->legend->itemCount(), 0);
    QCOMPARE(form.KeptCurves()->Legend().Heading(), QString());
}

// The pointer on the reference, the band's edge, a kept curve, and the
// legend's entries of the band and the reference.
void TestAccuracyWindow::everyCurveAnswersThePointer()
{
    TForm1& form = *form_;
    // The pointer is tested at pixels, so the chart needs a laid-out size; the axes are then
    // fitted to all points and replotted before a coordinate is converted.
    form.show();
    CalculateWithBoth(kQuickFields);
    form.KeepShownCurves();
    ShowAllPoints(form.Chart1());
    form.Chart1()->replot();
    const TChartLegend& legend = form.KeptCurves()->Legend();
    // Turns a point of a graph into the pixel nearest to it through the graph's own axes. The
    // result holds only until the axes or the size change.
    const auto pixel = [&form](const QCPGraph* graph, int index) {
        const auto point = graph->data()->at(index);
        return QPoint(int(std::lround(graph->keyAxis()->coordToPixel(point->key))),
                      int(std::lround(graph->valueAxis()->coordToPixel(point->value))));
    };
    const auto days = [&form](double x) { return ChartNumberText(x, form.ChartSeparators()); };

    const QCPGraph* reference = form.AccuracyLayers()->Reference();
    const int last = reference->dataCount() - 1;
    const QString referenceTip = form.ChartExplorer()->PointTip(pixel(reference, last));
    // The first line must be the legend's own entry, so the tip and the legend call the curve by
    // the same name.
    QVERIFY2(referenceTip.startsWith(legend.EntryText(reference) + QStringLiteral("\nдни: ") +
                                     days(reference->data()->at(last)->key) + QStringLiteral("\nметры: ")),
             qPrintable(referenceTip));
    QVERIFY(legend.EntryText(reference).contains(QStringLiteral("эталон (физика)")));

    // The kept curve lies under the live one, which answers while shown.
    const TKeptCurve& kept = form.KeptCurves()->Curves().front();
    QVERIFY(form.ChartExplorer()->PointTip(pixel(kept.Graph, 3)).startsWith(QStringLiteral("расчёт\n")));
    // Hidden, the live curve no longer answers, and the same pixel must now find the kept curve
    // beneath it.
    form.Series1()->Graph()->setVisible(false);
    const QString keptTip = form.ChartExplorer()->PointTip(pixel(kept.Graph, 3));
    QVERIFY2(keptTip.startsWith(legend.EntryText(kept.Graph) + QStringLiteral("\nдни: ")), qPrintable(keptTip));
    QVERIFY(legend.EntryText(kept.Graph).endsWith(QStringLiteral("с погрешностью и эталоном")));
    form.Series1()->Graph()->setVisible(true);

    // The band's upper edge.
    const TBandGraphs& band = form.AccuracyLayers()->Band();
    const int middle = band.Upper->dataCount() / 2;
    // The tip gives half the distance between the edges, not the height of the edge: edges at 90
    // and 110 make ±10.
    const double halfWidth = (band.Upper->data()->at(middle)->value - band.Lower->data()->at(middle)->value) / 2.0;
    const QString bandTip = form.ChartExplorer()->PointTip(pixel(band.Upper, middle));
    // Asked at the upper edge, the answer uses the entry of the lower one, the graph that stands
    // for the band in the legend.
    QCOMPARE(bandTip, legend.EntryText(band.Lower) + QStringLiteral("\nдни: ") +
                          days(band.Upper->data()->at(middle)->key) + QStringLiteral("\nпогрешность: ±") +
                          ChartNumberText(std::abs(halfWidth), form.ChartSeparators()) + QStringLiteral(" м"));

    // The cast gives both list elements the type const QCPGraph*, which the loop needs to deduce
    // the list.
    for (const QCPGraph* graph : {static_cast<const QCPGraph*>(band.Lower), reference}) {
        QCPAbstractLegendItem* entry = form.Chart1()->legend->itemWithPlottable(graph);
        QVERIFY(entry);
        // Over a legend entry the tip explains the kind of curve and gives no point, so the centre
        // of the entry is enough.
        const QString tip = form.ChartExplorer()->PointTip(entry->rect().center());
        QCOMPARE(tip, LegendKindTip(graph == reference ? TLegendKind::Reference : TLegendKind::ErrorBand));
        QVERIFY(!tip.isEmpty());
    }

    // The kept curve's band and reference answer with the kept curve's name.
    for (QCPGraph* other : {form.Series1()->Graph(), form.Series2()->Graph(), band.Lower, band.Upper,
                            form.AccuracyLayers()->Reference(), kept.Graph})
        other->setVisible(false);
    const QString keptName = legend.EntryText(kept.Graph);
    // The kept copies have the same points as the live layers, so `last` and `middle` from above
    // still index them.
    const QString keptReferenceTip = form.ChartExplorer()->PointTip(pixel(kept.ReferenceGraph, last));
    QVERIFY2(keptReferenceTip.startsWith(keptName + QStringLiteral(": эталон (физика)\nдни: ")),
             qPrintable(keptReferenceTip));
    const QString keptBandTip = form.ChartExplorer()->PointTip(pixel(kept.Band.Upper, middle));
    QVERIFY2(keptBandTip.startsWith(keptName + QStringLiteral(": погрешность шага\nдни: ")), qPrintable(keptBandTip));
}

void TestAccuracyWindow::switchedOnAfterARunComputesForIt()
{
    TForm1& form = *form_;
    SetFields(form, kQuickFields);
    Press(form.Button1());
    // The run ended with the switch off, so nothing was computed for the reference and its graph
    // is empty.
    QVERIFY(form.AccuracyLayers()->Reference()->data()->isEmpty());
    // Switching it on is the only command here: no second Calculate is pressed, yet the companion
    // must start for the run already shown.
    form.ReferenceAction()->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!form.IsAccuracyRunning(), 60000);
    // Only the reference is asked of the core, as in the window, and the last check sees that no
    // band came with it.
    const TRunRecord core = RecordRunWithAccuracy(form.FieldInputs(), TAccuracyWanted{false, true});
    QVERIFY(SameBits(PointsOf(form.AccuracyLayers()->Reference()), core.Accuracy->Reference->Points));
    QVERIFY(form.AccuracyLayers()->Band().Lower->data()->isEmpty());
}

// «Проверка оценки» brings the estimate with it and leaves with it; after a
// run the status line gives the ratios the command line gives.
void TestAccuracyWindow::selfCheckGoesWithTheEstimate()
{
    TForm1& form = *form_;
    form.ErrorCheckAction()->trigger();
    // The check is of the estimate and cannot stand without it, so its switch turns the other on.
    QVERIFY(form.StepErrorAction()->isChecked());
    SetFields(form, kQuickFields);
    form.RadioButton3()->setChecked(true);
    Press(form.Button1());
    QTRY_VERIFY_WITH_TIMEOUT(!form.IsAccuracyRunning(), 60000);
    const TStudyRecord study = StudyRecord(RecordRunWithAccuracy(form.FieldInputs(), TAccuracyWanted{true, false, true}),
                                           TStudyOptions{true, true, false, true});
    // Both ratios are needed before they are dereferenced for the expected words, the raw one
    // first and the smoothed one in brackets.
    QVERIFY(study.Accuracy.ErrorCheckRatio && study.Accuracy.SmoothedErrorCheckRatio);
    const QString words = QStringLiteral("проверка оценки ") +
                          QString::fromStdString(RatioText(*study.Accuracy.ErrorCheckRatio, ".")) +
                          QStringLiteral(" (сглаж. ") +
                          QString::fromStdString(RatioText(*study.Accuracy.SmoothedErrorCheckRatio, ".")) +
                          QStringLiteral(")");
    // The whole line is in the tooltip when there is one; with no tooltip the label's own text is
    // searched.
    const QString line = form.RunStatus()->toolTip().isEmpty() ? form.RunStatus()->text() : form.RunStatus()->toolTip();
    QVERIFY2(line.contains(words), qPrintable(line + " / " + words));

    form.StepErrorAction()->trigger();
    QVERIFY(!form.ErrorCheckAction()->isChecked());
    // Waits out any companion the change of switches may have started, so that the line read next
    // is the settled one.
    QTRY_VERIFY_WITH_TIMEOUT(!form.IsAccuracyRunning(), 60000);
    QVERIFY(!form.RunStatus()->text().contains(QStringLiteral("проверка оценки")));
}

// «Уточнённая кривая» brings the estimate with it, draws the core's
// extrapolated curve, smoothed after a smoothing, and goes off with F7.
void TestAccuracyWindow::extrapolatedCurveGoesWithTheEstimate()
{
    TForm1& form = *form_;
    form.ExtrapolatedAction()->trigger();
    // The extrapolated curve is a by-product of the step's estimate, so the estimate must be on
    // for it to be drawn.
    QVERIFY(form.StepErrorAction()->isChecked());
    SetFields(form, kQuickFields);
    form.RadioButton3()->setChecked(true);
    Press(form.Button1());
    QTRY_VERIFY_WITH_TIMEOUT(!form.IsAccuracyRunning(), 60000);
    // The core has no separate wish for this curve: asking for the step error is enough to get
    // Extrapolated filled.
    const TRunRecord core = RecordRunWithAccuracy(form.FieldInputs(), TAccuracyWanted{true, false});
    const TStepErrorRecord& error = *core.Accuracy->StepError;
    QVERIFY(error.Extrapolated.size() > 10);
    QVERIFY(SameBits(PointsOf(form.AccuracyLayers()->Extrapolated()), error.Extrapolated));
    Press(form.Button3());
    // After the smoothing the same graph must hold the smoothed version, not the raw one beside
    // the green curve.
    QVERIFY(SameBits(PointsOf(form.AccuracyLayers()->Extrapolated()), *error.SmoothedExtrapolated));

    // Switching the estimate off must take the dependent switch with it and empty its graph.
    form.StepErrorAction()->trigger();
    QVERIFY(!form.ExtrapolatedAction()->isChecked());
    QVERIFY(form.AccuracyLayers()->Extrapolated()->data()->isEmpty());
}

// Expands to the program's main, which makes the application object and runs the private slots. It
// needs only the class declaration, so slots may be defined after it.
QTEST_MAIN(TestAccuracyWindow)
void TestAccuracyWindow::noteIsShownWholeMostSeriousFirst_data()
{
    // QFETCH finds these columns by name and type, so a change here has to be repeated in the test
    // itself. `first` is the start of the leading part of the note, `deciding` the count of points
    // expected to be marked.
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<bool>("selfCheck");
    QTest::addColumn<bool>("reference");
    QTest::addColumn<bool>("smooth");
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("deciding");
    QTest::newRow("dt 40 with the self-check") << QStringList{"0.005", "40", "1.57", "0.0"} << true << false << false
                                               << QStringLiteral("шаг вне области первого порядка: оценка ненадёжна")
                                               << 0;
    // The leading part says the maximum comes from 4 points, and the marks must agree: 4 is
    // expected in the last column too.
    QTest::newRow("phi0 3.14159 with the reference, smoothed")
        << QStringList{"0.005", "2", "3.14159", "0.0"} << false << true << true
        << QStringLiteral("сглаж. от физики: максимум от 4 точек: ") << 4;
}

// The note is on the chart whole and on the chart's window strip, part by
// part the most serious first, and the status line leads with that part;
// the points that decide the largest figure are drawn apart.
void TestAccuracyWindow::noteIsShownWholeMostSeriousFirst()
{
    QFETCH(QStringList, fields);
    QFETCH(bool, selfCheck);
    QFETCH(bool, reference);
    QFETCH(bool, smooth);
    QFETCH(QString, first);
    QFETCH(int, deciding);
    TForm1& form = *form_;
    form.StepErrorAction()->setChecked(selfCheck);
    form.ErrorCheckAction()->setChecked(selfCheck);
    form.ReferenceAction()->setChecked(reference);
    SetFields(form, fields);
    form.RadioButton3()->setChecked(true);
    Press(form.Button1());
    // Both are awaited because the note is made of the companion's results, and smoothing is
    // pressed only once these are in.
    QTRY_VERIFY_WITH_TIMEOUT(!form.IsRunning() && !form.IsAccuracyRunning(), 60000);
    if (smooth)
        Press(form.Button3());

    // The self-check needs the estimate, so one flag fills both the first and the third wish, and
    // the options below follow the same pattern.
    const TAccuracyWanted wanted{selfCheck, reference, selfCheck};
    const TStudyRecord study = StudyRecord(RecordRunWithAccuracy(form.FieldInputs(), wanted),
                                           TStudyOptions{true, selfCheck, reference, selfCheck});
    QStringList parts;
    // The parts are written with the form's own decimal separator; with another one the figures in
    // them would differ from the shown text.
    for (const std::string& part : NoteParts(study, form.DecimalSeparator().toStdString()))
        parts.push_back(QString::fromStdString(part));
    QVERIFY(!parts.isEmpty());
    QVERIFY2(parts.front().startsWith(first), qPrintable(parts.join(QStringLiteral(" | "))));

    // On the chart: every part, whole, in that order (wrapped at spaces).
    QString shown = form.NoteBox()->Text();
    // The box breaks lines at spaces, so turning each break back into a space restores the text
    // and allows an exact comparison.
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QCOMPARE(shown, parts.join(QLatin1Char(' ')));
    // Only the first 20 characters are compared, as the status line may be cut to its width
    // further on.
    QVERIFY2(form.RunStatus()->text().startsWith(parts.front().left(20)), qPrintable(form.RunStatus()->text()));

    // In the chart's window: the strip, the chart's box put away.
    form.ChartWindowAction()->trigger();
    auto* strip = form.ChartWindow()->findChild<QLabel*>(QStringLiteral("ChartWindowNote"));
    QVERIFY(strip);
    // The strip puts each part on a line of its own and leaves wrapping to the label, unlike the
    // box, which breaks the lines itself.
    QCOMPARE(strip->text(), parts.join(QLatin1Char('\n')));
    QVERIFY(strip->wordWrap());
    // While the chart is in its own window the note stands in the strip, and must not be on the
    // chart a second time.
    QVERIFY(form.NoteBox()->Text().isEmpty());
    auto* status = form.ChartWindow()->findChild<QLabel*>(QStringLiteral("ChartWindowStatus"));
    QVERIFY(status && status->text().contains(QStringLiteral("Готово: ")));
    // The same action toggles, so this puts the chart back into the form before the marks are
    // counted.
    form.ChartWindowAction()->trigger();

    QCOMPARE(form.StandOutMarks()->Deciding()->dataCount(), deciding);
}

#include "accuracy_window_test.moc"

// Near phi0 = pi some apsides of the reference go unpaired: the status line
// says so after the figures, cut to its width with the whole line, note and
// all, in its tooltip; it is the command line's note word for word, its
// days written with the line's decimal separator.
void TestAccuracyWindow::statusLineCarriesTheNote()
{
    TForm1& form = *form_;
    // The start angle of 3.14 is what makes the note appear; the check that it is not empty guards
    // the rest of the test.
    CalculateWithBoth({"0.005", "100", "3.14", "0.0"});
    const TStudyRecord study =
        StudyRecord(RecordRunWithAccuracy(form.FieldInputs(), TAccuracyWanted{true, true}), TStudyOptions{true, true, true});
    QVERIFY(!study.Accuracy.Note.empty());
    // The whole line, before what its figures are.
    const QString line = form.RunStatus()->toolTip().section(QStringLiteral("\n\n"), 0, 0);
    QVERIFY(form.RunStatus()->toolTip().endsWith(QStringLiteral("\n\n") + StatusFiguresTip()));
    // Made again with the form's separator, because the study's own note may write its days with
    // another one; the check further down expects the two to differ unless the form uses a comma.
    const std::string note = AccuracyFigures(study.Record, true, form.DecimalSeparator().toStdString()).Note;
    QVERIFY2(line.endsWith(QStringLiteral("; примечание: ") + QString::fromStdString(note)), qPrintable(line));
    QVERIFY(note.find(" сут") != std::string::npos);
    if (form.DecimalSeparator() != QStringLiteral(","))
        QVERIFY2(note != study.Accuracy.Note, note.c_str());
    QVERIFY2(line.contains(QStringLiteral(", обычно ")), qPrintable(line));
    QVERIFY2(line.contains(QStringLiteral(", у физики ")), qPrintable(line));
    // A cut line ends in the single character …; with it chopped off, the rest must be an exact
    // beginning of the whole line.
    QVERIFY(form.RunStatus()->text().endsWith(QStringLiteral("…")));
    QVERIFY(line.startsWith(form.RunStatus()->text().chopped(1)));
    // The cut has to be deep enough for the label to fit its width, the ellipsis included.
    QVERIFY(form.RunStatus()->sizeHint().width() <= form.RunStatus()->width());
}
