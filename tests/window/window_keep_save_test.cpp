// The window's commands for comparing and saving: what Ctrl+D keeps beside
// a new run, the CSV of what is shown read back bit for bit, the view a
// command leaves, a save that fails, the shortcuts and the chart's menu.

#include "orbit/point_series.h"
#include "orbit/run.h"
#include "orbit/smoothing.h"
#include "tests/support/window_test_support.h"
#include "window/Unit1.h"
#include "window/chart.h"
#include "window/chart_explorer.h"
#include "window/chart_export.h"
#include "window/kept_curves.h"

#include <kestrova/version.h>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QWheelEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <string>

namespace {

// These texts are compared whole with what a message box shows, so a change of wording in the
// window has to be repeated here.
const QString kChartCopied = QStringLiteral("Диаграмма скопирована в буфер");
const QString kFirstPlotHalfSum = QStringLiteral("Сначала постройте полусумму апсид!");
const QStringList kDataFilters{QStringLiteral("Данные CSV (*.csv)")};

// A step of 100 s: a whole run in a few milliseconds, with apsides found.
const QStringList kQuickFields{"0.005", "100", "1.57", "0.0"};
// A step of 0.05 s: a run of some fifteen seconds.
const QStringList kSlowFields{"0.005", "0.05", "1.57", "0.0"};

// Runs the calculation on this thread, with no window involved. The points it returns are the
// standard that a form's curve, a kept curve and a saved file are held against. The flag that
// RunCalculation returns is dropped here.
TPoints CoreRunPoints(const TOrbitInputs& inputs)
{
    TMemorySeries series;
    RunCalculation(inputs, series);
    return PointsOf(series);
}

// Brings a run's record into the form that SamePoints takes. Values and order are carried over
// untouched, so a difference found later comes from the code under test.
TPoints PairsOf(const std::vector<TChartPoint>& points)
{
    TPoints pairs;
    for (const TChartPoint& point : points)
        pairs.emplace_back(point.X, point.Y);
    return pairs;
}

// Reads what the chart holds for drawing, which QCustomPlot keeps sorted by key. The chart's data
// can be cut or replaced without the run's record changing, so the tests read the two separately.
TPoints GraphPoints(const QCPGraph* graph)
{
    TPoints points;
    for (auto p = graph->data()->constBegin(); p != graph->data()->constEnd(); ++p)
        points.emplace_back(p->key, p->value);
    return points;
}

// Whether `a` and `b` hold the same doubles, bit for bit.
bool SamePoints(const TPoints& a, const TPoints& b)
{
    // The sizes have to agree before the loop, since it indexes both lists by the length of the
    // first.
    if (a.size() != b.size())
        return false;
    // Bits are compared because == would take 0.0 for -0.0 and would find a NaN different from
    // itself.
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!SameBits(a[i].first, b[i].first) || !SameBits(a[i].second, b[i].second))
            return false;
    }
    return true;
}

// A CSV number read back without the locale; NaN when it is not one whole.
double CsvValue(const QString& field)
{
    // The text is held in a variable because from_chars works on a pair of pointers into it, and
    // the end pointer is needed again after the call.
    const std::string text = field.toStdString();
    double value = std::nan("");
    const std::from_chars_result read = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both conditions are needed: "1.5x" reads as 1.5 without an error but stops at the x, so the
    // second one turns it into NaN. An empty field fails the first one.
    return read.ec == std::errc() && read.ptr == text.data() + text.size() ? value : std::nan("");
}

// A curve of a CSV file: the columns before the point, the same in each of
// its rows, and its points.
struct TCsvCurve {
    // A set folds equal rows into one entry. A curve whose rows agree leaves one string here, and
    // a single deviating row adds a second, which fails the comparison with a one-element set.
    QSet<QString> Run;
    TPoints Points;
};

// The curves of a CSV file by name; `header` receives its first line.
std::map<QString, TCsvCurve> CsvCurves(const QString& path, QString* header)
{
    // A file that cannot be opened gives no curves and leaves the header as the caller had it, so
    // a save that wrote nothing fails at the first comparison rather than here.
    QFile file(path);
    std::map<QString, TCsvCurve> curves;
    if (!file.open(QIODevice::ReadOnly))
        return curves;
    // The file ends in a line break, or may do so, and skipping empty parts keeps that from
    // becoming a row of its own.
    QStringList rows = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    *header = rows.isEmpty() ? QString() : rows.takeFirst();
    for (const QString& row : rows) {
        // The split knows nothing of quoted fields, so it holds only while no column contains a
        // comma. Numbers therefore have to be written with a point.
        const QStringList fields = row.split(QLatin1Char(','));
        TCsvCurve& curve = curves[fields.value(0)];
        // Columns 0 to 7 run from the curve's name to the smoothed flag and describe the run.
        // Columns 8 and 9 are the days and metres of one point.
        curve.Run << fields.mid(0, 8).join(QLatin1Char(','));
        // Asking for a column past the end of a short row gives an empty string, which CsvValue
        // turns into NaN. A truncated row thus fails the comparison instead of stopping the test
        // program.
        curve.Points.emplace_back(CsvValue(fields.value(8)), CsvValue(fields.value(9)));
    }
    return curves;
}

QStringList FilesIn(const QString& folder)
{
    // Hidden and system entries are listed as well, so a temporary file left behind by a save
    // shows up even under a name starting with a dot. The names come sorted, which the tests'
    // expected lists rely on.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A save dialog that answers `Answer` and records the filters it was offered.
struct TScriptedAsk {
    QString Answer; // empty: cancelled
    QStringList Filters;
    int Asked = 0;

    TAskFileName Function()
    {
        // The function holds a pointer to this object, so the object has to outlive the dialog
        // that calls it and stay at its address. The last parameter is left unwritten, so a
        // command learns the format from the file name alone.
        return [this](QWidget*, const QString&, const QString&, const QStringList& filters, QString*) {
            ++Asked;
            Filters = filters;
            return Answer;
        };
    }
};

// The ranges are copies, so a view taken before a command still shows the old state after the
// chart has moved.
struct TView {
    QCPRange X;
    QCPRange Y;
};

TView ViewOf(const TForm1& form) { return {form.Chart1()->xAxis->range(), form.Chart1()->yAxis->range()}; }

// Zooms into a part of the chart, as a wheel or a drag would.
TView ZoomIn(TForm1& form)
{
    // Keeps the stretch from 20 % to 55 % of the range: 0 to 100 becomes 20 to 55. Both ends move,
    // so a command that rescales either axis cannot leave the same view by chance.
    const auto part = [](const QCPRange& range) {
        return QCPRange(range.lower + 0.2 * range.size(), range.lower + 0.55 * range.size());
    };
    form.Chart1()->xAxis->setRange(part(form.Chart1()->xAxis->range()));
    form.Chart1()->yAxis->setRange(part(form.Chart1()->yAxis->range()));
    // Drawing at once settles the zoom, so that a caller counting replots afterwards does not
    // count this one.
    form.Chart1()->replot();
    return ViewOf(form);
}

// The comparison is exact: a command that is to leave the view alone must not recompute the
// ranges, not even with a tiny rounding difference.
bool SameView(const TView& a, const TView& b) { return a.X == b.X && a.Y == b.Y; }

// Whether the view takes in every point of `graph`.
bool ViewHolds(const TView& view, const QCPGraph* graph)
{
    // A range contains its own ends, so an axis that stops exactly at the last point passes. An
    // empty graph passes too, so a caller that needs a curve has to check for points separately.
    for (auto p = graph->data()->constBegin(); p != graph->data()->constEnd(); ++p) {
        if (!view.X.contains(p->key) || !view.Y.contains(p->value))
            return false;
    }
    return true;
}

// Checking one radio button clears the others of its group, so the mode need not be reset first.
// The box that Press reports is dropped, so a failed run shows only in the checks that follow.
void Calculate(TForm1& form, const QStringList& fields, QRadioButton* mode)
{
    SetFields(form, fields);
    mode->setChecked(true);
    Press(form.Button1());
}

// Notice and Smooth press the same button. They differ in the mode of the run before it: after a
// radius run the button answers with a message, after a half-sum run it smooths.
enum TCommand { Keep, Remove, Copy, Notice, SavePicture, SaveData, Smooth };

} // namespace

// The data table passes its values as variants, which need the type registered. The macro has to
// stand at global scope, so it follows the unnamed namespace.
Q_DECLARE_METATYPE(TCommand)

class TestWindowKeepSave : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each data row as well as each plain test, so a row
    // begins with a new form and an unused dialog script.
    void init();
    void cleanup();

    void keptRunBesideANewOneAndItsCsv();
    void keptCurveAndCsvAreTheRecordWhateverTheView();
    void commandsLeaveTheView_data();
    void commandsLeaveTheView();
    void ninthKeptCurveSaysSoBelowTheChart();
    void failedSaveReportsAndChangesNothing_data();
    void failedSaveReportsAndChangesNothing();
    void shortcutsFromAnEditField_data();
    void shortcutsFromAnEditField();
    void aRunBlocksKeepingAndSaving();
    void chartMenuListsTheCommands();
    void savedSvgDrawsAsThePng();

private:
    std::unique_ptr<TForm1> form_;
    // The form's save dialog calls into this object through a pointer. It is therefore cleared by
    // assignment in init, which keeps its address, and cleanup destroys the form while it still
    // exists.
    TScriptedAsk ask_;
};

void TestWindowKeepSave::init()
{
    // The separator is given outright so that "0.005" reads the same whatever the locale of the
    // machine.
    form_ = std::make_unique<TForm1>(QStringLiteral("."));
    ask_ = TScriptedAsk();
    form_->SaveDialog().Ask = ask_.Function();
}

void TestWindowKeepSave::cleanup()
{
    form_.reset();
    // The flag is global and outlives the form. Without the reset, a half-sum run in one test
    // would leave smoothing allowed at the start of the next.
    SmoothingAllowed = false;
}

void TestWindowKeepSave::keptRunBesideANewOneAndItsCsv()
{
    TForm1& form = *form_;
    QVERIFY(ShowActive(form));
    const TOrbitInputs defaults = DefaultInputs();
    TOrbitInputs driftOff = defaults;
    driftOff.DriftOn = false;
    const TPoints defaultPoints = CoreRunPoints(defaults);
    const TPoints driftOffPoints = CoreRunPoints(driftOff);
    // A fixed count guards the comparisons below: two empty lists would also be equal bit for bit.
    QCOMPARE(int(defaultPoints.size()), 109);

    Press(form.Button1());
    // The first curve has to be kept before the second run, which replaces the points of Series1.
    // The key goes to the window, so the shortcut must be found the way a real key press finds it.
    QTest::keyClick(form.windowHandle(), Qt::Key_D, Qt::ControlModifier);
    form.CheckBox1()->setChecked(false);
    Press(form.Button1());

    // The new run in red, the kept one beside it in its own colour, both
    // in the legend.
    QVERIFY(SamePoints(PointsOf(*form.Series1()), driftOffPoints));
    QCOMPARE(form.Series1()->Graph()->pen().color(), QColor(255, 0, 0));
    QCOMPARE(int(form.KeptCurves()->Curves().size()), 1);
    // This reference is used only while the list of kept curves stays unchanged. After the
    // smoothing the curve is looked up anew.
    const TKeptCurve& kept = form.KeptCurves()->Curves().front();
    QVERIFY(SamePoints(GraphPoints(kept.Graph), defaultPoints));
    QCOMPARE(kept.Graph->pen().color(), KeptCurveColours()[0]);
    QVERIFY(form.Chart1()->legend->visible());
    QCOMPARE(form.Chart1()->legend->itemCount(), 2);
    QCOMPARE(kept.Graph->name(), KeptCurveName(defaults, false, QStringLiteral(".")));
    // Both in view: the axes scale to every curve shown.
    QVERIFY(ViewHolds(ViewOf(form), form.Series1()->Graph()));
    QVERIFY(ViewHolds(ViewOf(form), kept.Graph));
    const QImage picture = ChartPicture(form.Chart1());
    // A hundred pixels is far more than a stray dot, so each colour has to come from something
    // really drawn.
    QVERIFY(PixelsOf(picture, KeptCurveColours()[0]) > 100);
    QVERIFY(PixelsOf(picture, QColor(255, 0, 0)) > 100);

    QTemporaryDir folder;
    // The answer has to be in place before the key is pressed, because the scripted dialog returns
    // it at once.
    ask_.Answer = folder.filePath(QStringLiteral("curves.csv"));
    QTest::keyClick(form.windowHandle(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QString header;
    std::map<QString, TCsvCurve> curves = CsvCurves(ask_.Answer, &header);
    QCOMPARE(header, QStringLiteral("curve,mode,e,dt,phi0,dv,drift,smoothed,days,metres"));
    QCOMPARE(int(curves.size()), 2);
    // The text follows the header: half-sum mode, e 0.005, step 2, start angle 1.57, no added
    // velocity, drift on, not smoothed. A set of one string also shows that no row of the curve
    // says anything else.
    QCOMPARE(curves["kept1"].Run, QSet<QString>{"kept1,half-sum,0.005,2,1.57,0,on,no"});
    QVERIFY(SamePoints(curves["kept1"].Points, defaultPoints));
    QCOMPARE(curves["run"].Run, QSet<QString>{"run,half-sum,0.005,2,1.57,0,off,no"});
    QVERIFY(SamePoints(curves["run"].Points, driftOffPoints));
    // Beside it, its descriptor: the program and the inputs of each curve in the file.
    QFile descriptorFile(folder.filePath(QStringLiteral("curves.datapackage.json")));
    QVERIFY(descriptorFile.open(QIODevice::ReadOnly));
    const QJsonObject descriptor = QJsonDocument::fromJson(descriptorFile.readAll()).object();
    QCOMPARE(descriptor[QStringLiteral("program")].toObject()[QStringLiteral("version")].toString(),
             QStringLiteral(KESTROVA_VERSION));
    // The path is the bare file name, so the pair can be moved to another folder together.
    QCOMPARE(descriptor[QStringLiteral("resources")].toArray()[0].toObject()[QStringLiteral("path")].toString(),
             QStringLiteral("curves.csv"));
    QStringList described;
    for (const QJsonValue curve : descriptor[QStringLiteral("inputs")].toArray()) {
        const QJsonObject in = curve.toObject();
        // Each arg call fills the lowest numbered marker left, so the order of the calls is the
        // order of the text, for instance "run e=0.005 drift=off".
        described << QStringLiteral("%1 e=%2 drift=%3")
                         .arg(in[QStringLiteral("curve")].toString())
                         .arg(in[QStringLiteral("e")].toDouble())
                         .arg(in[QStringLiteral("drift")].toString());
    }
    // The list also fixes the order, the current run before the kept one, which the map of CSV
    // curves cannot show.
    QCOMPARE(described, (QStringList{QStringLiteral("run e=0.005 drift=off"), QStringLiteral("kept1 e=0.005 drift=on")}));

    // The smoothing reads the red curve alone and leaves the kept one be.
    Press(form.Button3());
    // The expected curve is made by the same smoothing function from the drift-off points alone.
    // Had the window mixed in the kept points, the result would differ.
    TMemorySeries raw;
    TMemorySeries smoothed;
    Fill(raw, driftOffPoints);
    std::vector<double> smoothX;
    std::vector<double> smoothY;
    SmoothApsisSeries(raw, smoothed, smoothX, smoothY);
    QVERIFY(SamePoints(PointsOf(*form.Series2()), PointsOf(smoothed)));
    QVERIFY(SamePoints(GraphPoints(form.KeptCurves()->Curves().front().Graph), defaultPoints));
}

// Zoomed with the wheel and panned with a drag, and with the graphs cut to
// what the view shows, the chart still gives nothing to a kept curve, the
// saved file or the clipboard: they are the run's record, bit for bit.
void TestWindowKeepSave::keptCurveAndCsvAreTheRecordWhateverTheView()
{
    TForm1& form = *form_;
    QVERIFY(ShowActive(form));
    Press(form.Button1());
    QVERIFY(form.Shown()->LastRun);
    // The record is copied before the view and the graph are disturbed, and the later comparisons
    // all go back to this copy.
    const TPoints record = PairsOf(form.Shown()->LastRun->Points);
    QCOMPARE(int(record.size()), 109);

    QCustomPlot* chart = form.Chart1();
    const QPoint centre = chart->axisRect()->rect().center();
    // A wheel notch counts 120, so 360 is three notches. The event is sent, not posted, so the
    // zoom is done when the call returns.
    QWheelEvent wheel(centre, chart->mapToGlobal(centre), QPoint(), QPoint(0, 360), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart, &wheel);
    QTest::mousePress(chart, Qt::LeftButton, Qt::NoModifier, centre);
    // The chart pans on move events, so a press and a release without one between them would leave
    // the view where it was.
    QTest::mouseMove(chart, centre + QPoint(60, 20));
    QTest::mouseRelease(chart, Qt::LeftButton, Qt::NoModifier, centre + QPoint(120, 40));
    const TView view = ViewOf(form);
    // Confirms that the view is now narrower than the run. Otherwise the cuts below would remove
    // nothing and the test would prove nothing.
    QVERIFY(view.X.size() < form.Shown()->LastRun->Points.back().X - form.Shown()->LastRun->Points.front().X);
    form.Series1()->Graph()->data()->removeBefore(view.X.lower);
    form.Series1()->Graph()->data()->removeAfter(view.X.upper);
    QVERIFY(form.Series1()->Graph()->data()->size() < int(record.size()));

    QTest::keyClick(form.windowHandle(), Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(int(form.KeptCurves()->Curves().size()), 1);
    // Had the command copied the graph instead of the record, the kept curve would hold fewer than
    // 109 points here.
    QVERIFY(SamePoints(PairsOf(form.KeptCurves()->Curves().front().Points), record));

    QTemporaryDir folder;
    ask_.Answer = folder.filePath(QStringLiteral("curves.csv"));
    QTest::keyClick(form.windowHandle(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QString header;
    std::map<QString, TCsvCurve> curves = CsvCurves(ask_.Answer, &header);
    QVERIFY(SamePoints(curves["run"].Points, record));
    QVERIFY(SamePoints(curves["kept1"].Points, record));

    form.ChartExplorer()->CopyData();
    QStringList lines = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The clipboard has one line more than there are points, 110 for 109.
    QCOMPARE(lines.size(), int(record.size()) + 1);
    QVERIFY(SameView(ViewOf(form), view));
}

void TestWindowKeepSave::commandsLeaveTheView_data()
{
    QTest::addColumn<TCommand>("command");
    QTest::addColumn<bool>("rescales");

    QTest::newRow("keep") << Keep << false;
    QTest::newRow("remove") << Remove << false;
    QTest::newRow("copy") << Copy << false;
    QTest::newRow("a notice") << Notice << false;
    QTest::newRow("save picture") << SavePicture << false;
    QTest::newRow("save data") << SaveData << false;
    // New points: the view takes them all in.
    QTest::newRow("smoothing") << Smooth << true;
}

void TestWindowKeepSave::commandsLeaveTheView()
{
    QFETCH(TCommand, command);
    QFETCH(bool, rescales);
    TForm1& form = *form_;
    form.show();
    // The notice needs a run that does not allow smoothing, which the radius mode gives. The other
    // commands start from a half-sum run.
    Calculate(form, kQuickFields, command == Notice ? form.RadioButton2() : form.RadioButton3());
    // One curve is kept in advance, so that Remove has something to remove and Keep meets a curve
    // it already holds.
    form.KeepShownCurves();
    QTemporaryDir folder;
    ask_.Answer = folder.filePath(command == SaveData ? QStringLiteral("c.csv") : QStringLiteral("c.png"));

    // The zoom comes before the counter is connected, so the count below belongs to the command
    // alone.
    const TView zoomed = ZoomIn(form);
    int replots = 0;
    connect(form.Chart1(), &QCustomPlot::afterReplot, [&replots] { ++replots; });
    const TShownBox box = Perform(&form, [&form, command] {
        switch (command) {
        case Keep:
            form.KeepAction()->trigger();
            break;
        case Remove:
            form.RemoveKeptAction()->trigger();
            break;
        case Copy:
            form.CopyAction()->trigger();
            break;
        case SavePicture:
            form.SavePictureAction()->trigger();
            break;
        case SaveData:
            form.SaveDataAction()->trigger();
            break;
        case Notice:
        case Smooth:
            form.Button3()->click();
            break;
        }
    });

    // One replot is expected even where nothing in the chart changes. Two would mean that the
    // command draws some state in between.
    QCOMPARE(replots, 1);
    QCOMPARE(box.Text, command == Copy ? kChartCopied : command == Notice ? kFirstPlotHalfSum : QString());
    // Keeping the kept curve again keeps nothing and says so.
    QCOMPARE(int(form.KeptCurves()->Curves().size()), command == Remove ? 0 : 1);
    if (command == Keep)
        QVERIFY(form.RunStatus()->text().startsWith(QStringLiteral("Эта кривая уже оставлена: «")));
    if (command == SavePicture)
        QCOMPARE(FilesIn(folder.path()), QStringList{QStringLiteral("c.png")});
    if (command == SaveData)
        QCOMPARE(FilesIn(folder.path()), (QStringList{QStringLiteral("c.csv"), QStringLiteral("c.datapackage.json")}));
    if (rescales) {
        // ViewHolds passes for an empty graph, so the smoothed curve is first shown to have
        // points.
        QVERIFY(form.Series2()->Count() > 0);
        QVERIFY(ViewHolds(ViewOf(form), form.Series2()->Graph()));
        QVERIFY(ViewHolds(ViewOf(form), form.KeptCurves()->Curves().front().Graph));
    } else {
        QVERIFY(SameView(ViewOf(form), zoomed));
    }
}

void TestWindowKeepSave::ninthKeptCurveSaysSoBelowTheChart()
{
    TForm1& form = *form_;
    form.show();
    Calculate(form, kQuickFields, form.RadioButton3());
    const QString runStatus = form.RunStatus()->text();
    // Start angles 0 to 7 make eight different curves, none with the run's own 1.57. The keep
    // below is therefore a ninth curve and not a repeat of one already there.
    for (int i = 0; i < TKeptCurves::Capacity; ++i) {
        TOrbitInputs other = form.Shown()->LastRun->Inputs;
        other.StartAngle = i;
        form.KeptCurves()->Keep(other, false, form.Series1()->Points());
    }
    QCOMPARE(form.RunStatus()->text(), runStatus);
    // The name is copied out first, because the command removes the oldest curve together with its
    // graph.
    const QString oldest = form.KeptCurves()->Curves().front().Graph->name();

    const TShownBox box = Perform(&form, [&form] { form.KeepAction()->trigger(); });
    QCOMPARE(box.Shown, 0); // a line below the chart, not a box
    QCOMPARE(form.RunStatus()->text(),
             QStringLiteral("Сравнивать можно не больше 8 кривых: убрана самая старая, «%1»").arg(oldest));
    QCOMPARE(int(form.KeptCurves()->Curves().size()), TKeptCurves::Capacity);
}

void TestWindowKeepSave::failedSaveReportsAndChangesNothing_data()
{
    QTest::addColumn<QString>("place"); // %1: a fresh temporary folder

    // The two rows fail in different places: a folder that does not exist, and an existing one in
    // which the system lets no file be created. Both end in the same message.
    QTest::newRow("no such folder") << "%1/missing/chart.png";
    QTest::newRow("proc") << "/proc/kestrova.png";
}

void TestWindowKeepSave::failedSaveReportsAndChangesNothing()
{
    QFETCH(QString, place);
    TForm1& form = *form_;
    form.show();
    Calculate(form, kQuickFields, form.RadioButton3());
    form.KeepShownCurves();
    QTemporaryDir folder;
    // Only a place with a marker goes through arg, since filling in a text that has none makes Qt
    // print a warning.
    ask_.Answer = place.contains(QLatin1String("%1")) ? place.arg(folder.path()) : place;
    const TPoints points = PointsOf(*form.Series1());
    const TView zoomed = ZoomIn(form);
    const QString status = form.RunStatus()->text();
    const QString offeredFolder = form.SaveDialog().Folder();

    const TShownBox box = Perform(&form, [&form] { form.SavePictureAction()->trigger(); });
    QCOMPARE(box.Shown, 1);
    QCOMPARE(box.Icon, QMessageBox::Critical);
    QCOMPARE(box.Text,
             QStringLiteral("Не удалось записать файл «%1»: нет такого файла или папки.").arg(ask_.Answer));
    QVERIFY(!QFileInfo::exists(ask_.Answer));
    // No partly written file may remain, neither in the temporary folder nor, by the next check,
    // beside the target. For the missing folder that next list is empty in any case, so it counts
    // for the other row.
    QCOMPARE(FilesIn(folder.path()), QStringList());
    QCOMPARE(QDir(QFileInfo(ask_.Answer).path()).entryList({QStringLiteral("kestrova*")}), QStringList());
    QVERIFY(PointsOf(*form.Series1()) == points);
    QCOMPARE(int(form.KeptCurves()->Curves().size()), 1);
    QVERIFY(SameView(ViewOf(form), zoomed));
    QCOMPARE(form.RunStatus()->text(), status);
    QCOMPARE(form.SaveDialog().Folder(), offeredFolder);

    // The window goes on working.
    ask_.Answer = folder.filePath(QStringLiteral("chart.png"));
    // The same form now saves to a good place, which shows that the failure left nothing locked or
    // half open.
    QCOMPARE(Perform(&form, [&form] { form.SavePictureAction()->trigger(); }).Shown, 0);
    QCOMPARE(FilesIn(folder.path()), QStringList{QStringLiteral("chart.png")});
    Calculate(form, kQuickFields, form.RadioButton2());
    QVERIFY(form.Series1()->Count() > 0);
}

void TestWindowKeepSave::shortcutsFromAnEditField_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("keptAfter"); // one curve is kept before
    QTest::addColumn<QStringList>("filtersAsked");
    QTest::addColumn<QString>("notice");

    const int ctrl = Qt::ControlModifier;
    const int ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    // One curve is kept before each row: keeping makes two, removing clears the list to none, and
    // saving or copying leaves the one.
    QTest::newRow("Ctrl+D keeps") << int(Qt::Key_D) << ctrl << 2 << QStringList() << QString();
    QTest::newRow("Ctrl+Shift+D removes") << int(Qt::Key_D) << ctrlShift << 0 << QStringList() << QString();
    QTest::newRow("Ctrl+S saves the picture") << int(Qt::Key_S) << ctrl << 1 << PictureFilters() << QString();
    QTest::newRow("Ctrl+Shift+S saves the data") << int(Qt::Key_S) << ctrlShift << 1 << kDataFilters << QString();
    QTest::newRow("Ctrl+Shift+C copies") << int(Qt::Key_C) << ctrlShift << 1 << QStringList() << kChartCopied;
}

void TestWindowKeepSave::shortcutsFromAnEditField()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, keptAfter);
    QFETCH(QStringList, filtersAsked);
    QFETCH(QString, notice);
    TForm1& form = *form_;
    QVERIFY(ShowActive(form));
    Calculate(form, kQuickFields, form.RadioButton3());
    TOrbitInputs other = form.Shown()->LastRun->Inputs; // another curve, kept before
    // An angle of 0 sets this curve apart from the run on show, so that Ctrl+D adds a second one
    // instead of refusing a repeat.
    other.StartAngle = 0.0;
    form.KeptCurves()->Keep(other, false, form.Series1()->Points());
    form.Edit2()->setFocus();
    QCOMPARE(QApplication::focusWidget(), form.Edit2());
    const QString typed = form.Edit2()->text();

    const TShownBox box = Perform(&form, [&form, key, modifiers] {
        QTest::keyClick(form.windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    });
    QCOMPARE(int(form.KeptCurves()->Curves().size()), keptAfter);
    // The answer is left empty, so the dialog counts as cancelled and nothing is written. The
    // recorded filters alone tell which of the two saves was asked for.
    QCOMPARE(ask_.Filters, filtersAsked);
    QCOMPARE(box.Text, notice);
    QCOMPARE(form.Edit2()->text(), typed);
}

void TestWindowKeepSave::aRunBlocksKeepingAndSaving()
{
    TForm1& form = *form_;
    QVERIFY(ShowActive(form));
    Calculate(form, kQuickFields, form.RadioButton3());
    form.KeepShownCurves();
    SetFields(form, kSlowFields);
    // A plain click returns with the slow run still going, which the rest of the test needs.
    form.Button1()->click();
    QVERIFY(form.IsRunning());
    form.Chart1()->setFocus();

    QList<bool> enabled;
    QMenu* menu = form.ChartExplorer()->MakeContextMenu();
    // Skips copying the data, showing everything and the separator, so the list starts at the
    // command for keeping.
    for (QAction* action : menu->actions().mid(3))
        enabled << action->isEnabled();
    delete menu;
    // The keys are pressed while the run goes on, and the run is stopped inside the same call, so
    // any box they raise would be reported.
    const TShownBox box = Perform(&form, [&form] {
        for (const QKeyCombination keys : {Qt::CTRL | Qt::Key_D, Qt::CTRL | Qt::Key_S, Qt::CTRL | Qt::SHIFT | Qt::Key_S,
                                           Qt::CTRL | Qt::SHIFT | Qt::Key_C})
            QTest::keyClick(form.windowHandle(), keys.key(), keys.keyboardModifiers());
        form.StopRun();
    });

    // Only removing, the series window, the four switches, the chart's window and the help stay.
    QCOMPARE(enabled, (QList<bool>{false, true, false, false, false, true, true, true, true, true, true, true}));
    QCOMPARE(box.Shown, 0);
    QCOMPARE(ask_.Asked, 0);
    QCOMPARE(int(form.KeptCurves()->Curves().size()), 1);
    // Removing needs no run's inputs.
    QTest::keyClick(form.windowHandle(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(int(form.KeptCurves()->Curves().size()), 0);
    // Given back with the form.
    QVERIFY(!form.IsRunning());
    for (QAction* action : {form.KeepAction(), form.SavePictureAction(), form.SaveDataAction(), form.CopyAction()})
        QVERIFY(action->isEnabled());
}

void TestWindowKeepSave::chartMenuListsTheCommands()
{
    QMenu* menu = form_->ChartExplorer()->MakeContextMenu();
    QStringList entries;
    for (QAction* action : menu->actions()) {
        QString entry = action->isSeparator() ? QStringLiteral("---") : action->text();
        // The shortcut is added only if the menu itself would show it. The portable form keeps the
        // text the same on every platform and in every language.
        if (!action->shortcut().isEmpty() && action->isShortcutVisibleInContextMenu())
            entry += QLatin1Char('\t') + action->shortcut().toString(QKeySequence::PortableText);
        entries << entry;
    }
    // The menu belongs to the caller. It is deleted before the comparison because a failed
    // QCOMPARE leaves the function at once.
    delete menu;
    QCOMPARE(entries, (QStringList{"Копировать данные", "Показать всё", "---", "Оставить для сравнения\tCtrl+D",
                                   "Убрать сравнения\tCtrl+Shift+D", "Сохранить рисунок…\tCtrl+S",
                                   "Сохранить данные…\tCtrl+Shift+S", "Сохр. в буфер\tCtrl+Shift+C",
                                   "Серия расчётов…\tCtrl+R", "Погрешность шага\tF7", "Проверка оценки\tShift+F7",
                                   "Эталон (физика)\tF8", "Уточнённая кривая\tShift+F8",
                                   "График в отдельном окне\tF9", "Справка\tF1"}));
}

// Eight kept curves and their legend, saved as PNG and SVG: the SVG drawn
// by a reader outside Qt at the PNG's size differs from it by less than 2 %
// of full scale on average.
void TestWindowKeepSave::savedSvgDrawsAsThePng()
{
    TForm1& form = *form_;
    form.show();
    for (int i = 0; i < 8; ++i) {
        // The steps run from 100 to 240 s by twenties, so the eight runs differ and none is
        // refused as already kept.
        Calculate(form, {"0.005", QString::number(100 + 20 * i), "1.57", "0.0"}, form.RadioButton3());
        form.KeepShownCurves();
    }
    QCOMPARE(int(form.KeptCurves()->Curves().size()), 8);
    QTemporaryDir folder;
    for (const char* name : {"chart.png", "chart.svg"}) {
        ask_.Answer = folder.filePath(QLatin1String(name));
        form.SavePictureAction()->trigger();
    }
    const QImage png(folder.filePath(QStringLiteral("chart.png")));
    QVERIFY(!png.isNull());
    const QString drawn = folder.filePath(QStringLiteral("drawn.png"));
    QProcess rsvg;
    // The drawing is forced to the size of the PNG, since the comparison needs two pictures of
    // equal size. If the program is not installed, the wait fails and so does the test.
    rsvg.start(QStringLiteral("rsvg-convert"), {QStringLiteral("-w"), QString::number(png.width()), QStringLiteral("-h"),
                                                QString::number(png.height()), QStringLiteral("-o"), drawn,
                                                folder.filePath(QStringLiteral("chart.svg"))});
    QVERIFY(rsvg.waitForFinished(30000) && rsvg.exitCode() == 0);

    // ImageMagick prints "ABSOLUTE (SHARE)", the share of full scale.
    QProcess compare;
    compare.start(QStringLiteral("compare"), {QStringLiteral("-metric"), QStringLiteral("MAE"),
                                              folder.filePath(QStringLiteral("chart.png")), drawn,
                                              QStringLiteral("null:")});
    // The exit code is not checked here, because the comparison program also returns a non-zero
    // one when the pictures merely differ. The measure is read from its error stream.
    QVERIFY(compare.waitForFinished(30000));
    const QString metric = QString::fromUtf8(compare.readAllStandardError());
    // From a text such as "812.4 (0.0124)" this takes 0.0124, the share that the limit of 0.02
    // applies to.
    const QRegularExpressionMatch share = QRegularExpression(QStringLiteral("\\(([0-9.e-]+)\\)")).match(metric);
    QVERIFY2(share.hasMatch(), qPrintable(metric));
    QVERIFY2(share.captured(1).toDouble() < 0.02, qPrintable(metric));
}

QTEST_MAIN(TestWindowKeepSave)
#include "window_keep_save_test.moc"
