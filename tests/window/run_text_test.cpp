// The words for a run: durations, counts of points, the bar's text while it
// goes on and the status line after it.

#include "jobs/run_record.h"
#include "window/run_progress.h"
#include "window/run_status.h"

#include <QtTest>

#include <string>

// Compares the texts made for durations, point counts, progress and finished runs with expected
// Russian strings. Each slot ending in _data fills a table, and the slot it is named after runs
// once per row, fetching the columns by name and by the type they were added with. The declaration
// here lets the outcome enumeration be stored in a QVariant, which a table column of that type
// needs.
Q_DECLARE_METATYPE(TRunOutcome)

class TestRunText : public QObject {
    Q_OBJECT

private slots:
    void duration_data();
    void duration();
    void pointCount_data();
    void pointCount();
    void progress_data();
    void progress();
    void status_data();
    void status();
};

void TestRunText::duration_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("text");

    // Precision drops as the duration grows: 0.354 s keeps two decimals, 2.14 s one and 14.4 s
    // none.
    QTest::newRow("a default run") << 0.354 << "," << "0,35 с";
    QTest::newRow("under ten seconds") << 2.14 << "," << "2,1 с";
    QTest::newRow("with a point") << 2.14 << "." << "2.1 с";
    QTest::newRow("under a minute") << 14.4 << "," << "14 с";
    // Seconds after minutes are padded to two digits: 65.2 s is one minute and 05.
    QTest::newRow("minutes") << 65.2 << "," << "1 мин 05 с";
    QTest::newRow("a whole minute") << 60.0 << "," << "1 мин 00 с";
    // From an hour on the seconds are left out: 3725 s is 1 h, 2 min and 5 s, shown as hours and
    // minutes.
    QTest::newRow("hours") << 3725.0 << "," << "1 ч 02 мин";
}

void TestRunText::duration()
{
    QFETCH(double, seconds);
    QFETCH(QString, separator);
    QFETCH(QString, text);
    QCOMPARE(DurationText(seconds, separator), text);
}

void TestRunText::pointCount_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");

    // The noun's form follows the last digits: 21 and 22 go like 1 and 2, while 11, 12, 14 and 111
    // take the form used for 5.
    const char* const rows[][2] = {{"0", "0 точек"},   {"1", "1 точка"},     {"2", "2 точки"},
                                   {"4", "4 точки"},   {"5", "5 точек"},     {"11", "11 точек"},
                                   {"12", "12 точек"}, {"14", "14 точек"},   {"21", "21 точка"},
                                   {"22", "22 точки"}, {"109", "109 точек"}, {"111", "111 точек"},
                                   {"2358", "2358 точек"}};
    // The first string serves as both the row's name and, converted to a number, the count.
    for (const auto& row : rows)
        QTest::newRow(row[0]) << QString::fromLatin1(row[0]).toInt() << QString::fromUtf8(row[1]);
}

void TestRunText::pointCount()
{
    QFETCH(int, count);
    QFETCH(QString, text);
    QCOMPARE(PointCountText(count), text);
}

void TestRunText::progress_data()
{
    QTest::addColumn<double>("share");
    QTest::addColumn<int>("elapsedMs");
    QTest::addColumn<QString>("text");

    // The time left is elapsed × (1 − share) / share: 0.5 s × 0.75 / 0.25 gives 1.5 s.
    QTest::newRow("a quarter in half a second") << 0.25 << 500 << "25 % — прошло 0,50 с, осталось ≈ 1,5 с";
    QTest::newRow("half way") << 0.5 << 30000 << "50 % — прошло 30 с, осталось ≈ 30 с";
    QTest::newRow("a tenth in a minute") << 0.1 << 65000 << "10 % — прошло 1 мин 05 с, осталось ≈ 9 мин 45 с";
    // The estimate uses the exact share even where the percentage shows 0: 0.6 s × 0.996 / 0.004
    // is 149.4 s, or 2 min 29 s.
    QTest::newRow("not yet a percent") << 0.004 << 600 << "0 % — прошло 0,60 с, осталось ≈ 2 мин 29 с";
    // A zero share would mean dividing by zero, so the text ends after the elapsed time.
    QTest::newRow("nothing reported yet: no estimate") << 0.0 << 600 << "0 % — прошло 0,60 с";
}

void TestRunText::progress()
{
    QFETCH(double, share);
    QFETCH(int, elapsedMs);
    QFETCH(QString, text);
    QCOMPARE(RunProgressText(share, elapsedMs, ","), text);
}

void TestRunText::status_data()
{
    QTest::addColumn<TRunOutcome>("outcome");
    QTest::addColumn<int>("points");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");

    const QString invalid = QStringLiteral("Invalid floating point operation");
    QTest::newRow("finished") << TRunOutcome::Finished << 109 << 0.354 << "" << "Готово: 109 точек за 0,35 с";
    QTest::newRow("finished with one point") << TRunOutcome::Finished << 1 << 0.3 << "" << "Готово: 1 точка за 0,30 с";
    QTest::newRow("finished without a point")
        << TRunOutcome::Finished << 0 << 2.1 << "" << "Готово: ни одной точки за 2,1 с";
    QTest::newRow("stopped") << TRunOutcome::Stopped << 37 << 12.4 << ""
                             << "Остановлено пользователем: 37 точек за 12 с";
    QTest::newRow("stopped before a point")
        << TRunOutcome::Stopped << 0 << 0.4 << "" << "Остановлено пользователем: ни одной точки за 0,40 с";
    // The preposition needs the genitive, so 21 takes a different noun form here than in the plain
    // count. The seconds do not appear in a fault's text, and the closing full stop is not part of
    // the message.
    QTest::newRow("fault after 21 points") << TRunOutcome::Faulted << 21 << 0.2 << invalid
                                           << "Ошибка после 21 точки: Invalid floating point operation.";
    QTest::newRow("fault after 5 points") << TRunOutcome::Faulted << 5 << 0.2 << invalid
                                          << "Ошибка после 5 точек: Invalid floating point operation.";
    // With no points the count drops out, leaving the same form as a refusal.
    QTest::newRow("fault before a point")
        << TRunOutcome::Faulted << 0 << 0.0 << invalid << "Ошибка: Invalid floating point operation.";
    QTest::newRow("refused step") << TRunOutcome::Refused << 0 << 0.0
                                  << "Шаг интегрирования должен быть положительным"
                                  << "Ошибка: Шаг интегрирования должен быть положительным.";
}

void TestRunText::status()
{
    QFETCH(TRunOutcome, outcome);
    QFETCH(int, points);
    QFETCH(double, seconds);
    QFETCH(QString, message);
    QFETCH(QString, text);

    TRunRecord record;
    record.Outcome = outcome;
    // Only the number of points matters to the text, so they keep their default values.
    record.Points.resize(std::size_t(points));
    record.Seconds = seconds;
    record.Message = message.toStdString();
    QCOMPARE(RunStatusText(record, ","), text);
}

// Only strings are compared, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestRunText)
#include "run_text_test.moc"
