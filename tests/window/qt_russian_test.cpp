// Qt's standard dialogs speak Russian once its translations are installed.

#include "window/qt_translations.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

// Builds the two dialogs without showing them and compares the texts of their child widgets with
// the Russian wording. The translations go in once, before either case, and a failure there keeps
// both cases from running.
class TestQtRussian : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(InstallQtRussian(qApp)); }
    void saveDialog();
    void messageBox();
};

void TestQtRussian::saveDialog()
{
    // The dialog the window's save commands open, Qt's own on this platform.
    QFileDialog dialog(nullptr, QStringLiteral("Сохранить рисунок"));
    // Looking up child widgets works only on Qt's own dialog; a native one offers no button box to
    // find.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const QDialogButtonBox* buttons = dialog.findChild<QDialogButtonBox*>();
    QVERIFY(buttons);
    // The ampersand marks the shortcut letter and is not part of the visible word, so it is
    // removed before comparing.
    QCOMPARE(buttons->button(QDialogButtonBox::Save)->text().remove(QLatin1Char('&')), QStringLiteral("Сохранить"));
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Отмена"));
    // "Look in:" of the English dialog.
    QStringList labels;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        labels << label->text();
    // On failure the message lists the text of every label found.
    QVERIFY2(labels.contains(QStringLiteral("Перейти к:")), qPrintable(labels.join(QLatin1Char('|'))));
}

void TestQtRussian::messageBox()
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Ошибка"), QStringLiteral("текст"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Отмена"));
}

QTEST_MAIN(TestQtRussian)
#include "qt_russian_test.moc"
