// What every bad input in the four fields gets: the box the user sees (or
// that none shows), what Calculate leaves behind, and that the window then
// still calculates exactly as the core does. The fields a row leaves alone
// hold the defaults with a step of 100 s: a whole run in a few milliseconds
// that still finds its 109 apsides, where the default 2 s would take the
// better part of a second for each of the many rows. What a bad input could
// leave behind (series, the smoothing permission, the floating-point
// control words) shows in a short run as well as in a long one.

#include "orbit/errors.h"
#include "orbit/point_series.h"
#include "orbit/run.h"
#include "tests/support/window_test_support.h"
#include "window/Unit1.h"
#include "window/chart.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

// The control half of the floating-point environment: the x87 control word
// (precision, rounding, masks) and the MXCSR without its sticky flags. A bad
// input must not leave either changed for the commands that follow.
struct TFpuControl {
    unsigned short X87 = 0;
    unsigned Sse = 0;
    bool operator==(const TFpuControl& other) const { return X87 == other.X87 && Sse == other.Sse; }
};

TFpuControl FpuControl()
{
    TFpuControl control;
    asm volatile("fnstcw %0" : "=m"(control.X87));
    asm volatile("stmxcsr %0" : "=m"(control.Sse));
    control.Sse &= ~0x3Fu;
    return control;
}

constexpr double kQuickStep = 100.0;

QStringList QuickFields(const QString& separator)
{
    return {"0" + separator + "005", "100", "1" + separator + "57", "0" + separator + "0"};
}

// What the core itself gives for the quick fields with one field's value
// replaced: the points found, also those before a fault.
TPoints CorePoints(int field, double value)
{
    TOrbitInputs inputs = DefaultInputs();
    inputs.Step = kQuickStep;
    double* const fields[] = {&inputs.Eccentricity, &inputs.Step, &inputs.StartAngle, &inputs.VelocityIncrement};
    *fields[field - 1] = value;
    TMemorySeries series;
    try {
        RunCalculation(inputs, series);
    } catch (const TOrbitError&) {
    }
    return PointsOf(series);
}

QLineEdit* Field(TForm1& form, int field)
{
    QLineEdit* const edits[] = {form.Edit1(), form.Edit2(), form.Edit3(), form.Edit4()};
    return edits[field - 1];
}

QString Refused(const QString& text)
{
    return QStringLiteral("'%1' is not a valid floating point value.").arg(text);
}

const QString kOverflow = QStringLiteral("Floating point overflow.");
const QString kInvalid = QStringLiteral("Invalid floating point operation.");
const QString kDivisionByZero = QStringLiteral("Floating point division by zero.");
const QString kStepNotPositive = QString::fromUtf8(StepNotPositiveMessage) + '.';
const QString kStepTooSmall = QString::fromStdString(StepTooSmallMessage()) + '.';

// The value column of a text the conversion refuses, or whose value no
// double holds: Calculate then stops before the run.
const double kNotRead = std::numeric_limits<double>::quiet_NaN();

} // namespace

class TestBadInput : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void badInput_data();
    void badInput();

private:
    TPoints quick_; // what the quick fields give
};

void TestBadInput::initTestCase()
{
    quick_ = CorePoints(1, 0.005);
    QCOMPARE(int(quick_.size()), 109);
}

void TestBadInput::cleanup()
{
    SmoothingAllowed = false;
}

void TestBadInput::badInput_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<int>("field"); // 1..4: Edit1..Edit4; the others hold the quick fields
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message"); // empty: no box
    QTest::addColumn<double>("value");    // what the field is read as, or kNotRead
    QTest::addColumn<bool>("points");     // whether Series1 then holds points

    const auto row = [](const QString& separator, int field, const QString& text, const QString& message,
                        double value, bool points, const char* what) {
        const QString name = QStringLiteral("Edit%1 '%2' (%3): %4")
                                 .arg(field)
                                 .arg(text.size() > 12 ? text.left(6) + "..." : text)
                                 .arg(separator)
                                 .arg(QString::fromUtf8(what));
        QTest::newRow(qPrintable(name)) << separator << field << text << message << value << points;
    };
    // Texts the conversion refuses: the error names the text as typed.
    const auto refused = [&row](const QString& separator, int field, const QString& text) {
        row(separator, field, text, Refused(text), kNotRead, false, "refused");
    };

    const QString thousandDigits(1000, '1');
    for (int field = 1; field <= 4; ++field) {
        for (const QString& text : {QString(""), QString("   "), QString("+"), QString("-"), QString("1e"),
                                    QString("1e+"), QString("1 000"), QString("0x10"), QString("inf"),
                                    QString("nan"), QString("1e5000"), QString("абв")})
            refused(".", field, text);
        refused(".", field, "1,5");
        refused(",", field, "1.5");
        refused(",", field, ".");

        // Beyond a double's range, inside the extended one: read, then refused when stored.
        row(".", field, "1e400", kOverflow, kNotRead, false, "overflow when stored");
        row(".", field, thousandDigits, kOverflow, kNotRead, false, "1000 digits: overflow when stored");
    }

    // A lone separator reads as 0.
    for (const QString& separator : {QString("."), QString(",")}) {
        row(separator, 1, separator, "", 0.0, true, "e = 0, a circle");
        row(separator, 2, separator, kStepNotPositive, 0.0, false, "step 0 refused");
        row(separator, 3, separator, "", 0.0, true, "angle 0");
        row(separator, 4, separator, "", 0.0, true, "no increment");
    }

    // Fractions written with the form's separator; a step of 1.5 s would make a long run.
    for (const QString& separator : {QString("."), QString(",")}) {
        const QString text = "1" + separator + "5";
        row(separator, 1, text, kInvalid, 1.5, false, "e = 1.5: no start speed");
        row(separator, 2, "100" + separator + "5", "", 100.5, true, "step 100.5 s");
        row(separator, 3, text, "", 1.5, true, "angle 1.5");
        row(separator, 4, text, "", 1.5, true, "increment 1.5 m/s");
    }

    // A thousand digits after the point: read to the nearest value.
    row(".", 1, "0.005" + QString(997, '0'), "", 0.005, true, "1000 digits, e = 0.005");
    row(".", 2, "99." + QString(1000, '9'), "", 100.0, true, "1000 digits, step rounds to 100 s");
    row(".", 3, "0." + QString(1000, '1'), "", 1.0 / 9.0, true, "1000 digits, angle 1/9");
    row(".", 4, "0." + QString(1000, '1'), "", 1.0 / 9.0, true, "1000 digits, increment 1/9");

    row(".", 1, "1", kDivisionByZero, 1.0, false, "e = 1: no start speed");
    row(".", 1, "-1", kInvalid, -1.0, false, "e = -1: no start geometry");

    row(".", 4, "-3000", kInvalid, -3000.0, true, "the orbit falls: fault part-way, points kept");
    row(".", 4, "5000", "", 5000.0, false, "the orbit escapes: no apsis");

    row(".", 2, "0", kStepNotPositive, 0.0, false, "step refused");
    row(".", 2, "-2", kStepNotPositive, -2.0, false, "step refused");
    row(".", 2, "1e-9", kStepTooSmall, 1e-9, false, "step counter would overflow");
    // 11.6 days in one step: the first one throws the slightly eccentric
    // orbit out to 1.45e9 m, where V'^2 = V^2 + 2 mu (1/r' - 1/r) < 0.
    row(".", 2, "1e6", kInvalid, 1e6, false, "the first step faults");
}

void TestBadInput::badInput()
{
    QFETCH(QString, separator);
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(double, value);
    QFETCH(bool, points);

    TForm1 form(separator);
    const QStringList quick = QuickFields(separator);
    SetFields(form, quick);
    Field(form, field)->setText(text);
    // What an earlier run left must not survive a failed Calculate.
    form.Series1()->Append(0.5, 1.0);
    form.Series2()->Append(0.5, 2.0);
    SmoothingAllowed = true;
    const TFpuControl control = FpuControl();

    const TShownBox box = Press(form.Button1());

    // The text first: an unexpected box then names its message.
    QCOMPARE(box.Text, message);
    QCOMPARE(box.Shown, message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        QCOMPARE(box.Caption, QCoreApplication::applicationName());
        QCOMPARE(box.Icon, QMessageBox::Critical);
        QCOMPARE(box.Buttons, QStringList{"OK"});
    }
    // A run in the half-sum mode allows the smoothing; any failure forbids it.
    QCOMPARE(SmoothingAllowed, message.isEmpty());
    QCOMPARE(form.Series2()->Count(), 0);
    QCOMPARE(form.Series1()->Count() > 0, points);
    // Read as `value`, the field gives what the core gives for it, also
    // the points found before a fault.
    const TPoints expected = std::isnan(value) ? TPoints() : CorePoints(field, value);
    QVERIFY(PointsOf(*form.Series1()) == expected);
    QVERIFY(FpuControl() == control);

    // The quick fields, written with this form's separator, still calculate.
    SetFields(form, quick);
    const TShownBox again = Press(form.Button1());
    QCOMPARE(again.Text, QString());
    QCOMPARE(again.Shown, 0);
    QCOMPARE(form.Series1()->Count(), 109);
    QVERIFY(PointsOf(*form.Series1()) == quick_);
    QCOMPARE(form.Series2()->Count(), 0);
    QCOMPARE(SmoothingAllowed, true);
    QVERIFY(FpuControl() == control);
}

QTEST_MAIN(TestBadInput)
#include "bad_input_test.moc"
