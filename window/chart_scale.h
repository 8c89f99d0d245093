#pragma once

// The size of a chart's text and lines as a multiple of their own: for a
// projector on the screen, for a picture while it is drawn.

#include <QFont>
#include <QObject>
#include <QPointer>

#include <vector>

class QCPAxis;
class QCPGraph;
class QCustomPlot;

// A font `scale` times the size of `font`, in the unit it is given in.
QFont ScaledFont(QFont font, double scale);

class TChartScale : public QObject {
    Q_OBJECT

public:
    // The scale of `chart`, made at 1 on first use; it lives on the chart.
    static TChartScale& Of(QCustomPlot* chart);

    // The axes' and legend's fonts at `fonts` times their own size, the
    // curves' lines at `lines` times their own width. A curve added or
    // given a new pen later takes the scale at the next replot. The caller
    // repaints.
    void Set(double fonts, double lines);

    double Fonts() const { return fonts_; }
    double Lines() const { return lines_; }

private:
    explicit TChartScale(QCustomPlot* chart);
    void ScaleLines();

    struct TAxisFonts {
        QCPAxis* Axis;
        QFont Label;
        QFont Ticks;
    };

    QCustomPlot* chart_;
    double fonts_ = 1.0;
    double lines_ = 1.0;
    std::vector<TAxisFonts> axisFonts_; // at scale 1
    struct TLineWidth {
        QPointer<QCPGraph> Graph;
        double Own;     // the width its pen was given
        double Applied; // the width set here last
    };
    std::vector<TLineWidth> lineWidths_;
};
