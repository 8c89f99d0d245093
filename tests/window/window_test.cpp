// The window: its start-up state, the four commands in every situation the
// program can be in, the conversion of the fields and the message boxes.

#include "orbit/point_series.h"
#include "orbit/run.h"
#include "orbit/smoothing.h"
#include "tests/support/window_test_support.h"
#include "text/point_text.h"
#include "window/Unit1.h"
#include "window/chart.h"
#include "window/chart_explorer.h"
#include "window/error_report.h"
#include "window/run_frame.h"
#include "window/run_progress.h"
#include "window/run_status.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

Q_DECLARE_METATYPE(TOrbitInputs)

namespace {

// The two refusals tell different states apart: the first when the last run does not allow
// smoothing, the second when it does but Series1 holds no points.
const QString kFirstPlotHalfSum = QStringLiteral("Сначала постройте полусумму апсид!");
const QString kPlotNewHalfSum = QStringLiteral("Постройте новую полусумму апсид!");
const QString kChartCopied = QStringLiteral("Диаграмма скопирована в буфер");

// A step of 100 s: a whole run in a few milliseconds, with apsides found.
const QStringList kQuickFields{"0.005", "100", "1.57", "0.0"};

// The counterpart of kQuickFields: the default inputs with the step alone changed to 100. The two
// have to change together, or the form and the core would calculate different runs.
TOrbitInputs QuickInputs(TPlotMode mode)
{
    TOrbitInputs inputs = DefaultInputs(mode);
    inputs.Step = 100.0;
    return inputs;
}

// A step of 0.05 s: a run of some fifteen seconds, its first apsides
// found within a fraction of one.
const QStringList kSlowFields{"0.005", "0.05", "1.57", "0.0"};

struct TCoreRun {
    TPoints Points;
    bool SmoothingAllowed;
};

// Calculates without a window. The returned flag says whether a smoothing may follow, the same
// answer that the form puts in SmoothingAllowed.
TCoreRun CoreRun(const TOrbitInputs& inputs)
{
    TMemorySeries series;
    const bool allowed = RunCalculation(inputs, series);
    return {PointsOf(series), allowed};
}

// The first `count` points of the whole run of `inputs`, found by the run
// on this thread (stopped once it has more, to save the rest of it).
TPoints FirstCorePoints(const TOrbitInputs& inputs, int count)
{
    TMemorySeries series;
    // The function given to the run decides whether it goes on. With a count of 5 it answers no
    // once a sixth point is there, and the list is then cut back to five.
    RunCalculation(inputs, series, [&series, count](double) { return series.Count() <= count; });
    TPoints points = PointsOf(series);
    // The smaller of the two sizes is taken because resize would otherwise pad a short list with
    // points at zero.
    points.resize(std::min(points.size(), std::size_t(count)));
    return points;
}

// Closes and counts the message boxes that show while it lives.
class TBoxCounter {
public:
    TBoxCounter()
    {
        // An interval of 0 fires whenever the event loop has nothing else to do. A modal box runs
        // a loop of its own, so the timer reaches it there and closes it, and the command that
        // showed it can return.
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                // The text is taken before the box is closed. A box that shows twice is listed
                // twice, so the tests can compare count and order at once.
                Texts << box->text();
                box->done(0);
            }
        });
        timer_.start();
    }

    QStringList Texts;

private:
    QTimer timer_;
};

// A user's click in the middle of `control`, through the window as the
// platform delivers it.
void ClickOn(QWidget* control)
{
    // The click goes to the window at the control's place and not to the control itself, so a
    // disabled control or one that is covered reacts as it would to a user. The window has to be
    // shown first, or it has no handle.
    QWidget* window = control->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      control->mapTo(window, control->rect().center()));
}

// The situations of the program between two commands.
enum TSituation {
    StartUp,
    HalfSumRun,             // points found, smoothing allowed
    HalfSumRunWithoutApsis, // the orbit escapes: no point, smoothing allowed
    RadiusRun,
    AxisMinusHalfSumRun,
    FaultedRun,             // an arithmetic fault part-way: points kept
    FailedConversion,       // after a half-sum run
    AfterSmoothing,
};

// Brings the form into `situation` with the commands a user would give.
void Reach(TForm1& form, TSituation situation)
{
    if (situation == StartUp)
        return;
    // All other situations begin with the quick inputs and the half-sum mode of a new form. The
    // cases below change one thing each.
    SetFields(form, kQuickFields);
    switch (situation) {
    case HalfSumRunWithoutApsis:
        // An added velocity of 5000 lets the orbit escape. The run ends well and allows smoothing,
        // yet leaves no point.
        form.Edit4()->setText("5000");
        break;
    case RadiusRun:
        form.RadioButton2()->setChecked(true);
        break;
    case AxisMinusHalfSumRun:
        form.RadioButton1()->setChecked(true);
        break;
    case FaultedRun:
        form.Edit1()->setText("0.9");
        break;
    default:
        break;
    }
    Press(form.Button1());
    // A good run comes first, so this situation shows that a refused field also takes away the
    // earlier points and the permission to smooth.
    if (situation == FailedConversion) {
        form.Edit2()->setText("abc");
        Press(form.Button1());
    }
    if (situation == AfterSmoothing)
        Press(form.Button3());
}

// What a command should leave in a series: the points from before, nothing, a new half-sum run, or
// the smoothing of the raw points.
enum TAfter { Kept, Emptied, FreshRun, Smoothed };

// The command buttons by number: 1 Calculate, 2 Exit, 3 evolution, 4 copy.
QPushButton* CommandButton(TForm1& form, int button)
{
    QPushButton* const buttons[] = {form.Button1(), form.Button2(), form.Button3(), form.Button4()};
    // The numbers start at 1, so the index is one less. A number outside 1 to 4 would read past
    // the array.
    return buttons[button - 1];
}

// What a Calculate or a smoothing then works on: `fields` (none: the form's
// own), and `rawPoints` raw points in Series1, which allow the smoothing.
void Prepare(TForm1& form, const QStringList& fields, int rawPoints)
{
    if (!fields.isEmpty())
        SetFields(form, fields);
    std::vector<TChartPoint> raw;
    // Three points would lie at 0.25, 0.5 and 0.75 days, all at one height. The tests need their
    // number, not a lifelike curve.
    for (int i = 0; i < rawPoints; ++i)
        raw.push_back({0.25 * (i + 1), 26656000.0});
    form.Document().SetCurves(raw, {});
    // The flag is set by hand because no run has taken place. Without it the smoothing would
    // answer with its notice and never reach the error under test.
    SmoothingAllowed = rawPoints > 0;
}

} // namespace

// Lets the enums travel through the data tables. The macro has to stand at global scope.
Q_DECLARE_METATYPE(TSituation)
Q_DECLARE_METATYPE(TAfter)

class TestWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startUpState();
    void controls_data();
    void controls();
    void captionsFitTheirControls();
    void tabOrder_data();
    void tabOrder();

    void calculateMatchesCore_data();
    void calculateMatchesCore();
    void calculateAtDefaults_data();
    void calculateAtDefaults();
    void commands_data();
    void commands();
    void conversion_data();
    void conversion();
    void systemSeparator_data();
    void systemSeparator();
    void systemGroupSeparator();

    void errorReportText_data();
    void errorReportText();
    void errorBox_data();
    void errorBox();
    void failedCalculateLeavesWindowUsable();

    void busyLooksAndProgress_data();
    void busyLooksAndProgress();
    void progressShowsAfterItsDelay();
    void newResultShownWholeAfterZoom_data();
    void newResultShownWholeAfterZoom();
    void chartWritesWithTheFormSeparator_data();
    void chartWritesWithTheFormSeparator();

    void stopKeepsTheFirstPoints_data();
    void stopKeepsTheFirstPoints();
    void inputDuringARunIsDropped_data();
    void inputDuringARunIsDropped();
    void statusAfterACalculate_data();
    void statusAfterACalculate();
    void statusOfARadiusRunWithoutASampleInstant();
    void enterPressesAFocusedButton_data();
    void enterPressesAFocusedButton();
    void keysForTheButtons_data();
    void keysForTheButtons();
    void zoomDuringARunHolds();

    void exitEndsTheMessageLoop_data();
    void exitEndsTheMessageLoop();

private:
    std::unique_ptr<TForm1> form_;
    // Begins as true, the opposite of what is expected, so that the check in startUpState fails if
    // nothing was recorded.
    bool smoothingAllowedAtStartUp_ = true;
};

void TestWindow::initTestCase()
{
    // Before any test can have run a command, whichever tests are chosen.
    smoothingAllowedAtStartUp_ = SmoothingAllowed;
}

void TestWindow::init()
{
    form_ = std::make_unique<TForm1>(QStringLiteral("."));
    // The clipboard outlives a test. A picture copied by an earlier one would otherwise be taken
    // for the work of this one.
    QGuiApplication::clipboard()->clear();
}

void TestWindow::cleanup()
{
    form_.reset();
    // The flag is global, so destroying the form does not reset it.
    SmoothingAllowed = false;
}

void TestWindow::startUpState()
{
    // The value recorded before the first test is checked, since cleanup has set the flag to false
    // by now whatever it began as.
    QCOMPARE(smoothingAllowedAtStartUp_, false);
    TForm1& form = *form_;
    QCOMPARE(form.objectName(), QStringLiteral("Form1"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Kestrova"));
    QCOMPARE(form.Series1()->Count(), 0);
    QCOMPARE(form.Series2()->Count(), 0);
    QVERIFY(!form.RadioButton1()->isChecked());
    QVERIFY(!form.RadioButton2()->isChecked());
    QVERIFY(form.RadioButton3()->isChecked());
    QVERIFY(form.CheckBox1()->isChecked());
    QCOMPARE(form.Edit1()->text(), QStringLiteral("0.005"));
    QCOMPARE(form.Edit2()->text(), QStringLiteral("2"));
    QCOMPARE(form.Edit3()->text(), QStringLiteral("1.57"));
    QCOMPARE(form.Edit4()->text(), QStringLiteral("0.0"));

    QCOMPARE(form.palette().color(QPalette::Window), QColor(0, 255, 255));
    QVERIFY(form.autoFillBackground());
    // This is the family the form asks for, which need not be the font the system finds for it.
    QCOMPARE(form.font().families().value(0), QStringLiteral("MS Sans Serif"));
    QCOMPARE(form.font().pixelSize(), 11);
    QVERIFY(!form.font().bold());

    // Offscreen there is no frame: the client area gets the outer geometry.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.frameGeometry(), QRect(130, 110, 813, 573));
    QVERIFY(form.rect().contains(form.Chart1()->geometry()));

    // The radio buttons share one exclusive group.
    form.RadioButton1()->click();
    // The first click has to clear RadioButton3, which is checked at the start. The second has to
    // clear this one in turn.
    QVERIFY(form.RadioButton1()->isChecked());
    QVERIFY(!form.RadioButton2()->isChecked());
    QVERIFY(!form.RadioButton3()->isChecked());
    form.RadioButton2()->click();
    QVERIFY(!form.RadioButton1()->isChecked());
    QVERIFY(form.RadioButton2()->isChecked());
}

void TestWindow::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<int>("pixelSize");

    // Turns plain literals into the types of the columns. The captions go through UTF-8 because
    // they are Cyrillic, while the names and class names are plain Latin.
    const auto row = [](const char* name, const char* kind, QRect geometry, const char* text, bool bold,
                        int pixelSize) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(kind) << geometry
                            << QString::fromUtf8(text) << bold << pixelSize;
    };
    // The size 777 by 425 is also the size of the copied picture that the commands test expects.
    row("Chart1", "QCustomPlot", {16, 104, 777, 425}, "", false, 11);
    row("Edit1", "QLineEdit", {16, 24, 89, 21}, "0.005", false, 11);
    row("Edit2", "QLineEdit", {168, 24, 73, 21}, "2", false, 11);
    row("Edit3", "QLineEdit", {352, 24, 81, 21}, "1.57", false, 11);
    row("Button1", "QPushButton", {528, 16, 129, 33}, "РАССЧИТАТЬ!", true, 13);
    row("Button2", "QPushButton", {680, 16, 113, 33}, "ВЫЙТИ", true, 13);
    row("RadioButton1", "QRadioButton", {16, 48, 185, 17}, "Полуось минус полусумма", true, 11);
    row("RadioButton2", "QRadioButton", {16, 64, 169, 17}, "Полуось минус апсиды", true, 11);
    row("CheckBox1", "QCheckBox", {208, 80, 113, 17}, "Снос включён", true, 11);
    row("Edit4", "QLineEdit", {352, 72, 81, 21}, "0.0", false, 11);
    row("RadioButton3", "QRadioButton", {16, 80, 137, 17}, "Полусумма апсид", true, 11);
    row("Button3", "QPushButton", {528, 56, 129, 33}, "Эволюция полуоси", true, 11);
    row("Button4", "QPushButton", {680, 56, 113, 33}, "Сохр. в буфер", true, 11);
    row("Label1", "QLabel", {16, 8, 97, 13}, "Эксцентриситет", true, 11);
    row("Label2", "QLabel", {160, 8, 124, 13}, "Шаг интегрирования", true, 11);
    row("Label3", "QLabel", {248, 32, 22, 13}, "сек", true, 11);
    row("Label4", "QLabel", {344, 8, 95, 13}, "Стартовый угол", true, 11);
    row("Label5", "QLabel", {440, 32, 22, 13}, "рад", true, 11);
    row("Label6", "QLabel", {328, 56, 175, 13}, "Стартовая добавка скорости", true, 11);
    row("Label7", "QLabel", {440, 80, 23, 13}, "м/с", true, 11);
}

void TestWindow::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(bool, bold);
    QFETCH(int, pixelSize);

    const QList<QWidget*> named = form_->findChildren<QWidget*>(name);
    // Exactly one widget may carry the name, or the checks below would look at whichever came
    // first.
    QCOMPARE(named.size(), 1);
    QWidget* control = named.front();
    // A direct child has its geometry in the form's own coordinates, which is what the table
    // gives.
    QCOMPARE(control->parentWidget(), form_.get());
    // The class name has to match exactly, so replacing a control with a derived class that has
    // its own meta-object shows here.
    QCOMPARE(QByteArray(control->metaObject()->className()), kind.toLatin1());
    QCOMPARE(control->geometry(), geometry);
    QCOMPARE(control->font().bold(), bold);
    QCOMPARE(control->font().pixelSize(), pixelSize);
    QCOMPARE(control->font().families(), form_->font().families());
    // Stays null for the chart, which has no caption. Qt treats a null and an empty string as
    // equal, so its row passes.
    QString shown;
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        shown = edit->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        shown = button->text();
    else if (auto* label = qobject_cast<QLabel*>(control))
        shown = label->text();
    QCOMPARE(shown, text);
    if (qobject_cast<QLabel*>(control))
        QCOMPARE(control->focusPolicy(), Qt::NoFocus);
}

void TestWindow::captionsFitTheirControls()
{
    // A stand-in font wider than the design's clips captions.
    for (QWidget* control : form_->findChildren<QWidget*>()) {
        if (qobject_cast<QLabel*>(control) || qobject_cast<QAbstractButton*>(control))
            QVERIFY2(control->sizeHint().width() <= control->width(), qPrintable(control->objectName()));
    }
}

void TestWindow::tabOrder_data()
{
    QTest::addColumn<QString>("checked");
    QTest::addColumn<QStringList>("order");

    // Tab reaches a group of radio buttons through its checked button alone, so one of the three
    // appears in each order, at the place of the checked one.
    QTest::newRow("start-up: RadioButton3 checked")
        << "RadioButton3"
        << QStringList{"Edit1", "Edit2", "Edit3", "Button1", "Button2", "CheckBox1", "Edit4", "RadioButton3",
                       "Button3", "Button4", "Chart1"};
    QTest::newRow("RadioButton1 checked")
        << "RadioButton1"
        << QStringList{"Edit1", "Edit2", "Edit3", "Button1", "Button2", "RadioButton1", "CheckBox1", "Edit4",
                       "Button3", "Button4", "Chart1"};
    QTest::newRow("RadioButton2 checked")
        << "RadioButton2"
        << QStringList{"Edit1", "Edit2", "Edit3", "Button1", "Button2", "RadioButton2", "CheckBox1", "Edit4",
                       "Button3", "Button4", "Chart1"};
}

void TestWindow::tabOrder()
{
    QFETCH(QString, checked);
    QFETCH(QStringList, order);

    TForm1& form = *form_;
    form.findChild<QRadioButton*>(checked)->setChecked(true);
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // The chart is last in the order. Starting there makes the first Tab wrap round to Edit1, so a
    // full circle is tested.
    form.Chart1()->setFocus(Qt::OtherFocusReason);
    QCOMPARE(QApplication::focusWidget(), form.Chart1());

    QStringList visited;
    for (int i = 0; i < order.size(); ++i) {
        // The key is sent to whatever holds the focus now, so a control that kept the Tab for
        // itself would show as a repeated name.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, order);
}

void TestWindow::calculateMatchesCore_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("radio");
    QTest::addColumn<bool>("drift");
    QTest::addColumn<TOrbitInputs>("inputs");

    QTest::newRow("half-sum") << "." << kQuickFields << "RadioButton3" << true << QuickInputs(pmHalfSumOfApsides);
    QTest::newRow("axis minus half-sum")
        << "." << kQuickFields << "RadioButton1" << true << QuickInputs(pmAxisMinusHalfSum);
    QTest::newRow("axis minus radius")
        << "." << kQuickFields << "RadioButton2" << true << QuickInputs(pmAxisMinusRadius);

    // From here on each row changes one thing against the first ones, so a field wired to the
    // wrong input shows in the row that bears its name.
    TOrbitInputs driftOff = QuickInputs(pmHalfSumOfApsides);
    driftOff.DriftOn = false;
    QTest::newRow("drift off") << "." << kQuickFields << "RadioButton3" << false << driftOff;

    TOrbitInputs angle = QuickInputs(pmAxisMinusRadius);
    angle.StartAngle = 0.0;
    QTest::newRow("start angle 0")
        << "." << QStringList{"0.005", "100", "0", "0.0"} << "RadioButton2" << true << angle;

    TOrbitInputs negative = QuickInputs(pmHalfSumOfApsides);
    negative.Eccentricity = -0.005;
    QTest::newRow("negative eccentricity")
        << "." << QStringList{"-0.005", "100", "1.57", "0.0"} << "RadioButton3" << true << negative;

    TOrbitInputs increment = QuickInputs(pmAxisMinusHalfSum);
    increment.VelocityIncrement = 12.5;
    QTest::newRow("velocity increment")
        << "." << QStringList{"0.005", "100", "1.57", "12.5"} << "RadioButton1" << true << increment;

    TOrbitInputs escape = QuickInputs(pmHalfSumOfApsides);
    escape.VelocityIncrement = 5000.0;
    QTest::newRow("escape: no apsis")
        << "." << QStringList{"0.005", "100", "1.57", "5000"} << "RadioButton3" << true << escape;

    TOrbitInputs comma = QuickInputs(pmHalfSumOfApsides);
    // With a fraction in the step as well, a comma that was ignored or misread would give another
    // run instead of the same points.
    comma.Step = 2.5;
    QTest::newRow("comma separator")
        << "," << QStringList{"0,005", "2,5", "1,57", "0,0"} << "RadioButton3" << true << comma;
}

void TestWindow::calculateMatchesCore()
{
    QFETCH(QString, separator);
    QFETCH(QStringList, fields);
    QFETCH(QString, radio);
    QFETCH(bool, drift);
    QFETCH(TOrbitInputs, inputs);

    // The separator is given at construction, so this test makes its own form and leaves the
    // common one alone.
    TForm1 form(separator);
    SetFields(form, fields);
    form.findChild<QRadioButton*>(radio)->setChecked(true);
    form.CheckBox1()->setChecked(drift);
    // A stale point in each series must not survive into the new result.
    Fill(*form.Series1(), {{0.1, 1.0}});
    Fill(*form.Series2(), {{0.2, 2.0}});

    const TShownBox box = Press(form.Button1());
    const TCoreRun expected = CoreRun(inputs);

    QCOMPARE(box.Shown, 0);
    QCOMPARE(form.Series1()->Count(), int(expected.Points.size()));
    // The two runs do the same arithmetic in the same order, so the points are compared exactly
    // and without a tolerance.
    QVERIFY(PointsOf(*form.Series1()) == expected.Points);
    QCOMPARE(form.Series2()->Count(), 0);
    QCOMPARE(SmoothingAllowed, expected.SmoothingAllowed);
    // The form keeps the run's record: what it was given and what it found.
    QVERIFY((form.Shown()->LastRun != nullptr));
    // The inputs are compared one by one, so a failure names the field that was read wrongly.
    QCOMPARE(form.Shown()->LastRun->Inputs.Eccentricity, inputs.Eccentricity);
    QCOMPARE(form.Shown()->LastRun->Inputs.Step, inputs.Step);
    QCOMPARE(form.Shown()->LastRun->Inputs.StartAngle, inputs.StartAngle);
    QCOMPARE(form.Shown()->LastRun->Inputs.VelocityIncrement, inputs.VelocityIncrement);
    QCOMPARE(form.Shown()->LastRun->Inputs.DriftOn, inputs.DriftOn);
    QCOMPARE(form.Shown()->LastRun->Inputs.Mode, inputs.Mode);
    QCOMPARE(int(form.Shown()->LastRun->Points.size()), int(expected.Points.size()));
    // The chart shows what came out.
    if (!expected.Points.empty()) {
        // The axis runs exactly from the first point to the last, with no margin. The escaping
        // orbit gives no points and has no such ends, hence the condition.
        QCOMPARE(form.Chart1()->xAxis->range().lower, expected.Points.front().first);
        QCOMPARE(form.Chart1()->xAxis->range().upper, expected.Points.back().first);
    }
}

void TestWindow::calculateAtDefaults_data()
{
    QTest::addColumn<QString>("radio");
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("smoothingAllowed");
    QTest::addColumn<QString>("evolutionNotice");
    QTest::addColumn<int>("smoothedPoints");

    // The smoothed curve has two points fewer than the raw one, 107 for 109. The radius run finds
    // many more points but does not allow the smoothing.
    QTest::newRow("half-sum of apsides") << "RadioButton3" << 109 << true << "" << 107;
    QTest::newRow("axis minus radius") << "RadioButton2" << 2358 << false << kFirstPlotHalfSum << 0;
}

void TestWindow::calculateAtDefaults()
{
    QFETCH(QString, radio);
    QFETCH(int, points);
    QFETCH(bool, smoothingAllowed);
    QFETCH(QString, evolutionNotice);
    QFETCH(int, smoothedPoints);

    TForm1& form = *form_;
    form.findChild<QRadioButton*>(radio)->setChecked(true);
    const TShownBox calculated = Press(form.Button1());
    QCOMPARE(calculated.Shown, 0);
    QCOMPARE(form.Series1()->Count(), points);
    QCOMPARE(SmoothingAllowed, smoothingAllowed);

    const TShownBox evolution = Press(form.Button3());
    QCOMPARE(evolution.Text, evolutionNotice);
    QCOMPARE(form.Series2()->Count(), smoothedPoints);
    // A smoothing that works moves the result to Series2 and empties Series1. A refused one leaves
    // the raw points where they were.
    QCOMPARE(form.Series1()->Count(), smoothedPoints > 0 ? 0 : points);
    // The permission outlasts the smoothing. Pressing the button again then gives the notice about
    // a new half-sum, since no raw points are left.
    QCOMPARE(SmoothingAllowed, smoothingAllowed);
}

void TestWindow::commands_data()
{
    QTest::addColumn<TSituation>("situation");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<TAfter>("series1");
    QTest::addColumn<TAfter>("series2");
    QTest::addColumn<bool>("smoothingAllowed");

    struct TRow {
        const char* name;
        TSituation situation;
        bool smoothingAllowed; // in the situation
        // An empty text means that the smoothing works in this situation, and the row for it is
        // built from that.
        QString evolutionNotice;
    };
    const TRow situations[] = {
        {"start-up", StartUp, false, kFirstPlotHalfSum},
        {"half-sum run", HalfSumRun, true, QString()},
        {"half-sum run without apsis", HalfSumRunWithoutApsis, true, kPlotNewHalfSum},
        {"radius run", RadiusRun, false, kFirstPlotHalfSum},
        {"axis minus half-sum run", AxisMinusHalfSumRun, false, kFirstPlotHalfSum},
        {"run ended by a fault", FaultedRun, false, kFirstPlotHalfSum},
        {"failed conversion", FailedConversion, false, kFirstPlotHalfSum},
        {"after a smoothing", AfterSmoothing, true, kPlotNewHalfSum},
    };
    // Eight situations with four commands each make 32 rows. The expected state follows from the
    // command, except where smoothing depends on what came before.
    for (const TRow& s : situations) {
        const QByteArray name(s.name);
        // A Calculate expects the same result from every situation, because the test fills in the
        // quick inputs and the half-sum mode before it.
        QTest::newRow((name + ": calculate").constData()) << s.situation << 1 << QString() << FreshRun << Emptied << true;
        const bool smooths = s.evolutionNotice.isEmpty();
        QTest::newRow((name + ": evolution").constData()) << s.situation << 3 << s.evolutionNotice
                                            << (smooths ? Emptied : Kept) << (smooths ? Smoothed : Kept)
                                            << s.smoothingAllowed;
        QTest::newRow((name + ": copy").constData()) << s.situation << 4 << kChartCopied << Kept << Kept << s.smoothingAllowed;
        // Exit empties both series but leaves the permission to smooth as it was.
        QTest::newRow((name + ": exit").constData()) << s.situation << 2 << QString() << Emptied << Emptied
                                       << s.smoothingAllowed;
    }
}

void TestWindow::commands()
{
    QFETCH(TSituation, situation);
    QFETCH(int, button);
    QFETCH(QString, notice);
    QFETCH(TAfter, series1);
    QFETCH(TAfter, series2);
    QFETCH(bool, smoothingAllowed);

    TForm1& form = *form_;
    Reach(form, situation);
    // The points are copied before the command. They are what a kept series is compared with, and
    // what the expected smoothing is made from.
    const TPoints before1 = PointsOf(*form.Series1());
    const TPoints before2 = PointsOf(*form.Series2());
    // Reaching the situation is over, so a picture found later can only come from the command
    // itself.
    QGuiApplication::clipboard()->clear();

    // The situation may have left "abc" or an escaping orbit in the fields, and another mode
    // checked. Setting them anew lets one expected run serve all the rows.
    if (button == 1) {
        SetFields(form, kQuickFields);
        form.RadioButton3()->setChecked(true);
    }
    // Lets replots still waiting from the preparation happen now, before they would be counted as
    // the command's own.
    QCoreApplication::processEvents();
    int replots = 0;
    connect(form.Chart1(), &QCustomPlot::afterReplot, [&replots] { ++replots; });
    int runs = 0;
    connect(&form, &TForm1::RunStarted, [&runs] { ++runs; });
    const TShownBox box = Press(CommandButton(form, button));
    // Brings out a replot the command may have queued, so that a second one is counted and not
    // missed.
    QCoreApplication::processEvents();

    // Every command ends with the chart replotted, once; a started run also
    // shows the emptied chart at once, before its points come.
    QCOMPARE(replots, 1 + runs);
    QCOMPARE(box.Shown, notice.isEmpty() ? 0 : 1);
    if (!notice.isEmpty()) {
        QCOMPARE(box.Text, notice);
        QCOMPARE(box.Icon, QMessageBox::NoIcon);
        QCOMPARE(box.Caption, QCoreApplication::applicationName());
        QCOMPARE(box.Buttons, QStringList{"OK"});
        QVERIFY(box.ButtonWithoutIcon);
        QVERIFY(box.CentredOnScreen);
    }
    QCOMPARE(SmoothingAllowed, smoothingAllowed);

    // Starting from the old points covers the series that should be kept, and each condition below
    // replaces them where the command changes something.
    TPoints expected1 = before1;
    TPoints expected2 = before2;
    if (series1 == Emptied)
        expected1.clear();
    if (series2 == Emptied)
        expected2.clear();
    if (series1 == FreshRun)
        expected1 = CoreRun(QuickInputs(pmHalfSumOfApsides)).Points;
    if (series2 == Smoothed) {
        TMemorySeries raw;
        TMemorySeries smoothed;
        // The raw points from before the command are used, since a successful smoothing has
        // emptied Series1 by now.
        Fill(raw, before1);
        std::vector<double> smoothX;
        std::vector<double> smoothY;
        SmoothApsisSeries(raw, smoothed, smoothX, smoothY);
        expected2 = PointsOf(smoothed);
        // Without this, a smoothing that gave nothing on both sides would pass as equal.
        QVERIFY(!expected2.empty());
    }
    QVERIFY(PointsOf(*form.Series1()) == expected1);
    QVERIFY(PointsOf(*form.Series2()) == expected2);

    if (button == 4) {
        // The picture shows what the series hold: red raw points, the green curve.
        const QImage picture = QGuiApplication::clipboard()->image();
        QCOMPARE(picture.size(), QSize(777, 425));
        // Each colour is required when its series had points and forbidden when it had none, so a
        // picture of an older state fails either way.
        QCOMPARE(PixelsOf(picture, QColor(255, 0, 0)) > 0, !before1.empty());
        QCOMPARE(PixelsOf(picture, QColor(0, 128, 0)) > 0, !before2.empty());
    }
}

void TestWindow::conversion_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("error");

    // Every conversion passed: e = 1 then fails in the start speed, a step of
    // 0 in the run's refusal, both before the first step.
    const QString passed = QStringLiteral("Floating point division by zero.");
    // The message is extended by the full stop that the error box adds to a text ending in a
    // letter.
    const QString stepRefused = QString::fromUtf8(StepNotPositiveMessage) + '.';
    // The text is quoted exactly as typed, with its spaces, so the rows give it in the same form
    // as the field.
    const auto refused = [](const char* text) {
        return QStringLiteral("'%1' is not a valid floating point value.").arg(QString::fromUtf8(text));
    };

    QTest::newRow("letters in the step") << "." << QStringList{"0.005", "abc", "1.57", "0.0"} << refused("abc");
    // An eccentricity of 1 is a quick way to show that all fields were read: the error then comes
    // from the start speed, and no run is needed.
    QTest::newRow("spaces around the step") << "." << QStringList{"1", " 2 ", "1.57", "0.0"} << passed;
    QTest::newRow("step in exponent form") << "." << QStringList{"1", "1e0", "1.57", "0.0"} << passed;
    QTest::newRow("defaults under a point") << "." << QStringList{"0.005", "0", "1.57", "0.0"} << stepRefused;
    QTest::newRow("comma under a point") << "." << QStringList{"1", "2,5", "1.57", "0.0"} << refused("2,5");
    QTest::newRow("empty text") << "." << QStringList{"1", "", "1.57", "0.0"} << refused("");
    QTest::newRow("text kept as typed") << "." << QStringList{"1", " 2,5 ", "1.57", "0.0"} << refused(" 2,5 ");
    QTest::newRow("Cyrillic text") << "." << QStringList{"1", "два", "1.57", "0.0"} << refused("два");
    // With four bad fields the message names the first one. This and the next rows show that the
    // fields are read from Edit1 to Edit4 and that reading stops at the first failure.
    QTest::newRow("Edit1 first") << "." << QStringList{"a", "b", "c", "d"} << refused("a");
    QTest::newRow("Edit2 before Edit3") << "." << QStringList{"1", "b", "c", "d"} << refused("b");
    QTest::newRow("Edit3 before Edit4") << "." << QStringList{"1", "2", "c", "d"} << refused("c");
    // The start geometry is worked out after Edit3 and before Edit4, so e = -1 fails although
    // Edit4 is unreadable too.
    QTest::newRow("start geometry before Edit4")
        << "." << QStringList{"-1", "2", "1.57", "d"} << QStringLiteral("Invalid floating point operation.");
    // At e = 1 the failure lies in the start speed, which comes after Edit4, so here the
    // unreadable field is reported first.
    QTest::newRow("Edit4 before the start speed") << "." << QStringList{"1", "2", "1.57", "d"} << refused("d");

    QTest::newRow("comma: 2,5 accepted") << "," << QStringList{"1", "2,5", "1,57", "0,0"} << passed;
    // A field with nothing but the separator counts as 0 and is not refused.
    QTest::newRow("comma: lone separators read 0") << "," << QStringList{"1", "2", ",", ","} << passed;
    QTest::newRow("comma: default eccentricity refused")
        << "," << QStringList{"0.005", "2", "1,57", "0,0"} << refused("0.005");
    QTest::newRow("comma: default angle refused")
        << "," << QStringList{"1", "2", "1.57", "0,0"} << refused("1.57");
    QTest::newRow("comma: default increment refused")
        << "," << QStringList{"1", "2", "1,57", "0.0"} << refused("0.0");
}

void TestWindow::conversion()
{
    QFETCH(QString, separator);
    QFETCH(QStringList, fields);
    QFETCH(QString, error);

    TForm1 form(separator);
    SetFields(form, fields);
    // Whatever the series held, a Calculate empties them before it fails.
    Fill(*form.Series1(), {{0.1, 1.0}});
    Fill(*form.Series2(), {{0.2, 2.0}, {0.3, 3.0}});
    // Set by hand to true, so the last check shows that the failed Calculate withdrew it.
    SmoothingAllowed = true;

    const TShownBox box = Press(form.Button1());

    QCOMPARE(box.Shown, 1);
    QCOMPARE(box.Text, error);
    QCOMPARE(form.Series1()->Count(), 0);
    QCOMPARE(form.Series2()->Count(), 0);
    QCOMPARE(SmoothingAllowed, false);
}

void TestWindow::systemSeparator_data()
{
    QTest::addColumn<QString>("eccentricity");
    QTest::newRow("point") << "0.005";
    QTest::newRow("comma") << "0,005";
}

void TestWindow::systemSeparator()
{
    QFETCH(QString, eccentricity);
    // ctest names the decimal point its locale should give: a locale that
    // did not take effect would leave both rows trying the point alone.
    const QString expectedPoint = qEnvironmentVariable("KESTROVA_TEST_DECIMAL_POINT");
    if (!expectedPoint.isEmpty())
        QCOMPARE(QLocale::system().decimalPoint(), expectedPoint);

    // A form made without a separator reads the fields with the system's.
    TForm1 form;
    // The other fields have no fraction and read alike in any locale. The step of 0 ends the
    // command straight after reading, so no run is made.
    SetFields(form, {eccentricity, "0", "1", "0"});
    const TShownBox box = Press(form.Button1());

    // If the system's decimal point occurs in the text, the field is read and the step is refused.
    // Otherwise the field itself is refused, so each locale tries both outcomes.
    const bool systemWrites = eccentricity.contains(QLocale::system().decimalPoint());
    const QString expected =
        systemWrites ? QString::fromUtf8(StepNotPositiveMessage) + '.'
                     : QStringLiteral("'%1' is not a valid floating point value.").arg(eccentricity);
    QCOMPARE(box.Text, expected);
}

void TestWindow::systemGroupSeparator()
{
    // A form made without separators groups the chart's digits with the system's.
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Values above a million have digit groups to separate, and the points are put in without a
    // run.
    Fill(*form.Series1(), {{0.5, 1234567.5}, {1.5, 2345678.5}});
    ShowAllPoints(form.Chart1());

    const TNumberSeparators system{QLocale::system().decimalPoint(), QLocale::system().groupSeparator()};
    // If both separators were the same sign, finding the group sign in the text would prove
    // nothing.
    QVERIFY(system.Decimal != system.Group);
    // The position is cut to whole pixels, so the tooltip has to find a point that lies a fraction
    // of a pixel away.
    const QPoint at(int(form.Chart1()->xAxis->coordToPixel(0.5)), int(form.Chart1()->yAxis->coordToPixel(1234567.5)));
    const QString tip = form.ChartExplorer()->PointTip(at);
    QCOMPARE(tip, QStringLiteral("дни: %1\nметры: %2")
                      .arg(ChartNumberText(0.5, system), ChartNumberText(1234567.5, system)));
    QVERIFY2(tip.contains(system.Group), qPrintable(tip));
}

void TestWindow::errorReportText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");

    // The rule behind the rows is that a full stop is added when the last character sorts after
    // the full stop. The exclamation mark, the closing parenthesis, the comma and the hyphen sort
    // before it and stay as they are, while the slash, digits and letters get one.
    QTest::newRow("letter") << "abc" << "abc.";
    QTest::newRow("closing parenthesis") << "List index out of bounds (2)" << "List index out of bounds (2)";
    QTest::newRow("full stop already") << "Done." << "Done.";
    QTest::newRow("exclamation mark") << "Stop!" << "Stop!";
    QTest::newRow("hyphen sorts before the stop") << "a-" << "a-";
    QTest::newRow("comma sorts before the stop") << "a," << "a,";
    QTest::newRow("slash sorts after the stop") << "a/" << "a/.";
    QTest::newRow("digit") << "error 7" << "error 7.";
    QTest::newRow("Cyrillic") << "Ошибка" << "Ошибка.";
    // This character takes two UTF-16 units. The last one still sorts after the full stop, and the
    // pair must not be split.
    QTest::newRow("outside the BMP") << QString::fromUtf8("\xF0\x9F\x9A\x80") << QString::fromUtf8("\xF0\x9F\x9A\x80.");
    // An empty message has no last character to look at and has to stay empty.
    QTest::newRow("empty") << "" << "";
}

void TestWindow::errorReportText()
{
    QFETCH(QString, message);
    QFETCH(QString, text);
    QCOMPARE(ErrorReportText(message), text);
}

void TestWindow::errorBox_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<int>("rawPoints");
    QTest::addColumn<QString>("text");

    QTest::newRow("conversion error gets a full stop")
        << 1 << QStringList{"0.005", "abc", "1.57", "0.0"} << 0
        << QStringLiteral("'abc' is not a valid floating point value.");
    QTest::newRow("e = 1 divides by zero")
        << 1 << QStringList{"1", "2", "1.57", "0.0"} << 0 << QStringLiteral("Floating point division by zero.");
    QTest::newRow("e = -1 is invalid")
        << 1 << QStringList{"-1", "2", "1.57", "0.0"} << 0 << QStringLiteral("Invalid floating point operation.");
    QTest::newRow("refused step, Russian")
        << 1 << QStringList{"0.005", "-2", "1.57", "0.0"} << 0 << QString::fromUtf8(StepNotPositiveMessage) + '.';
    // Two raw points are too few for the smoothing, which then asks for the one with index 2. The
    // text ends in a parenthesis and so gets no full stop.
    QTest::newRow("smoothing two points: no full stop after the parenthesis")
        << 3 << QStringList() << 2 << QStringLiteral("List index out of bounds (2)");
    // A single point fails earlier and with another error than two points do.
    QTest::newRow("smoothing one point") << 3 << QStringList() << 1 << QStringLiteral("Range check error.");
}

void TestWindow::errorBox()
{
    QFETCH(int, button);
    QFETCH(QStringList, fields);
    QFETCH(int, rawPoints);
    QFETCH(QString, text);

    TForm1& form = *form_;
    // The fields apply to the rows that calculate and the raw points to those that smooth. The
    // part a row does not use is empty or 0.
    Prepare(form, fields, rawPoints);

    const TShownBox box = Press(CommandButton(form, button));

    QCOMPARE(box.Shown, 1);
    QCOMPARE(box.Text, text);
    QCOMPARE(box.Caption, QCoreApplication::applicationName());
    QCOMPARE(box.Icon, QMessageBox::Critical);
    QCOMPARE(box.Buttons, QStringList{"OK"});
    QVERIFY(box.ButtonWithoutIcon);
}

void TestWindow::failedCalculateLeavesWindowUsable()
{
    TForm1& form = *form_;
    form.Edit2()->setText("abc");
    QCOMPARE(Press(form.Button1()).Shown, 1);

    form.Edit2()->setText("2");
    const TShownBox box = Press(form.Button1());
    QCOMPARE(box.Shown, 0);
    // The full count shows that the refused attempt left neither old points nor a locked form
    // behind.
    QCOMPARE(form.Series1()->Count(), 109);
    QCOMPARE(SmoothingAllowed, true);
}

void TestWindow::exitEndsTheMessageLoop_data()
{
    QTest::addColumn<bool>("duringARun");
    QTest::addColumn<bool>("byClosing"); // the window closed rather than Exit pressed

    QTest::newRow("Exit") << false << false;
    QTest::newRow("Exit during a run") << true << false;
    QTest::newRow("closing the window during a run") << true << true;
}

void TestWindow::exitEndsTheMessageLoop()
{
    QFETCH(bool, duringARun);
    QFETCH(bool, byClosing);

    TForm1& form = *form_;
    Fill(*form.Series1(), {{1.0, 1.0}});
    Fill(*form.Series2(), {{1.0, 1.0}, {2.0, 2.0}});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    SetFields(form, kSlowFields);

    bool wasRunning = false;
    // Called from inside the message loop, so it can note whether the run was still going at that
    // moment. The captured variables live on because exec returns before this function ends.
    const auto leave = [&] {
        wasRunning = form.IsRunning();
        if (byClosing)
            form.close();
        else
            form.Button2()->click();
    };
    if (duringARun) {
        // The click waits for the loop to start, and leaving follows 100 ms later, when the slow
        // run has most of its way to go.
        QTimer::singleShot(0, &form, [&] {
            form.Button1()->click();
            QTimer::singleShot(100, &form, leave);
        });
    } else {
        QTimer::singleShot(0, &form, leave);
    }
    // Should the loop go on, this ends it with a failing status.
    QTimer fallback;
    fallback.setSingleShot(true);
    connect(&fallback, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    fallback.start(30000);
    const int status = QCoreApplication::exec();

    // A status of 0 means that the command ended the loop. The fallback timer would have ended it
    // with 1.
    QCOMPARE(status, 0);
    // Shows that the row tested what its name says: had the run ended early, this would be false
    // where true is expected.
    QCOMPARE(wasRunning, duringARun);
    QVERIFY(!form.IsRunning());
    // The series are expected to be emptied by Exit. For a closed window the test makes no demand
    // on them.
    if (!byClosing) {
        QCOMPARE(form.Series1()->Count(), 0);
        QCOMPARE(form.Series2()->Count(), 0);
    }
}

void TestWindow::busyLooksAndProgress_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<int>("rawPoints"); // put in Series1 before the smoothing
    QTest::addColumn<bool>("reports");  // the run shows its progress
    QTest::addColumn<QString>("error"); // empty: the command succeeds

    QTest::newRow("run at the defaults") << 1 << QStringList{"0.005", "2", "1.57", "0.0"} << 0 << true << "";
    // At e = 0.99 and a step of 0.5 s the orbit falls into the centre some
    // 800000 steps in.
    QTest::newRow("run faulting after a report")
        << 1 << QStringList{"0.99", "0.5", "1.57", "0.0"} << 0 << true << "Invalid floating point operation.";
    // The last two rows fail before any run begins, so no progress may be shown.
    QTest::newRow("failed conversion") << 1 << QStringList{"0.005", "2", "x", "0.0"} << 0 << false
                                       << "'x' is not a valid floating point value.";
    QTest::newRow("failed smoothing") << 3 << QStringList() << 2 << false << "List index out of bounds (2)";
}

void TestWindow::busyLooksAndProgress()
{
    QFETCH(int, button);
    QFETCH(QStringList, fields);
    QFETCH(int, rawPoints);
    QFETCH(bool, reports);
    QFETCH(QString, error);

    TForm1& form = *form_;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    Prepare(form, fields, rawPoints);
    // The bar shows at the first showing of the run's progress, and the form
    // looks busy from the start: each showing finds both.
    form.Timings().ProgressDelay = 0;
    form.Timings().LooksDelay = 0;
    // A short interval gives several showings even in a brief run, and so several samples of the
    // form's state.
    form.Timings().RefreshInterval = 20;
    int reported = 0;
    int busyAtReports = 0;
    int barShownAtReports = 0;
    // The checks are counted and not asserted here, because a failed QVERIFY would leave just this
    // lambda and the test would run on.
    connect(form.RunProgress(), &QProgressBar::valueChanged, [&] {
        ++reported;
        // The form shows the waiting cursor while the chart and Exit keep the arrow, as the two
        // things a user may still use.
        const bool busyForm = form.cursor().shape() == Qt::WaitCursor && form.Chart1()->cursor().shape() == Qt::ArrowCursor
                              && form.Button2()->cursor().shape() == Qt::ArrowCursor;
        const bool fieldsOff = !form.Edit1()->isEnabled() && !form.RadioButton1()->isEnabled()
                               && !form.CheckBox1()->isEnabled() && !form.Button1()->isEnabled()
                               && !form.Button3()->isEnabled() && !form.Button4()->isEnabled();
        const bool liveOn = form.Button2()->isEnabled() && form.Chart1()->isEnabled();
        // Adds 1 when all three conditions hold. The total equals the number of showings only if
        // none of them found the form in another state.
        busyAtReports += busyForm && fieldsOff && liveOn;
        barShownAtReports += form.RunProgress()->isVisible() && form.StopButton()->isVisible();
    });

    const TShownBox box = Press(CommandButton(form, button));

    QCOMPARE(box.Shown, error.isEmpty() ? 0 : 1);
    QCOMPARE(box.Text, error);
    // For the rows that fail before a run, this makes sure that the two equalities below compare 0
    // with 0 for the right reason.
    QCOMPARE(reported > 0, reports);
    QCOMPARE(busyAtReports, reported);
    QCOMPARE(barShownAtReports, reported);
    // Given back before the error box shows, and the bar gone with the run.
    QVERIFY(!box.BusyCursor);
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(form.cursor().shape(), Qt::ArrowCursor);
    QVERIFY(form.Edit1()->isEnabled());
    QVERIFY(form.Button1()->isEnabled());
    QCOMPARE(form.Edit1()->cursor().shape(), Qt::IBeamCursor);
    QVERIFY(form.RunProgress()->isHidden());
    QVERIFY(form.StopButton()->isHidden());
}

void TestWindow::progressShowsAfterItsDelay()
{
    // The display is tested alone with its own bar, so the elapsed time can be passed as a number
    // and the test need not wait.
    QProgressBar bar;
    bar.setRange(0, 100);
    QWidget stop;
    {
        // A run shorter than the delay never shows the bar.
        TRunProgressDisplay progress(&bar, &stop, 500, ",");
        // One millisecond short of the delay nothing may show, and the bar must not take the value
        // 50 in secret either.
        progress.Report(0.5, 499);
        QVERIFY(bar.isHidden());
        QVERIFY(stop.isHidden());
        QVERIFY(bar.value() != 50);

        progress.Report(0.25, 500);
        QVERIFY(!bar.isHidden());
        QVERIFY(!stop.isHidden());
        QCOMPARE(bar.value(), 25);
        // A quarter done in 0.5 s leaves three quarters, so 0.5 × 0.75 / 0.25 = 1.5 s remain. The
        // numbers carry the comma given to the display.
        QCOMPARE(bar.text(), QStringLiteral("25 % — прошло 0,50 с, осталось ≈ 1,5 с"));
        progress.Report(0.999, 60000);
        // The percentage is rounded, not cut: 99.9 becomes 100.
        QCOMPARE(bar.value(), 100);
    }
    // The display has gone out of scope here, and its end has to hide both widgets.
    QVERIFY(bar.isHidden());
    QVERIFY(stop.isHidden());
}

void TestWindow::newResultShownWholeAfterZoom_data()
{
    QTest::addColumn<int>("button");
    QTest::newRow("calculate") << 1;
    QTest::newRow("smoothing") << 3;
}

void TestWindow::newResultShownWholeAfterZoom()
{
    QFETCH(int, button);

    TForm1& form = *form_;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    SetFields(form, kQuickFields);
    Press(form.Button1());
    QCustomPlot& chart = *form.Chart1();
    const QPoint centre = chart.axisRect()->rect().center();
    // Four notches of 120 at the centre of the plot, enough to cut off both ends of the curve.
    QWheelEvent wheel(centre, chart.mapToGlobal(centre), QPoint(), QPoint(0, 480), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&chart, &wheel);
    const QCPRange zoomed = chart.xAxis->range();

    Press(CommandButton(form, button));

    // The new result is in Series1 after a Calculate and in Series2 after a smoothing, which
    // leaves the other series empty. One curve alone therefore sets both axes.
    const TPoints points = PointsOf(button == 1 ? *form.Series1() : *form.Series2());
    QVERIFY(points.size() > 2);
    QVERIFY(chart.xAxis->range() != zoomed);
    QCOMPARE(chart.xAxis->range(), QCPRange(points.front().first, points.back().first));
    // The points are ordered by time and not by height, so the value axis needs a search for the
    // lowest and the highest.
    const auto [lowest, highest] = std::minmax_element(points.begin(), points.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
    });
    QCOMPARE(chart.yAxis->range(), QCPRange(lowest->second, highest->second));
}

void TestWindow::chartWritesWithTheFormSeparator_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("formGroup"); // given to the form
    QTest::addColumn<QString>("group");     // what the chart groups with

    QTest::newRow("point, comma groups") << "." << "," << ",";
    QTest::newRow("comma, point groups") << "," << "." << ".";
    QTest::newRow("comma, no-break space groups") << "," << "\u00A0" << "\u00A0";
    // A group sign equal to the decimal point would make numbers ambiguous, so the form's choice
    // gives way: a comma beside a point, a point beside a comma.
    QTest::newRow("point, point groups: commas instead") << "." << "." << ",";
    QTest::newRow("comma, comma groups: points instead") << "," << "," << ".";
}

void TestWindow::chartWritesWithTheFormSeparator()
{
    QFETCH(QString, separator);
    QFETCH(QString, formGroup);
    QFETCH(QString, group);

    TForm1 form(separator, formGroup);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The inputs are written with a point and turned into the row's own form, so "0.005" becomes
    // "0,005" where the comma is used.
    SetFields(form, QStringList{QStringLiteral("0.005"), QStringLiteral("100"), QStringLiteral("1.57"),
                                QStringLiteral("0.0")}
                        .replaceInStrings(QStringLiteral("."), separator));
    Press(form.Button1());
    QVERIFY(form.Series1()->Count() > 0);
    const TNumberSeparators shown{separator, group};

    // The tooltip and the axis labels write numbers alike.
    const double x = form.Series1()->X(0);
    const double y = form.Series1()->Y(0);
    const QPoint at(int(form.Chart1()->xAxis->coordToPixel(x)), int(form.Chart1()->yAxis->coordToPixel(y)));
    QCOMPARE(form.ChartExplorer()->PointTip(at),
             QStringLiteral("дни: %1\nметры: %2").arg(ChartNumberText(x, shown), ChartNumberText(y, shown)));
    const QVector<double> ticks = form.Chart1()->yAxis->tickVector();
    QVERIFY(!ticks.isEmpty());
    // The label is compared with the text for the same tick, so both the decimal and the group
    // sign are checked on the axis.
    QCOMPARE(form.Chart1()->yAxis->tickVectorLabels().value(0), ChartNumberText(ticks[0], shown));

    // The copied points carry the separator the fields are read with.
    QMenu* menu = form.ChartExplorer()->MakeContextMenu();
    // The first entry of the menu copies the points. Triggering it takes the same way as a user's
    // choice.
    menu->actions().value(0)->trigger();
    delete menu;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data);
    // Copied numbers are meant to be read by programs, so they are expected with the decimal
    // separator and without a group sign.
    QCOMPARE(data->text(), QString::fromStdString(PointsText(*form.Series1(), separator.toStdString())));
    // Looks at the second line, the first one with a point, so a separator in the heading would
    // not be enough.
    QVERIFY(data->text().section('\n', 1, 1).contains(separator));
}

void TestWindow::stopKeepsTheFirstPoints_data()
{
    QTest::addColumn<bool>("byButton"); // "Прервать" rather than Esc

    QTest::newRow("Esc") << false;
    QTest::newRow("stop button") << true;
}

void TestWindow::stopKeepsTheFirstPoints()
{
    QFETCH(bool, byButton);

    TForm1& form = *form_;
    // The click and the key below go through the window, which has to be shown and active to
    // receive them.
    QVERIFY(ShowActive(form));
    SetFields(form, kSlowFields);
    form.Timings().ProgressDelay = 100;
    form.Timings().RefreshInterval = 20;
    ClickOn(form.Button1());
    QVERIFY(form.IsRunning());

    // The chart shows the points as they come, in the frame of the whole
    // run, the value axis on them.
    QTRY_VERIFY(form.Series1()->Count() >= 2);
    // Seeing the number grow from here shows that points arrive bit by bit and not in one lot at
    // the end.
    const int early = form.Series1()->Count();
    QTRY_VERIFY(form.Series1()->Count() > early);
    QCOMPARE(form.Chart1()->xAxis->range().lower, 0.0);
    // The time axis already spans the whole run although few points are there, so the curve grows
    // into a fixed frame.
    QCOMPARE(form.Chart1()->xAxis->range().upper, RunFrameDays());
    // QCustomPlot wants this flag to report whether there was any value. Its answer is not looked
    // at, as the points are known to exist.
    bool found = false;
    QCOMPARE(form.Chart1()->yAxis->range(), form.Series1()->Graph()->getValueRange(found));
    QTRY_VERIFY(form.StopButton()->isVisible());
    QVERIFY(form.RunProgress()->isVisible());
    QVERIFY(form.RunProgress()->text().contains(QStringLiteral("осталось")));
    // Beside the chart, not over its curve.
    for (const QWidget* shown : {static_cast<QWidget*>(form.RunProgress()), static_cast<QWidget*>(form.StopButton())})
        QVERIFY(!QRect(shown->mapTo(&form, QPoint(0, 0)), shown->size()).intersects(form.Chart1()->geometry()));

    QStringList shownBoxes;
    {
        const TBoxCounter boxes;
        if (byButton)
            ClickOn(form.StopButton());
        else
            QTest::keyClick(form.windowHandle(), Qt::Key_Escape);
        // The texts are copied out because the counter closes boxes only while it lives, and the
        // presses further down are watched by Press instead.
        shownBoxes = boxes.Texts;
    }

    // Ready at once, with the points of the run up to the stop.
    QVERIFY(!form.IsRunning());
    QVERIFY(form.Edit1()->isEnabled());
    QVERIFY(form.RunProgress()->isHidden());
    QVERIFY(form.StopButton()->isHidden());
    // A stopped run still leaves a record, with its own outcome, and the status line is written
    // from it.
    QCOMPARE(form.Shown()->LastRun->Outcome, TRunOutcome::Stopped);
    // Even though apsides were found, a partial half-sum run does not allow smoothing, and
    // pressing the button later gives the notice.
    QCOMPARE(SmoothingAllowed, false);
    const TPoints stopped = PointsOf(*form.Series1());
    QVERIFY(int(stopped.size()) > early);
    TOrbitInputs slow = DefaultInputs();
    slow.Step = 0.05;
    // The stop may come at any moment, so the number of points is not known in advance. They have
    // to be the beginning of the full run, with none lost or altered.
    QVERIFY(stopped == FirstCorePoints(slow, int(stopped.size())));
    QCOMPARE(form.RunStatus()->text(), RunStatusText(*form.Shown()->LastRun, "."));
    QVERIFY(form.RunStatus()->text().startsWith(QStringLiteral("Остановлено пользователем: ")));
    QCOMPARE(shownBoxes, QStringList());

    QCOMPARE(Press(form.Button3()).Text, kFirstPlotHalfSum);
    // A whole run after the stopped one shows that neither its points nor its stop request are
    // carried over.
    SetFields(form, {"0.005", "2", "1.57", "0.0"});
    QCOMPARE(Press(form.Button1()).Shown, 0);
    QVERIFY(PointsOf(*form.Series1()) == CoreRun(DefaultInputs()).Points);
    QCOMPARE(SmoothingAllowed, true);
}

void TestWindow::inputDuringARunIsDropped_data()
{
    QTest::addColumn<bool>("looksBusy"); // the form already looks busy

    QTest::newRow("at once, before the form looks busy") << false;
    QTest::newRow("while the form looks busy") << true;
}

void TestWindow::inputDuringARunIsDropped()
{
    QFETCH(bool, looksBusy);

    TForm1& form = *form_;
    QVERIFY(ShowActive(form));
    SetFields(form, kSlowFields);
    // An hour is far beyond the length of the test, so in that row the controls still look ready
    // and only the form itself can drop the input.
    form.Timings().LooksDelay = looksBusy ? 0 : 3600 * 1000;
    form.Timings().RefreshInterval = 20;
    int started = 0;
    int finished = 0;
    connect(&form, &TForm1::RunStarted, [&started] { ++started; });
    connect(&form, &TForm1::RunFinished, [&finished] { ++finished; });
    // Any box raised by a click that slipped through is closed and listed, so it cannot hold up
    // the test.
    const TBoxCounter boxes;
    ClickOn(form.Button1());
    QVERIFY(form.IsRunning());
    if (looksBusy)
        QTRY_VERIFY(!form.Edit1()->isEnabled());
    else
        QVERIFY(form.Edit1()->isEnabled());

    // Everything a user could do to the form, by mouse and keyboard.
    QWindow* window = form.windowHandle();
    // Each action would leave a trace if it came through: a changed text, another mode, a switched
    // drift, a box, a picture or a second run. The checks at the end look for these.
    ClickOn(form.Edit1());
    QTest::keyClick(window, '7');
    ClickOn(form.Edit2());
    QTest::keyClick(window, Qt::Key_Backspace);
    ClickOn(form.RadioButton2());
    ClickOn(form.CheckBox1());
    ClickOn(form.Button3());
    ClickOn(form.Button4());
    ClickOn(form.Button1());
    QTest::keyClick(window, Qt::Key_Space);
    QTest::keyClick(window, Qt::Key_Return);
    // A direct call does not pass through the mouse and keyboard events, so it tries the command
    // itself and not just the filtering of input.
    form.Button1()->click();
    QVERIFY(form.IsRunning());
    // Esc has to get through where the other keys did not, and the run has ended by the time the
    // call returns.
    QTest::keyClick(window, Qt::Key_Escape);
    QVERIFY(!form.IsRunning());
    // Whatever is still queued has its chance now.
    QTest::qWait(2 * form.Timings().RefreshInterval);

    // One start and one finish prove that no dropped click was saved up and carried out after the
    // stop.
    QCOMPARE(started, 1);
    QCOMPARE(finished, 1);
    QVERIFY(!form.IsRunning());
    QCOMPARE(form.Shown()->LastRun->Outcome, TRunOutcome::Stopped);
    QCOMPARE(boxes.Texts, QStringList());
    // The fields must read exactly as before the run: neither the typed 7 nor the Backspace may
    // have arrived.
    QCOMPARE(QStringList({form.Edit1()->text(), form.Edit2()->text(), form.Edit3()->text(), form.Edit4()->text()}),
             kSlowFields);
    QVERIFY(form.RadioButton3()->isChecked());
    QVERIFY(form.CheckBox1()->isChecked());
    QCOMPARE(form.Series2()->Count(), 0);
    QVERIFY(QGuiApplication::clipboard()->image().isNull());
}

void TestWindow::statusAfterACalculate_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("status"); // what it starts with

    // The texts stop before the elapsed time, which differs from run to run.
    QTest::newRow("points found") << kQuickFields << "Готово: 109 точек за ";
    QTest::newRow("no point: the orbit escapes")
        << QStringList{"0.005", "100", "1.57", "5000"} << "Готово: ни одной точки за ";
    QTest::newRow("fault part-way")
        << QStringList{"0.9", "100", "1.57", "0.0"} << "Ошибка после ";
    QTest::newRow("refused step")
        << QStringList{"0.005", "0", "1.57", "0.0"}
        << QStringLiteral("Ошибка: %1.").arg(QString::fromUtf8(StepNotPositiveMessage));
    QTest::newRow("refused text")
        << QStringList{"0.005", "abc", "1.57", "0.0"} << "Ошибка: 'abc' is not a valid floating point value.";
}

void TestWindow::statusAfterACalculate()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, status);

    TForm1& form = *form_;
    QCOMPARE(form.RunStatus()->text(), QString());
    SetFields(form, fields);
    const TShownBox box = Press(form.Button1());

    QVERIFY2(form.RunStatus()->text().startsWith(status), qPrintable(form.RunStatus()->text()));
    // A refused text ends the command before there is a run, so there may be no record to write
    // the status from.
    if (form.Shown()->LastRun)
        QCOMPARE(form.RunStatus()->text(), RunStatusText(*form.Shown()->LastRun, "."));
    // The error box says the same.
    if (box.Shown > 0)
        QVERIFY(form.RunStatus()->text().endsWith(box.Text));
    // A label does not wrap or shrink by itself, so a text wider than the line would be cut off.
    QVERIFY(form.RunStatus()->sizeHint().width() <= form.RunStatus()->width());
}

// At a step that never lands on a multiple of 1000 s the radius mode finds
// nothing; the status says why, within the status line's width.
void TestWindow::statusOfARadiusRunWithoutASampleInstant()
{
    TForm1& form = *form_;
    SetFields(form, {"0.005", "3", "1.57", "0.0"});
    form.RadioButton2()->setChecked(true);
    Press(form.Button1());
    const QString status = form.RunStatus()->text();
    // The beginning and the end are checked apart, because the elapsed time stands between them
    // and cannot be foreseen.
    QVERIFY2(status.startsWith("Готово: ни одной точки за "), qPrintable(status));
    QVERIFY2(status.endsWith(" с (ни одно кратное 3 с не равно точно в двоичной записи кратному 1000 с; подходят "
                             "шаги 0.5; 1; 2; 2.5; 4; 5; 8 с)"),
             qPrintable(status));
    QVERIFY(form.RunStatus()->sizeHint().width() <= form.RunStatus()->width());
}

void TestWindow::enterPressesAFocusedButton_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("notices");

    QTest::newRow("Return on copy") << 4 << int(Qt::Key_Return) << int(Qt::NoModifier) << QStringList{kChartCopied};
    // A keypad key arrives with a modifier of its own, which must not be mistaken for a held key
    // such as Ctrl.
    QTest::newRow("keypad Enter on copy") << 4 << int(Qt::Key_Enter) << int(Qt::KeypadModifier)
                                          << QStringList{kChartCopied};
    QTest::newRow("Space on copy") << 4 << int(Qt::Key_Space) << int(Qt::NoModifier) << QStringList{kChartCopied};
    QTest::newRow("Return on evolution") << 3 << int(Qt::Key_Return) << int(Qt::NoModifier)
                                         << QStringList{kFirstPlotHalfSum};
    // With Ctrl held, Return belongs to the shortcut for calculating, so the focused button must
    // not be pressed.
    QTest::newRow("Ctrl+Return presses nothing") << 4 << int(Qt::Key_Return) << int(Qt::ControlModifier)
                                                 << QStringList();
}

void TestWindow::enterPressesAFocusedButton()
{
    QFETCH(int, button);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QStringList, notices);

    TForm1& form = *form_;
    QVERIFY(ShowActive(form));
    // The focus is set by code, since clicking the button would already carry out its command.
    CommandButton(form, button)->setFocus(Qt::TabFocusReason);
    const TBoxCounter boxes;
    QTest::keyClick(form.windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // The list has to match in length too, so a key that pressed the button twice would fail.
    QCOMPARE(boxes.Texts, notices);
}

void TestWindow::keysForTheButtons_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("smoothing"); // the key smooths a finished run, or calculates

    // The rows put the focus on different kinds of controls, because a text field, a chart and a
    // switch treat keys differently and might swallow the shortcut.
    QTest::newRow("F5 in a field") << "Edit1" << int(Qt::Key_F5) << int(Qt::NoModifier) << false;
    QTest::newRow("Ctrl+Enter in a field") << "Edit3" << int(Qt::Key_Return) << int(Qt::ControlModifier) << false;
    QTest::newRow("keypad Ctrl+Enter on the chart")
        << "Chart1" << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier) << false;
    QTest::newRow("F5 on a mode") << "RadioButton3" << int(Qt::Key_F5) << int(Qt::NoModifier) << false;
    QTest::newRow("Ctrl+G in a field") << "Edit2" << int(Qt::Key_G) << int(Qt::ControlModifier) << true;
    QTest::newRow("Ctrl+G on the drift switch") << "CheckBox1" << int(Qt::Key_G) << int(Qt::ControlModifier) << true;
}

void TestWindow::keysForTheButtons()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, smoothing);

    TForm1& form = *form_;
    QVERIFY(ShowActive(form));
    SetFields(form, kQuickFields);
    // Smoothing needs the points of a finished half-sum run, so those rows calculate first.
    if (smoothing) {
        ClickOn(form.Button1());
        QTRY_VERIFY(!form.IsRunning());
        // One or two raw points end a smoothing in an error, so more than three are made sure of
        // before the key is tried.
        QVERIFY(form.Series1()->Count() > 3);
    }
    auto* focused = form.findChild<QWidget*>(focus);
    QVERIFY(focused);
    focused->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), focused);

    QTest::keyClick(form.windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // The smoothing is complete when the key press returns, whereas a run goes on in the event
    // loop and has to be waited for.
    if (smoothing) {
        QVERIFY(form.Series2()->Count() > 0);
    } else {
        // The quick run may be over already, so either a run in progress or a finished record
        // shows that the key started it.
        QVERIFY(form.IsRunning() || form.Shown()->LastRun);
        QTRY_VERIFY(!form.IsRunning());
        QVERIFY(form.Series1()->Count() > 3);
    }
    // The key went to the command, not into the control.
    QCOMPARE(form.Edit1()->text(), kQuickFields[0]);
    QCOMPARE(form.Edit3()->text(), kQuickFields[2]);
}

// A zoom made during a run holds while it goes on; its end shows all points.
void TestWindow::zoomDuringARunHolds()
{
    TForm1& form = *form_;
    QVERIFY(ShowActive(form));
    SetFields(form, kSlowFields);
    form.Timings().ProgressDelay = 50;
    form.Timings().RefreshInterval = 20;
    ClickOn(form.Button1());
    // Two points have to be there first, so that the zoom is made on a curve which is already
    // growing.
    QTRY_VERIFY(form.Series1()->Count() >= 2);
    QCOMPARE(form.Chart1()->xAxis->range().upper, RunFrameDays());

    const QPoint middle = form.Chart1()->axisRect()->rect().center();
    QTest::mouseMove(form.Chart1(), middle);
    // One notch at the centre narrows the view from both sides, which brings the right end below
    // the full frame.
    QWheelEvent wheel(middle, form.Chart1()->mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(form.Chart1(), &wheel);
    const QCPRange zoomedX = form.Chart1()->xAxis->range();
    const QCPRange zoomedY = form.Chart1()->yAxis->range();
    // Shows that the wheel had an effect during the run. Otherwise the comparisons below would
    // hold the unzoomed frame against itself.
    QVERIFY(zoomedX.upper < RunFrameDays());
    const int before = form.Series1()->Count();
    // At least three more points have to arrive, which gives the drawing of new points the chance
    // to reset the view if it were going to.
    QTRY_VERIFY(form.Series1()->Count() > before + 2);
    QCOMPARE(form.Chart1()->xAxis->range(), zoomedX);
    QCOMPARE(form.Chart1()->yAxis->range(), zoomedY);

    form.StopRun();
    // Once the run has ended the zoom is dropped and the axis ends at the last point found, no
    // longer at the frame of the whole run.
    QCOMPARE(form.Chart1()->xAxis->range().upper, form.Series1()->X(form.Series1()->Count() - 1));
}

QTEST_MAIN(TestWindow)
#include "window_test.moc"
