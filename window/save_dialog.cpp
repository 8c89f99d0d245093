/*
 * Asks where to save a file and, for a picture, how to lay it out. TSaveDialog proposes a path
 * from its folder, the time and the filter remembered for the caption, then runs the dialog
 * function it is given and completes the extension. For pictures it swaps the standard dialog for
 * one with a row of layout controls, which start from Picture and are written back on acceptance.
 * A question only notes its caption and filter; Used, called once the file is written, makes them
 * and the folder the next defaults.
 */
#include "window/save_dialog.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QSpinBox>

#include <algorithm>
#include <iterator>

namespace {

using TAskFunction = QString (*)(QWidget*, const QString&, const QString&, const QStringList&, QString*);

// Row n of the legend box stands for entry n here, in both directions, so this table and the box's
// items must keep the same order.
const TLegendPlace kLegendPlaces[] = {TLegendPlace::Fit,        TLegendPlace::Right,      TLegendPlace::Below,
                                      TLegendPlace::TopLeft,    TLegendPlace::TopRight,   TLegendPlace::BottomLeft,
                                      TLegendPlace::BottomRight, TLegendPlace::None};

// The picture's choices in a row under the file dialog's own.
class TPictureChoices : public QWidget {
public:
    TPictureChoices(const TPictureLayout& layout, const QSize& chartSize, QWidget* parent)
        : QWidget(parent), chartSize_(chartSize)
    {
        setObjectName(QStringLiteral("PictureChoices"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        unit_ = new QComboBox(this);
        unit_->setObjectName(QStringLiteral("PictureUnit"));
        unit_->addItems({QStringLiteral("как на экране"), QStringLiteral("пиксели"), QStringLiteral("сантиметры")});
        width_ = Spin("PictureWidth");
        height_ = Spin("PictureHeight");
        dpi_ = new QSpinBox(this);
        dpi_->setObjectName(QStringLiteral("PictureDpi"));
        dpi_->setRange(50, 2400);
        dpi_->setSuffix(QStringLiteral(" dpi"));
        legend_ = new QComboBox(this);
        legend_->setObjectName(QStringLiteral("PictureLegend"));
        legend_->addItems({QStringLiteral("по месту"), QStringLiteral("справа"), QStringLiteral("снизу"),
                           QStringLiteral("внутри слева вверху"), QStringLiteral("внутри справа вверху"),
                           QStringLiteral("внутри слева внизу"), QStringLiteral("внутри справа внизу"),
                           QStringLiteral("нет")});
        fontScale_ = new QDoubleSpinBox(this);
        fontScale_->setObjectName(QStringLiteral("PictureFontScale"));
        fontScale_->setRange(0.5, 4.0);
        fontScale_->setSingleStep(0.1);
        fontScale_->setDecimals(2);
        look_ = new QComboBox(this);
        look_->setObjectName(QStringLiteral("PictureLook"));
        look_->addItems({QStringLiteral("как на экране"), QStringLiteral("для печати")});
        row->addWidget(new QLabel(QStringLiteral("Размер:"), this));
        row->addWidget(unit_);
        row->addWidget(width_);
        row->addWidget(new QLabel(QStringLiteral("×"), this));
        row->addWidget(height_);
        row->addWidget(dpi_);
        row->addWidget(new QLabel(QStringLiteral("Легенда:"), this));
        row->addWidget(legend_);
        row->addWidget(new QLabel(QStringLiteral("Шрифт ×"), this));
        row->addWidget(fontScale_);
        row->addWidget(new QLabel(QStringLiteral("Оформление:"), this));
        row->addWidget(look_);
        row->addStretch();

        // The unit and look boxes use the enum's number as the row, so their items must follow the
        // order of the enumerators.
        unit_->setCurrentIndex(int(layout.Unit));
        width_->setValue(layout.Width);
        height_->setValue(layout.Height);
        dpi_->setValue(layout.Dpi);
        legend_->setCurrentIndex(int(std::find(std::begin(kLegendPlaces), std::end(kLegendPlaces), layout.Legend) -
                                     std::begin(kLegendPlaces)));
        fontScale_->setValue(layout.FontScale);
        look_->setCurrentIndex(int(layout.Look));
        // Passing false keeps the sizes just loaded for pixels and centimetres and only sets what
        // is enabled and the decimals; "как на экране" takes the chart's size even so.
        UnitChosen(false);
        // Connected after the filling, so that only later changes of the unit bring in default
        // sizes.
        connect(unit_, &QComboBox::currentIndexChanged, this, [this] { UnitChosen(true); });
    }

    TPictureLayout Layout() const
    {
        TPictureLayout layout;
        // The inverse of the filling in the constructor: row numbers turn back into enumerators
        // and, for the legend, into the table's entry.
        layout.Unit = TPictureLayout::TUnit(unit_->currentIndex());
        layout.Width = width_->value();
        layout.Height = height_->value();
        layout.Dpi = dpi_->value();
        layout.Legend = kLegendPlaces[legend_->currentIndex()];
        layout.FontScale = fontScale_->value();
        layout.Look = TPictureLayout::TLook(look_->currentIndex());
        return layout;
    }

private:
    QDoubleSpinBox* Spin(const char* name)
    {
        auto* spin = new QDoubleSpinBox(this);
        spin->setObjectName(QLatin1String(name));
        // One range serves both units. It has to be set before any value, since a QDoubleSpinBox
        // stops at 99.99 by default and would clamp a width of 1280.
        spin->setRange(1, 20000);
        spin->setDecimals(1);
        return spin;
    }

    // Sizes in the unit chosen; the chart's own while "как на экране".
    void UnitChosen(bool changed)
    {
        const auto unit = TPictureLayout::TUnit(unit_->currentIndex());
        const bool own = unit == TPictureLayout::TUnit::AsShown;
        width_->setEnabled(!own);
        height_->setEnabled(!own);
        // The resolution can be edited only for centimetres.
        dpi_->setEnabled(unit == TPictureLayout::TUnit::Centimetres);
        // Pixels are whole: "1280.0" would read as a length.
        const int decimals = unit == TPictureLayout::TUnit::Centimetres ? 1 : 0;
        // Setting the decimals rounds the value already held, so 17.6 becomes 18 with none; the
        // sizes below are therefore set afterwards.
        width_->setDecimals(decimals);
        height_->setDecimals(decimals);
        // With 1600 × 900 pixels loaded, the first call keeps them; a switch to centimetres then
        // gives 17 × 10, and a switch back gives the chart's size, not 1600 × 900.
        if (own || (changed && unit == TPictureLayout::TUnit::Pixels)) {
            width_->setValue(chartSize_.width());
            height_->setValue(chartSize_.height());
        } else if (changed) {
            width_->setValue(17.0);
            height_->setValue(10.0);
        }
    }

    QSize chartSize_;
    // The controls are children of this widget, which deletes them; these pointers do not own
    // them.
    QComboBox* unit_;
    QDoubleSpinBox* width_;
    QDoubleSpinBox* height_;
    QSpinBox* dpi_;
    QComboBox* legend_;
    QDoubleSpinBox* fontScale_;
    QComboBox* look_;
};

// Qt's dialog adds the extension of the filter shown to a name typed
// without one, and asks about replacing the file of that name.
void AddFilterExtension(QFileDialog& dialog)
{
    // Reads the filter selected at this moment, so callers preselect theirs first; the connection
    // below follows later changes.
    dialog.setDefaultSuffix(FilterExtension(dialog.selectedNameFilter()));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& filter) { dialog.setDefaultSuffix(FilterExtension(filter)); });
}

} // namespace

QString AskWithFileDialog(QWidget* parent, const QString& caption, const QString& suggestedPath,
                          const QStringList& filters, QString* chosenFilter)
{
    QFileDialog dialog(parent, caption, suggestedPath, filters.join(QStringLiteral(";;")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (chosenFilter && !chosenFilter->isEmpty())
        dialog.selectNameFilter(*chosenFilter);
    AddFilterExtension(dialog);
    // On cancel `chosenFilter` keeps what the caller put there, and the null string returned
    // counts as empty.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    if (chosenFilter)
        *chosenFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().front();
}

QString AskWithPictureDialog(QWidget* parent, const QString& caption, const QString& suggestedPath,
                             const QStringList& filters, QString* chosenFilter, TPictureLayout& layout,
                             const QSize& chartSize)
{
    // Qt's own dialog, which takes a row of controls of ours.
    QFileDialog dialog(parent, caption, suggestedPath, filters.join(QStringLiteral(";;")));
    dialog.setObjectName(QStringLiteral("PictureDialog"));
    // Has to come before the layout is asked for below: a native dialog offers no Qt grid to add
    // the row to.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (chosenFilter && !chosenFilter->isEmpty())
        dialog.selectNameFilter(*chosenFilter);
    AddFilterExtension(dialog);
    // The dialog owns the row and destroys it on return, so the choices are read before that.
    auto* choices = new TPictureChoices(layout, chartSize, &dialog);
    // The row goes below the last one, across all columns. If the layout were not a grid, the row
    // would stay out of it and still give back the values it started with.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(choices, grid->rowCount(), 0, 1, grid->columnCount());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    // Reached only on acceptance, so a cancelled dialog leaves the caller's layout as it was.
    layout = choices->Layout();
    if (chosenFilter)
        *chosenFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().front();
}

QString DefaultFileName(const QDateTime& when, const QString& extension)
{
    // MM is the month and mm the minute. Fields of fixed width, the largest unit first, make names
    // with the same extension sort by time.
    return QStringLiteral("kestrova-%1.%2").arg(when.toString(QStringLiteral("yyyyMMdd-HHmmss")), extension);
}

QString FilterExtension(const QString& filter)
{
    // Takes what follows "(*." up to a space or the closing bracket: "(*.jpg *.jpeg)" gives "jpg",
    // while "(*)" does not match and gives an empty string.
    static const QRegularExpression pattern(QStringLiteral("\\(\\*\\.([^ )]+)"));
    return pattern.match(filter).captured(1);
}

QString WithFilterExtension(const QString& path, const QString& filter)
{
    const QString extension = FilterExtension(filter);
    // The suffix is whatever follows the last dot, so "plot.v2" counts as having one and stays as
    // it is.
    if (path.isEmpty() || extension.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    // A name ending in a dot has an empty suffix and gets here: "plot." becomes "plot.png", not
    // "plot..png".
    return path.endsWith(QLatin1Char('.')) ? path + extension : path + QLatin1Char('.') + extension;
}

QString TSaveDialog::AskPath(QWidget* parent, const QString& caption, const QStringList& filters,
                             QString* chosenFilter)
{
    return AskWith(Ask, parent, caption, filters, chosenFilter);
}

QString TSaveDialog::AskWith(const TAskFileName& ask, QWidget* parent, const QString& caption,
                             const QStringList& filters, QString* chosenFilter)
{
    // value(0) gives an empty string for an empty list, where indexing would be out of range.
    QString filter = lastFilter_.value(caption, filters.value(0));
    // The remembered filter may be absent from this call's list, for the same caption can come
    // with other filters.
    if (!filters.contains(filter))
        filter = filters.value(0);
    const QString suggested =
        QDir(Folder()).filePath(DefaultFileName(QDateTime::currentDateTime(), FilterExtension(filter)));
    // A dialog of another kind may leave the extension out.
    const QString path = WithFilterExtension(ask(parent, caption, suggested, filters, &filter), filter);
    // Noted even when the user cancels, but lastFilter_ changes only in Used. `chosenFilter` is
    // written without a check below, so it must not be null here, unlike in the dialog functions.
    askedCaption_ = caption;
    askedFilter_ = filter;
    *chosenFilter = filter;
    return path;
}

QString TSaveDialog::AskPicturePath(QWidget* parent, const QString& caption, const QStringList& filters,
                                    QString* chosenFilter, const QSize& chartSize)
{
    // target gives the stored function pointer only if its type is exactly TAskFunction, and null
    // for a lambda, so the alias must match AskWithFileDialog's signature.
    const TAskFunction* standard = Ask.target<TAskFunction>();
    if (!standard || *standard != &AskWithFileDialog)
        return AskPath(parent, caption, filters, chosenFilter);
    // Captures this so that the dialog changes Picture in place; the function is used only within
    // the call below.
    const TAskFileName withLayout = [this, chartSize](QWidget* p, const QString& c, const QString& s,
                                                      const QStringList& f, QString* chosen) {
        return AskWithPictureDialog(p, c, s, f, chosen, Picture, chartSize);
    };
    return AskWith(withLayout, parent, caption, filters, chosenFilter);
}

QString TSaveDialog::Folder() const { return folder_.isEmpty() ? QDir::homePath() : folder_; }

void TSaveDialog::Used(const QString& path)
{
    // Keeps the folder without the file name. The filter stored next belongs to the last question
    // asked, so call this before asking another.
    folder_ = QFileInfo(path).absolutePath();
    lastFilter_.insert(askedCaption_, askedFilter_);
}
