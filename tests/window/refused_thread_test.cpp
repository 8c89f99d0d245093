// Both windows when the system refuses a thread: no abort, the failure in
// Russian where the run's outcome goes, and nothing left shown as being
// computed.

#include "tests/support/refused_threads.h"
#include "tests/support/window_test_support.h"
#include "window/Unit1.h"
#include "window/series_link.h"
#include "window/series_window.h"

#include <QAction>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace {

const QStringList kQuickFields{"0.005", "200", "1.57", "0.0"};
const QString kNoThread = QStringLiteral("Не удалось запустить поток: ресурс временно недоступен");

// Refuses from the `nth` thread on for the length of a scope.
struct TRefusedThreads {
    explicit TRefusedThreads(int nth) { RefuseThreadsFrom(nth); }
    ~TRefusedThreads() { AllowThreads(); }
    TRefusedThreads(const TRefusedThreads&) = delete;
    TRefusedThreads& operator=(const TRefusedThreads&) = delete;
};

int ColumnTitled(const QAbstractItemView* table, const QString& title)
{
    for (int column = 0; column < table->model()->columnCount(); ++column)
        if (ColumnTitle(table, column) == title)
            return column;
    return -1;
}

} // namespace

class TestRefusedThreads : public QObject {
    Q_OBJECT

private slots:
    void calculateEndsInWords_data();
    void calculateEndsInWords();
    void partSwitchedOnAfterARunEndsAsUnknown();
    void seriesEndsWithErrorRows_data();
    void seriesEndsWithErrorRows();
};

// The run's thread, the estimate's, the reference's.
void TestRefusedThreads::calculateEndsInWords_data()
{
    QTest::addColumn<int>("refusedFrom");
    QTest::newRow("the run's") << 1;
    QTest::newRow("the estimate's") << 2;
    QTest::newRow("the reference's") << 3;
}

void TestRefusedThreads::calculateEndsInWords()
{
    QFETCH(int, refusedFrom);
    TForm1 form(QStringLiteral("."));
    SetFields(form, kQuickFields);
    form.StepErrorAction()->trigger();
    form.ReferenceAction()->trigger();
    TShownBox shown;
    {
        const TRefusedThreads refused(refusedFrom);
        shown = Press(form.Button1());
    }
    QCOMPARE(shown.Shown, 1);
    QCOMPARE(shown.Text, kNoThread + QStringLiteral("."));
    QCOMPARE(form.RunStatus()->text(), QStringLiteral("Ошибка: ") + kNoThread + QStringLiteral("."));
    QVERIFY(!form.IsRunning());
    QVERIFY(!form.IsAccuracyRunning());
    QVERIFY(form.StopButton()->isHidden());
    QVERIFY(form.Button1()->isEnabled());

    // With threads to be had again, the same Calculate runs with both.
    QCOMPARE(Press(form.Button1()).Shown, 0);
    QTRY_VERIFY_WITH_TIMEOUT(!form.IsAccuracyRunning(), 60000);
    QVERIFY(form.RunStatus()->text().contains(QStringLiteral("; погрешность шага до ")));
    QVERIFY(form.RunStatus()->text().contains(QStringLiteral("; от физики до ")));
}

// Switched on after a run, a part whose thread is refused says it is not
// known, never that it is being computed.
void TestRefusedThreads::partSwitchedOnAfterARunEndsAsUnknown()
{
    TForm1 form(QStringLiteral("."));
    SetFields(form, kQuickFields);
    QCOMPARE(Press(form.Button1()).Shown, 0);
    {
        const TRefusedThreads refused(1);
        form.StepErrorAction()->trigger();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!form.IsAccuracyRunning(), 60000);
    // The line leads with why and says the estimate is unknown, in full in the tooltip.
    QVERIFY2(form.RunStatus()->text().startsWith(QStringLiteral("прогон с половинным шагом: сбой: ")),
             qPrintable(form.RunStatus()->text()));
    QVERIFY2(form.RunStatus()->toolTip().contains(QStringLiteral("; погрешность шага неизвестна; примечание: ")),
             qPrintable(form.RunStatus()->toolTip()));
    QVERIFY2(form.RunStatus()->toolTip().contains(QStringLiteral("Не удалось запустить поток")),
             qPrintable(form.RunStatus()->toolTip()));
    QVERIFY(form.StopButton()->isHidden());
}

// The series' own thread, then the pool's workers; with one worker to be
// had the series runs on it.
void TestRefusedThreads::seriesEndsWithErrorRows_data()
{
    QTest::addColumn<int>("refusedFrom");
    QTest::addColumn<bool>("refused");
    QTest::newRow("the series' thread") << 1 << true;
    QTest::newRow("every worker") << 2 << true;
    QTest::newRow("all workers but one") << 3 << false;
}

void TestRefusedThreads::seriesEndsWithErrorRows()
{
    QFETCH(int, refusedFrom);
    QFETCH(bool, refused);
    TForm1 form(QStringLiteral("."));
    SetFields(form, kQuickFields);
    TSeriesWindow& window = *LinkSeriesWindow(form);
    window.ParameterBox()->setCurrentIndex(2);
    window.FromEdit()->setText(QStringLiteral("0"));
    window.ToEdit()->setText(QStringLiteral("6"));
    window.CountEdit()->setText(QStringLiteral("4"));
    TShownBox shown;
    {
        const TRefusedThreads refusal(refusedFrom);
        shown = Perform(nullptr, [&window] {
            QEventLoop loop;
            QObject::connect(&window, &TSeriesWindow::SeriesEnded, &loop, &QEventLoop::quit);
            window.StartButton()->click();
            if (window.IsRunning())
                loop.exec();
        });
    }
    QVERIFY(!window.IsRunning());
    QVERIFY(window.StartButton()->isEnabled());
    const int status = ColumnTitled(window.Table(), QStringLiteral("итог"));
    QVERIFY(status >= 0);
    QCOMPARE(window.Table()->model()->rowCount(), 4);
    for (int row = 0; row < 4; ++row) {
        const QString expected = refused ? QStringLiteral("сбой: ") + kNoThread : QStringLiteral("готово");
        QCOMPARE(CellText(window.Table(), row, status), expected);
    }
    QCOMPARE(window.Progress()->format().endsWith(QStringLiteral(" · сбой")), refused);
    QCOMPARE(shown.Shown, refused ? 1 : 0);
    if (refused)
        QCOMPARE(shown.Text, kNoThread + QStringLiteral("."));
}

QTEST_MAIN(TestRefusedThreads)
#include "refused_thread_test.moc"
